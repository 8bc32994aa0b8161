/*
 * Turns launch at login on and off by writing or deleting one desktop entry, whose path is fixed
 * at construction. The file is the only record of the setting: status() looks on disk at each
 * call, so a change made by another program shows too. registerItem() has entry() build the text,
 * with the program's path quoted by execArgument(), and then saves it.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "platform/XdgPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace quenmar::platform {

XdgAutostartLoginItem::XdgAutostartLoginItem(const QProcessEnvironment& environment,
                                             const QString& identifier, QString program)
    : entryPath_(xdgConfigHome(environment) + QStringLiteral("/autostart/") + identifier +
                 QStringLiteral(".desktop")),
      program_(std::move(program)) {}

LoginItemStatus XdgAutostartLoginItem::status() const {
    return QFileInfo::exists(entryPath_) ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

QString XdgAutostartLoginItem::execArgument(const QString& argument) {
    // Inside double quotes `"`, backquote, `$` and backslash take a backslash; `%` is doubled as a field
    // code would otherwise be read. The value as a whole is a desktop-entry string, where a backslash is
    // written twice.
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Has to follow the loop, so that the backslashes added there are doubled too: a$b becomes
    // a\$b in the loop and "a\\$b" here, and one backslash in the argument ends up as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

QByteArray XdgAutostartLoginItem::entry(const QString& program) {
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Quenmar\n");
    text += QStringLiteral("Exec=") + execArgument(program) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

Result<void, LoginItemServiceError> XdgAutostartLoginItem::registerItem() {
    // execArgument() passes line breaks through, and one in the path would end the Exec line
    // early.
    if (program_.contains(QLatin1Char('\n')) || program_.contains(QLatin1Char('\r'))) {
        return LoginItemServiceError{
            QStringLiteral("The program's path cannot be written to an autostart entry.")};
    }
    const QFileInfo info(entryPath_);
    if (!QDir().mkpath(info.absolutePath())) {
        return LoginItemServiceError{QStringLiteral("Could not create the folder ") + info.absolutePath() +
                                     QStringLiteral(".")};
    }
    // The data goes to a temporary file that replaces the entry on commit(), so a failed write
    // leaves an earlier entry as it was.
    QSaveFile file(entryPath_);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry(program_)) < 0 || !file.commit()) {
        return LoginItemServiceError{QStringLiteral("Could not write ") + entryPath_ + QStringLiteral(": ") +
                                     file.errorString()};
    }
    return {};
}

Result<void, LoginItemServiceError> XdgAutostartLoginItem::unregisterItem() {
    QFile file(entryPath_);
    // A missing entry counts as success, so a second call succeeds too.
    if (file.exists() && !file.remove()) {
        return LoginItemServiceError{QStringLiteral("Could not remove ") + entryPath_ + QStringLiteral(": ") +
                                     file.errorString()};
    }
    return {};
}

}  // namespace quenmar::platform
