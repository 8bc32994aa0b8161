#pragma once

// Launch at login for the settings window: registers or unregisters this program with the desktop, and
// refuses when it does not run from where it is installed (a build-tree copy would be started at every
// login, wherever that tree happens to be).

#include "common/Result.h"
#include "platform/LoginItemService.h"

#include <QString>

#include <memory>
#include <variant>

namespace quenmar {

class LoginItemError {
public:
    enum class Case { packagedApplicationRequired, service };

    static LoginItemError packagedApplicationRequired() {
        return LoginItemError(Case::packagedApplicationRequired, {});
    }
    static LoginItemError service(platform::LoginItemServiceError error) {
        return LoginItemError(Case::service, error.message());
    }

    Case kind() const { return kind_; }
    // The sentence shown to the user.
    QString message() const;
    bool operator==(const LoginItemError&) const = default;

private:
    LoginItemError(Case kind, QString message) : kind_(kind), message_(std::move(message)) {}
    Case kind_;
    QString message_;
};

// How the settings window holds the manager.
class LoginItemManaging {
public:
    virtual ~LoginItemManaging() = default;
    virtual bool canEnableAtLogin() const = 0;
    virtual platform::LoginItemStatus status() const = 0;
    virtual Result<void, LoginItemError> setEnabled(bool enabled) = 0;
};

class LoginItemManager final : public LoginItemManaging {
public:
    LoginItemManager(std::shared_ptr<platform::LoginItemService> service, bool isPackagedApplication)
        : service_(std::move(service)), canEnableAtLogin_(isPackagedApplication) {}

    // Whether `programPath` lies in `installedProgramFolder` (both resolved through links); an empty
    // folder never matches.
    static bool isPackagedApplication(const QString& programPath, const QString& installedProgramFolder);

    const std::shared_ptr<platform::LoginItemService>& service() const { return service_; }
    bool canEnableAtLogin() const override { return canEnableAtLogin_; }
    platform::LoginItemStatus status() const override { return service_->status(); }
    // Enabling while enabled or awaiting approval, or disabling while not registered, changes nothing.
    Result<void, LoginItemError> setEnabled(bool enabled) override;

private:
    std::shared_ptr<platform::LoginItemService> service_;
    bool canEnableAtLogin_;
};

}  // namespace quenmar
