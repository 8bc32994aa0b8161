#include "app/shell/views/MainMenuBar.h"

#include "app/ui/LiteralText.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace quenmar {

namespace {

// Told by class name: the shell's views do not link the Assist windows' library.
bool isAssistWindow(const QWidget* window) {
    return window && window->inherits("quenmar::AssistWindow");
}

}  // namespace

MainMenuBar::MainMenuBar(const ApplicationMainMenu& menu, Handlers handlers, QWidget* parent)
    : MainMenuBar(menu, std::move(handlers), isAssistWindow(parent), parent) {}

MainMenuBar::MainMenuBar(const ApplicationMainMenu& menu, Handlers handlers, bool withFileMenu,
                         QWidget* parent)
    : QMenuBar(parent), menu_(menu), handlers_(std::move(handlers)), withFileMenu_(withFileMenu) {
    setObjectName(QStringLiteral("mainMenuBar"));
    rebuild();
}

void MainMenuBar::rebuild() {
    clear();
    for (const MenuDescription& description : menu_.menus(withFileMenu_)) {
        QMenu* menu = addMenu(description.title);
        menu->setObjectName(description.identifier.isEmpty() ? description.title : description.identifier);
        for (const MenuEntry& entry : description.entries) addEntry(menu, entry);
        connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
            if (!handlers_.validate) return;
            for (QAction* action : menu->actions()) {
                const QString name = action->data().toString();
                if (name.isEmpty()) continue;
                const MenuItemState state = handlers_.validate(name);
                action->setEnabled(state.enabled);
                action->setToolTip(ui::literalToolTip(state.toolTip));
            }
        });
    }
}

void MainMenuBar::addEntry(QMenu* menu, const MenuEntry& entry) {
    if (entry.separator()) {
        menu->addSeparator();
        return;
    }
    QAction* action = menu->addAction(entry.title);
    action->setObjectName(entry.action);
    action->setData(entry.action);
    if (!entry.shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(entry.shortcut, QKeySequence::PortableText));
        // Editing chords belong to the focused field first.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(action, &QAction::triggered, this, [this, action, name = entry.action] {
        if (name == QLatin1String("terminate")) {
            QApplication::quit();
        } else if (name == QLatin1String("performClose")) {
            closeWindow(action);
        } else if (!routeToFocus(name) && handlers_.perform) {
            handlers_.perform(name);
        }
    });
}

void MainMenuBar::closeWindow(QAction* action) {
    // An Assist window decides its own close as a command (Close Tab): as a tab host's page it is no
    // top-level window, and closing the window around it would close every tab.
    QWidget* own = parentWidget();
    if (isAssistWindow(own) &&
        QMetaObject::invokeMethod(own, "performClose", Q_ARG(QObject*, static_cast<QObject*>(action))))
        return;
    if (QWidget* window = QApplication::activeWindow()) window->close();
}

bool MainMenuBar::routeToFocus(const QString& action) {
    // The Edit items go to the focused text field, as the first responder would take them.
    QWidget* focus = QApplication::focusWidget();
    const char* slot = nullptr;
    if (action == QLatin1String("undo"))
        slot = "undo";
    else if (action == QLatin1String("redo"))
        slot = "redo";
    else if (action == QLatin1String("cut"))
        slot = "cut";
    else if (action == QLatin1String("copy"))
        slot = "copy";
    else if (action == QLatin1String("paste"))
        slot = "paste";
    else if (action == QLatin1String("selectAll"))
        slot = "selectAll";
    if (!slot) return false;
    if (focus && (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                  qobject_cast<QPlainTextEdit*>(focus))) {
        QMetaObject::invokeMethod(focus, slot);
    }
    return true;
}

}  // namespace quenmar
