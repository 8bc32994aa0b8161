// A small Qt 6 program that the desktop tests read and write through the accessibility interface and the
// keyboard: a one-line text field, a multi-line editor and a menu bar with Edit > Copy (Ctrl+C).
// Arguments as the GTK target: --entry TEXT, --editor TEXT, --focus entry|editor, --select TEXT,
// --state FILE (field text, a NUL byte, editor text, rewritten after every change).
// Prints "ready" on standard output once the window is shown.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString entryText, editorText, focus = QStringLiteral("entry"), select, statePath;
    const QStringList args = app.arguments();
    // Arguments are read as name and value pairs. The test on i + 1 drops a last name that has no
    // value, and an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--entry"))
            entryText = args[i + 1];
        else if (args[i] == QLatin1String("--editor"))
            editorText = args[i + 1];
        else if (args[i] == QLatin1String("--focus"))
            focus = args[i + 1];
        else if (args[i] == QLatin1String("--select"))
            select = args[i + 1];
        else if (args[i] == QLatin1String("--state"))
            statePath = args[i + 1];
        else if (args[i] == QLatin1String("--app-id"))
            QGuiApplication::setDesktopFileName(args[i + 1]);
    }

    // Declared after app, so it is destroyed first, as widgets must be. It owns the widgets and
    // menus below through their parents.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Qt target"));
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* entry = new QLineEdit(entryText, central);
    entry->setObjectName(QStringLiteral("field"));
    auto* editor = new QPlainTextEdit(editorText, central);
    editor->setObjectName(QStringLiteral("editor"));
    layout->addWidget(entry);
    layout->addWidget(editor);
    window.setCentralWidget(central);

    QMenu* fileMenu = window.menuBar()->addMenu(QStringLiteral("&File"));
    fileMenu->addAction(QStringLiteral("&New"));
    QMenu* editMenu = window.menuBar()->addMenu(QStringLiteral("&Edit"));
    QAction* cut = editMenu->addAction(QStringLiteral("Cu&t"));
    cut->setShortcut(QKeySequence::Cut);
    QAction* copy = editMenu->addAction(QStringLiteral("&Copy"));
    copy->setShortcut(QKeySequence::Copy);
    QAction* find = editMenu->addAction(QStringLiteral("&Find"));
    find->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    // Acts on the widget that has the focus at that moment, so one menu entry serves both text
    // widgets. With nothing selected, copy() leaves the clipboard as it was.
    QObject::connect(copy, &QAction::triggered, [&] {
        QWidget* w = QApplication::focusWidget();
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->copy();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            plain->copy();
    });

    // QSaveFile writes to a temporary file and puts it in place at commit(), so a reader polling
    // the path finds the old state or the whole new one, never half of it. If opening fails, the
    // earlier file stays.
    auto writeState = [&] {
        if (statePath.isEmpty()) return;
        QSaveFile file(statePath);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(entry->text().toUtf8());
        // A counted array is needed, because the literal "\0" would be taken as an empty string
        // and write nothing. Field "ab" and editor "c" give four bytes: a, b, NUL, c.
        file.write(QByteArray(1, '\0'));
        file.write(editor->toPlainText().toUtf8());
        file.commit();
    };
    // The starting texts were set by the constructors, before these connections, so they cause no
    // write; the direct call further down records them.
    QObject::connect(entry, &QLineEdit::textChanged, writeState);
    QObject::connect(editor, &QPlainTextEdit::textChanged, writeState);

    // Any value other than "editor" means the field.
    const bool inEditor = focus == QLatin1String("editor");
    window.resize(480, 320);
    window.show();
    if (inEditor)
        editor->setFocus();
    else
        entry->setFocus();
    if (!select.isEmpty()) {
        if (inEditor) {
            // Only the first occurrence is selected; a text that does not occur leaves the
            // selection alone.
            const int start = editorText.indexOf(select);
            if (start >= 0) {
                QTextCursor cursor = editor->textCursor();
                // The first call moves position and anchor together, the second moves the position
                // only, and the span between them is the selection. For "two" in "one two" they
                // are 4 and 7.
                cursor.setPosition(start);
                cursor.setPosition(start + select.size(), QTextCursor::KeepAnchor);
                // textCursor() returned a copy, so the selection shows only once it is set back.
                editor->setTextCursor(cursor);
            }
        } else {
            const int start = entryText.indexOf(select);
            if (start >= 0) entry->setSelection(start, select.size());
        }
    }
    // Writes the starting state before "ready" is printed.
    writeState();
    // Runs once exec() has started the event loop, so "ready" also means that events are being
    // handled. The flush matters when the output is a pipe, which is buffered.
    QTimer::singleShot(0, [&] {
        window.activateWindow();
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
