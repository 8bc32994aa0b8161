#pragma once

// The Splunk member of the connection family: the engine word "splunk", a deployment reached with a Splunk
// token ("splunk/" + name holds it) or a directory login (kept in the Splunk login store once Splunk
// accepted it). A typed token or password goes to the engine's standard input only, never in the secrets
// map. A stored token is only ever sent to the URL it was saved with. Pure, but for the pane's controller.

#include "app/engine/ExtensionRunError.h"
#include "app/extensions/ConnectionCommand.h"
#include "app/extensions/ConnectionFamilyCommands.h"
#include "app/extensions/ConnectionFamilyDefaults.h"
#include "app/extensions/ConnectionsPaneController.h"
#include "app/extensions/core/SplunkConnection.h"
#include "app/extensions/core/SplunkPasswordStoring.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

// The form's values once read: texts trimmed of spaces and tabs, the secret exactly as typed (empty when
// nothing was typed).
struct SplunkForm {
    QString name;
    QString url;
    QString app;
    QString owner;
    std::optional<qint64> searchTimeout;
    bool directoryLogin = false;
    QString username;
    QString secret;

    bool operator==(const SplunkForm&) const = default;
};

// The form as typed.
struct SplunkFormFields {
    QString name = {};
    QString url = {};
    QString app = {};
    QString owner = {};
    QString searchTimeout = {};
    bool directoryLogin = false;
    QString username = {};
    QString secret = {};

    bool operator==(const SplunkFormFields&) const = default;
};

struct SplunkFamily : ConnectionFamilyDefaults {
    using Connection = SplunkConnection;
    using Record = SplunkForm;
    using Form = SplunkFormFields;
    using TestReply = SplunkTestReply;
    using TestResult = SplunkTestResult;

    static QString word() { return SplunkConnection::word(); }
    static QString title() { return QStringLiteral("Splunk"); }
    static QString introduction();
    static constexpr int listHeight = 130;
    static constexpr int statusLines = 5;
    static QString tokenAccount(const QString& name) { return QStringLiteral("splunk/") + name; }
    static QString exampleURL() { return QStringLiteral("https://splunk.example.com:8089"); }

    // "add", the name, "--url", the URL, app, owner and search timeout when set; a token's "--token-stdin"
    // with the token as the input, or a directory login's "--username" (and "--clear-token" when the saved
    // deployment used a token).
    static ConnectionCommand saveArguments(const SplunkForm& form, const SplunkConnection* saved);
    // "login", the name, "--password-stdin" with the password as the input: only for a directory login with
    // a typed password.
    static std::optional<ConnectionCommand> loginArguments(const SplunkForm& form);
    // The save with its store changes (token: kept, the login dropped; directory: the token dropped, the
    // login run and kept); refused, before any run, where the page refuses it.
    static Result<ConnectionCommand, ExtensionRunError> saveCommand(const SplunkForm& form,
                                                                    const SplunkConnection* saved);
    // "remove" and the name; then the stored login and the token, errors of both ignored.
    static ConnectionCommand removeCommand(const QString& name);
    // "test", the name, "--indexes", the URL and the settings, the secret on standard input when there is
    // one.
    static ConnectionCommand testArguments(const SplunkForm& form);
    static Result<ConnectionCommand, ExtensionRunError> testCommand(const SplunkForm& form,
                                                                    const SplunkConnection*) {
        return testArguments(form);
    }
    // A directory login without a typed password takes the stored one when it belongs to this name, user
    // and URL. Waits on the keyring: off the main thread.
    static SplunkForm prepareTest(SplunkForm form, const SecretStores& stores);
    // The login store of the bundle (SplunkPasswordStoring::storeName); null without one.
    static std::shared_ptr<SplunkPasswordStoring> logins(const SecretStores& stores) {
        return stores.find<SplunkPasswordStoring>(SplunkPasswordStoring::storeName);
    }
    // A refused saved session asks for the password in so many words.
    static ExtensionRunError testFailure(const ExtensionRunError& error, const SplunkForm& form);
    static bool needsPassword(const QString& message);
    static QString passwordNeeded(const QString& name);
    static SplunkTestResult testResult(SplunkTestReply reply) {
        return {std::move(reply.server), reply.indexes.value_or(QList<SplunkIndex>())};
    }

    // A saved token applies to the form: the saved deployment uses a token, and the URLs are equal once
    // each is lower-cased and loses one trailing "/".
    static bool storedTokenApplies(const SplunkForm& form, const SplunkConnection& saved);

    static QString trimmed(const QString& text);
    static Result<SplunkForm, QString> record(const SplunkFormFields& fields);
    static SplunkFormFields form(const SplunkConnection& connection);
    static SplunkFormFields newForm() { return {}; }
    // The name, the URL and the state (`stored`: a matching login is in the store).
    static QString rowText(const SplunkConnection& connection, bool stored = false);
    static std::optional<QString> saveRefusal(const SplunkForm& form, const SplunkConnection* saved);
    static QString savingText(const SplunkForm& form);
    // A typed token or password that goes to a plain http:// management URL.
    static std::optional<QString> plainTextWarning(const SplunkForm& form);
    static std::optional<QString> testRefusal(const SplunkForm& form, const SplunkConnection* saved);
    static ui::StatusText testReport(const SplunkTestResult& result, const SplunkForm& form,
                                     const SplunkConnection* saved);
    // The text after a save; `passwordStored`: the store holds a password for this name, user and URL;
    // `tested`: the last test succeeded with exactly these values.
    static QString savedText(const SplunkForm& form, bool passwordStored, bool tested = false);
    using ConnectionFamilyDefaults::savedText;

    static QString listStatus(qint64 count);
    static QString missingName() { return QStringLiteral("A deployment needs a name."); }
    static QString removeNeedsName() { return QStringLiteral("Select a deployment, or type its name."); }
    // Every status trimmed, and its text its tooltip.
    static ui::StatusText presentStatus(ui::StatusText status);
    // A save or test holds the whole page.
    static PaneControls saveDisables() {
        return {PaneControl::testButton, PaneControl::saveButton, PaneControl::removeButton,
                PaneControl::list, PaneControl::form};
    }
    static PaneControls testDisables() { return saveDisables(); }
};

using SplunkExtension = ConnectionFamilyCommands<SplunkFamily>;

// The Splunk page: the frame's flows over the Splunk login store (found in the pane's bundle of stores;
// without it no login is kept), with the list's login states worked out off the main thread once per list,
// the list read again after a change without touching the status, and the save's text chosen by the login
// store.
class SplunkConnectionsViewController final : public ConnectionsPaneController<SplunkFamily> {
public:
    SplunkConnectionsViewController(std::shared_ptr<ExtensionRuns> runs, platform::Clock& clock,
                                    ConnectionsPaneView& view, ConnectionFormView<SplunkFormFields>& form,
                                    QObject* parent = nullptr);

protected:
    void showConnections() override;
    void saveSucceeded(const SplunkForm& record, std::function<void()> done) override;

private:
    std::uint64_t rowsShown_ = 0;
};

}  // namespace quenmar
