#pragma once

// Suppressions a test gives only the program it starts, on top of the run's (LSAN_OPTIONS,
// scripts/lsan.supp): every other program is checked whole.
//
// Qt's accessibility bridge keeps a copy of every key event it forwards to the accessibility registry until
// the registry answers (a tenth of a second at most), and frees none still waiting when the application
// object goes: a program of ours ended right after a key leaves that copy behind (88 bytes, its text an
// indirect leak kept with it). The report's whole stack is the allocator and one frame inside libQt6Gui.so
// with no name, so only the whole library can be named. Only a test that ends the program that way gives it
// this suppression.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quenmar::test {

// `environment`'s leak suppressions (those of the run, from LSAN_OPTIONS) with `more` added, written to a
// file in `folder`. With `wholeStacks`, every allocation keeps its whole stack, so that a suppression can
// name a function below a system library's own frames (their code keeps no frame pointer, and the fast
// unwinding stops at the first of them); it costs the program a slower allocation.
inline void allowLeaks(QProcessEnvironment& environment, const QDir& folder, const QByteArray& more,
                       bool wholeStacks = false) {
    const QString prefix = QStringLiteral("suppressions=");
    QStringList options = environment.value(QStringLiteral("LSAN_OPTIONS")).split(QLatin1Char(':'));
    QByteArray suppressions;
    for (auto it = options.begin(); it != options.end();) {
        if (it->startsWith(prefix)) {
            QFile run(it->mid(prefix.size()));
            if (run.open(QIODevice::ReadOnly)) suppressions = run.readAll() + '\n';
            it = options.erase(it);
        } else {
            ++it;
        }
    }
    QFile file(folder.filePath(QStringLiteral("lsan.supp")));
    if (!file.open(QIODevice::WriteOnly) || file.write(suppressions + more) < 0) return;
    options.removeAll(QString());
    options.prepend(prefix + file.fileName());
    environment.insert(QStringLiteral("LSAN_OPTIONS"), options.join(QLatin1Char(':')));
    if (wholeStacks) {
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + u':') +
                                                               QStringLiteral("fast_unwind_on_malloc=0"));
    }
}

// `environment`'s leak suppressions with Qt's key event allowed, written to a file in `folder`.
inline void allowQtsPendingKeyEvent(QProcessEnvironment& environment, const QDir& folder) {
    allowLeaks(environment, folder, "leak:libQt6Gui.so\n");
}

}  // namespace quenmar::test
