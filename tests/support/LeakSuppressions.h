#pragma once

// Qt's accessibility bridge keeps a copy of every key event it forwards to the accessibility registry until
// the registry answers (a tenth of a second at most), and frees none still waiting when the application
// object goes: a program of ours ended right after a key leaves that copy behind (88 bytes, its text an
// indirect leak kept with it). The report's whole stack is the allocator and one frame inside libQt6Gui.so
// with no name, so only the whole library can be named. Only a test that ends the program that way gives it
// this suppression, on top of the run's (LSAN_OPTIONS, scripts/lsan.supp): every other is checked whole.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quenmar::test {

// `environment`'s leak suppressions with Qt's key event allowed, written to a file in `folder`.
inline void allowQtsPendingKeyEvent(QProcessEnvironment& environment, const QDir& folder) {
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
    if (!file.open(QIODevice::WriteOnly) || file.write(suppressions + "leak:libQt6Gui.so\n") < 0) return;
    options.removeAll(QString());
    options.prepend(prefix + file.fileName());
    environment.insert(QStringLiteral("LSAN_OPTIONS"), options.join(QLatin1Char(':')));
}

}  // namespace quenmar::test
