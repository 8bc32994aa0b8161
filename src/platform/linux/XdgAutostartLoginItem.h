#pragma once

// Launch at login through the freedesktop autostart folder: the entry
// "$XDG_CONFIG_HOME/autostart/<identifier>.desktop" starts the program when the session starts. An entry
// that is there counts as enabled, a missing one as not registered.

#include "platform/LoginItemService.h"

#include <QProcessEnvironment>
#include <QString>

namespace quenmar::platform {

class XdgAutostartLoginItem final : public LoginItemService {
public:
    // `program` is the absolute path of the executable the entry starts.
    XdgAutostartLoginItem(const QProcessEnvironment& environment, const QString& identifier, QString program);

    LoginItemStatus status() const override;
    Result<void, LoginItemServiceError> registerItem() override;
    Result<void, LoginItemServiceError> unregisterItem() override;

    const QString& entryPath() const { return entryPath_; }

    // The desktop entry written for a program.
    static QByteArray entry(const QString& program);
    // One argument of an Exec line, quoted and escaped so that the desktop reads back exactly `argument`.
    static QString execArgument(const QString& argument);

private:
    QString entryPath_;
    QString program_;
};

}  // namespace quenmar::platform
