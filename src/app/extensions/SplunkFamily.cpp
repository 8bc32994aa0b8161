/*
 * Turns the Splunk pane's typed fields into a checked form and builds the engine commands to save,
 * log in, test and remove a deployment. `directoryLogin` splits nearly every step in two: a token
 * goes along with a single command, whereas a typed password needs an "add" followed by a "login".
 * Typed secrets travel as the command's input, not among its arguments. An empty secret means that
 * something stored earlier has to serve, and the refusals decide when it may. The view controller
 * at the end looks passwords up in the login store away from the main thread and delivers the
 * result back to the pane.
 */
#include "app/extensions/SplunkFamily.h"

#include "app/config/TypedValues.h"

#include "app/engine/ExtensionFailure.h"
#include "app/extensions/FamilyForms.h"
#include "app/extensions/FormReading.h"
#include "app/extensions/core/SplunkPasswordStoring.h"
#include "common/TrimBlanks.h"

namespace quenmar {

namespace {

// The form of a URL the stored-token rule compares: lower case, one trailing "/" removed.
QString tokenURLKey(const QString& url) {
    // `Host:8089/` and `host:8089` both become `host:8089`, so retyping the same address slightly
    // differently does not ask for the token again.
    QString key = url.toLower();
    if (key.endsWith(QLatin1Char('/'))) key.chop(1);
    return key;
}

// Shared by saving and testing, so a test uses the same settings a save would store. Blank fields
// add no flag. The username is left to the callers because it belongs to a directory login alone.
QStringList settingsArguments(const SplunkForm& form) {
    QStringList arguments{QStringLiteral("--url"), form.url};
    if (!form.app.isEmpty()) arguments << QStringLiteral("--app") << form.app;
    if (!form.owner.isEmpty()) arguments << QStringLiteral("--owner") << form.owner;
    if (form.searchTimeout)
        arguments << QStringLiteral("--search-timeout") << QString::number(*form.searchTimeout);
    return arguments;
}

}  // namespace

QString SplunkFamily::introduction() {
    return QStringLiteral(
        "Quenmar reads logs and never writes. Every search it runs is built in code, checked against a list "
        "of "
        "read-only commands and bounded in time and size before Splunk sees it. Use the management port "
        "(usually 8089), not the web interface on 8000.");
}

ConnectionCommand SplunkFamily::saveArguments(const SplunkForm& form, const SplunkConnection* saved) {
    ConnectionCommand command;
    command.arguments = QStringList{QStringLiteral("add"), form.name} + settingsArguments(form);
    if (form.directoryLogin) {
        command.arguments << QStringLiteral("--username") << form.username;
        // Moving from a stored token to a directory login has to drop the token on the engine's
        // side too. A connection that is new or already uses a login has none to clear, so the
        // flag is left out.
        if (saved && saved->auth == QStringLiteral("token"))
            command.arguments << QStringLiteral("--clear-token");
    } else if (!form.secret.isEmpty()) {
        // The flag announces that the token comes on standard input, which keeps it off the
        // command line. With an empty token neither is set, and the engine goes on with the token
        // it has; `saveRefusal()` allows that for an unchanged URL.
        command.arguments << QStringLiteral("--token-stdin");
        command.input = form.secret.toUtf8();
    }
    return command;
}

// None for a token connection or when no password was typed. Saving is then the "add" command
// alone.
std::optional<ConnectionCommand> SplunkFamily::loginArguments(const SplunkForm& form) {
    if (!form.directoryLogin || form.secret.isEmpty()) return std::nullopt;
    ConnectionCommand command;
    command.arguments = {QStringLiteral("login"), form.name, QStringLiteral("--password-stdin")};
    command.input = form.secret.toUtf8();
    return command;
}

// The refusal comes before anything is built, so a refused form yields neither a command nor a
// change to the stored secrets. The rest puts the "add" first, attaches the secret changes that go
// with it and chains the login behind it.
Result<ConnectionCommand, ExtensionRunError> SplunkFamily::saveCommand(const SplunkForm& form,
                                                                       const SplunkConnection* saved) {
    if (const std::optional<QString> refusal = saveRefusal(form, saved))
        return ExtensionRunError(ExtensionFailure::failed(*refusal));
    ConnectionCommand command = saveArguments(form, saved);
    const QString account = tokenAccount(form.name);
    // Each way of signing in clears what the other one left behind: a login removes the token's
    // account, a token removes the entry in the login store. These removals ignore failure, so a
    // leftover that cannot be removed does not fail the save.
    if (form.directoryLogin) {
        command.changes << SecretChange::remove(account, SecretChange::OnFailure::ignore);
    } else {
        // A blank token makes no change here, so the stored one stays in place.
        if (!form.secret.isEmpty()) command.changes << SecretChange::save(account, form.secret);
        command.changes << SecretChange::removeFrom(SplunkPasswordStoring::storeName, form.name,
                                                    SecretChange::OnFailure::ignore);
    }
    // The password's change is attached to the login and not to the "add", so storing it goes with
    // the command that uses it.
    if (std::optional<ConnectionCommand> login = loginArguments(form)) {
        // The name, username and URL recorded with the password are the same three values
        // `prepareTest()` and the list later pass to look it up. Changing them in one place means
        // changing them in all.
        login->changes << SecretChange::saveIn(SplunkPasswordStoring::storeName, form.name, form.secret,
                                               SplunkLogin{form.name, form.username, form.url}.toJson());
        command.then = std::make_shared<const ConnectionCommand>(std::move(*login));
    }
    return command;
}

// Just the name is known here, not how the connection signed in, so both the login store and the
// token's account are cleared. Failures are ignored because normally one of the two has nothing to
// remove.
ConnectionCommand SplunkFamily::removeCommand(const QString& name) {
    ConnectionCommand command;
    command.arguments = {QStringLiteral("remove"), name};
    command.changes << SecretChange::removeFrom(SplunkPasswordStoring::storeName, name,
                                                SecretChange::OnFailure::ignore)
                    << SecretChange::remove(tokenAccount(name), SecretChange::OnFailure::ignore);
    return command;
}

// Sends the form's own settings, so edits can be tested before they are saved. The command has one
// input, and the flag tells the engine whether it holds a password or a token; with no secret
// there is neither flag nor input.
ConnectionCommand SplunkFamily::testArguments(const SplunkForm& form) {
    ConnectionCommand command;
    command.arguments =
        QStringList{QStringLiteral("test"), form.name, QStringLiteral("--indexes")} + settingsArguments(form);
    if (form.directoryLogin) command.arguments << QStringLiteral("--username") << form.username;
    if (!form.secret.isEmpty()) {
        command.arguments << (form.directoryLogin ? QStringLiteral("--password-stdin")
                                                  : QStringLiteral("--token-stdin"));
        command.input = form.secret.toUtf8();
    }
    return command;
}

// Fills in the stored password when a directory login is tested with the password field blank. A
// typed password wins, and a token form is returned unchanged. `form` is a copy, so the caller's
// stays as typed. When the store has no match the secret stays empty and the test goes out without
// a password.
SplunkForm SplunkFamily::prepareTest(SplunkForm form, const SecretStores& stores) {
    const std::shared_ptr<SplunkPasswordStoring> store = logins(stores);
    if (!form.directoryLogin || !form.secret.isEmpty() || !store) return form;
    if (const std::optional<QString> password = store->password(form.name, form.username, form.url))
        form.secret = *password;
    return form;
}

// Rewrites one kind of error: a `failed` one whose message says the engine wants a password. The
// engine's wording speaks of command-line flags, which mean nothing to someone in the pane. Other
// errors pass through unchanged, including those that carry no failure, which is why the pointer
// is tested first.
ExtensionRunError SplunkFamily::testFailure(const ExtensionRunError& error, const SplunkForm& form) {
    const ExtensionFailure* failure = error.failure();
    if (failure && failure->kind() == ExtensionFailure::Case::failed && needsPassword(error.message()))
        return ExtensionFailure::failed(passwordNeeded(form.name));
    return error;
}

// Recognizes the case by the engine's own words, either phrase being enough. These must follow the
// engine's messages: if its wording changes, `testFailure()` shows the raw text instead of asking
// for the password.
bool SplunkFamily::needsPassword(const QString& message) {
    return message.contains(QStringLiteral("--password-stdin")) ||
           message.contains(QStringLiteral("not old enough to have expired"));
}

QString SplunkFamily::passwordNeeded(const QString& name) {
    return QStringLiteral("Splunk did not accept the saved session for ") + name +
           QStringLiteral(
               ", so it needs your password. Type it and press Test Connection again. If this keeps "
               "happening, the address probably fronts several search heads, where a session works "
               "only on the one that issued it \u2014 a Splunk token avoids that.");
}

// The single rule for reusing a stored token, asked by both `saveRefusal()` and `testRefusal()`. A
// connection saved with a login fails it even at the same URL, because it has no token to reuse.
bool SplunkFamily::storedTokenApplies(const SplunkForm& form, const SplunkConnection& saved) {
    return saved.auth == QStringLiteral("token") && tokenURLKey(form.url) == tokenURLKey(saved.url);
}

QString SplunkFamily::trimmed(const QString& text) {
    return trimSpacesAndTabs(text);
}

// Returns the first refusal as text, or a form whose words are trimmed and checked. Whether a
// secret or username is needed is not decided here but in `saveRefusal()` and `testRefusal()`,
// which also know the saved connection.
Result<SplunkForm, QString> SplunkFamily::record(const SplunkFormFields& fields) {
    SplunkForm form;
    if (std::optional<QString> refusal = readName(form.name, fields.name, trimmed, missingName())) {
        return *refusal;
    }
    form.url = trimmed(fields.url);
    if (form.url.isEmpty())
        return QStringLiteral("A deployment needs its management URL, such as ") + exampleURL() +
               QLatin1Char('.');
    // It goes on the engine's command line: a password there is readable by every local user, and text
    // that is no address would be read as something else.
    const QString signInFields = QStringLiteral("the username and password or token fields");
    if (auto refusal = typed_values::webAddressProblem(QStringLiteral("The management URL"), form.url,
                                                       signInFields, exampleURL()))
        return *refusal;
    const QString timeout = trimmed(fields.searchTimeout);
    if (!timeout.isEmpty()) {
        // Blank never gets here and leaves the timeout unset, so no "--search-timeout" is sent. Of
        // typed values, 1 and 600 pass while 0, 601 and text that is no whole number are refused.
        // The empty result is tested first, since the comparisons read through it.
        const std::optional<qint64> seconds = readWholeNumber(timeout);
        if (!seconds || *seconds < 1 || *seconds > 600)
            return QStringLiteral("Search timeout must be 1\u2013600 seconds, or blank for the default.");
        form.searchTimeout = seconds;
    }
    form.app = trimmed(fields.app);
    form.owner = trimmed(fields.owner);
    form.username = trimmed(fields.username);
    // The username is checked even when the token is chosen, so a bad word left in that field
    // still stops the form.
    if (std::optional<QString> refusal = wordRefusal({{QStringLiteral("app"), form.app},
                                                      {QStringLiteral("owner"), form.owner},
                                                      {QStringLiteral("username"), form.username}},
                                                     signInFields)) {
        return *refusal;
    }
    form.directoryLogin = fields.directoryLogin;
    // Not trimmed, because a space at either end may be part of a password.
    form.secret = fields.secret;
    return form;
}

// The secret stays empty for a listed connection. Saving or testing it as it stands therefore
// relies on what is already stored.
SplunkFormFields SplunkFamily::form(const SplunkConnection& c) {
    SplunkFormFields fields;
    fields.name = c.name;
    fields.url = c.url;
    fields.app = family_forms::text(c.app);
    fields.owner = family_forms::text(c.owner);
    fields.searchTimeout = family_forms::seconds(c.searchTimeoutSeconds);
    fields.username = family_forms::text(c.username);
    fields.directoryLogin = c.usesLogin();
    return fields;
}

// `stored` must come from a lookup in the login store. It replaces the connection's own state
// text, and for a token connection it is ignored.
QString SplunkFamily::rowText(const SplunkConnection& c, bool stored) {
    return c.name + QStringLiteral("   ") + c.url + QStringLiteral("   ") +
           (stored && c.usesLogin() ? QStringLiteral("password in the keyring") : c.state());
}

std::optional<QString> SplunkFamily::saveRefusal(const SplunkForm& form, const SplunkConnection* saved) {
    // A missing password is no reason to refuse: the settings are saved without a login, and
    // `savedText()` then asks for the password if none is stored.
    if (form.directoryLogin) {
        if (form.username.isEmpty()) return QStringLiteral("A directory login needs a username.");
        return std::nullopt;
    }
    if (!form.secret.isEmpty()) return std::nullopt;
    // A connection last saved with a directory login counts as a first time too, since it holds no
    // token to fall back on.
    if (!saved || saved->auth != QStringLiteral("token"))
        return QStringLiteral("A token connection needs a token the first time it is saved.");
    // Saved without a token, the engine would send the stored one to the address in the form.
    if (!storedTokenApplies(form, *saved))
        return QStringLiteral(
            "Type the token to save this URL. A stored token is only sent to the URL it was saved with.");
    return std::nullopt;
}

// Uses the same condition as `loginArguments()`, so the text mentions logging in exactly when a
// second command follows the "add".
QString SplunkFamily::savingText(const SplunkForm& form) {
    return form.directoryLogin && !form.secret.isEmpty() ? QStringLiteral("Saving and logging in\u2026")
                                                         : QStringLiteral("Saving\u2026");
}

std::optional<QString> SplunkFamily::testRefusal(const SplunkForm& form, const SplunkConnection* saved) {
    if (form.directoryLogin) {
        if (form.username.isEmpty()) return QStringLiteral("A directory login needs a username.");
        return std::nullopt;
    }
    // The same rule as for saving, but one text covers both reasons: no token stored yet, or one
    // stored for a different URL.
    if (!form.secret.isEmpty() || (saved && storedTokenApplies(form, *saved))) return std::nullopt;
    return QStringLiteral(
        "Type the token to test this URL. A stored token is only sent to the URL it was saved with.");
}

// Builds up to four lines: the server, what the credential can read, the engine's notes, and a
// reminder to save for a connection not yet saved. Parts with nothing to say stay as empty lines,
// and `presentStatus()` trims those at the end.
ui::StatusText SplunkFamily::testReport(const SplunkTestResult& result, const SplunkForm&,
                                        const SplunkConnection* saved) {
    const SplunkServer& server = result.server;
    QString first =
        QStringLiteral("Connected. ") + server.name + QStringLiteral(" \u2014 Splunk ") + server.version;
    if (server.roles && !server.roles->isEmpty())
        first += QStringLiteral(" (") + server.roles->join(QStringLiteral(", ")) + QLatin1Char(')');
    first += QLatin1Char('.');
    QString second;
    // No indexes at all gets its own sentence, because "0 readable indexes" would look like an
    // empty deployment. A credential that sees just internal ones still goes through the count
    // below.
    if (result.indexes.isEmpty()) {
        second = QStringLiteral(
            "This credential can read no indexes. That is a permission, not an empty deployment.");
    } else {
        const qsizetype total = result.indexes.size();
        // An index counts as readable unless it is explicitly marked internal. Five indexes with
        // two so marked give "3 readable indexes and 2 internal."; a single ordinary one gives "1
        // readable index."
        const qsizetype readable =
            std::count_if(result.indexes.begin(), result.indexes.end(),
                          [](const SplunkIndex& index) { return index.internalIndex != true; });
        second = QString::number(readable) + QStringLiteral(" readable index") +
                 (readable == 1 ? QString() : QStringLiteral("es"));
        if (total > readable)
            second +=
                QStringLiteral(" and ") + QString::number(total - readable) + QStringLiteral(" internal");
        second += QLatin1Char('.');
    }
    QString third = server.note.value_or(QString());
    if (server.testedNote) third += QLatin1Char(' ') + *server.testedNote;
    const QString fourth =
        saved ? QString() : QStringLiteral("Press Save Connection to keep this deployment.");
    return {QStringList{first, second, third, fourth}.join(QLatin1Char('\n')), ui::Tone::secondary};
}

// `passwordStored` matters in one case: a directory login saved with the password field blank. If
// a password is stored the usual text appears, otherwise the user is told that the login is still
// to be done.
QString SplunkFamily::savedText(const SplunkForm& form, bool passwordStored, bool tested) {
    if (form.directoryLogin && !form.secret.isEmpty()) {
        return QStringLiteral("Saved ") + form.name +
               QStringLiteral(
                   " and logged in. Your password is in the keyring, not in Quenmar's files, and is "
                   "used for Test Connection and for questions.");
    }
    if (form.directoryLogin && !passwordStored)
        return QStringLiteral("Saved ") + form.name +
               QStringLiteral(". Type your password and press Save again to log in.");
    return ConnectionFamilyDefaults::savedText(form.name, tested);
}

QString SplunkFamily::listStatus(qint64 count) {
    if (count == 0) return QStringLiteral("No deployments yet. Fill the form and press Save Connection.");
    return QString::number(count) + QStringLiteral(" deployment") +
           (count == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(". Attach one in the Ask window with /splunk <name>.");
}

// Trimmed before it is copied, so the tool tip holds the same text as the line and neither ends in
// the empty lines `testReport()` can leave.
ui::StatusText SplunkFamily::presentStatus(ui::StatusText status) {
    status.text = status.text.trimmed();
    status.toolTip = status.text;
    return status;
}

SplunkConnectionsViewController::SplunkConnectionsViewController(std::shared_ptr<ExtensionRuns> runs,
                                                                 platform::Clock& clock,
                                                                 ConnectionsPaneView& view,
                                                                 ConnectionFormView<SplunkFormFields>& form,
                                                                 QObject* parent)
    : ConnectionsPaneController(std::move(runs), clock, view, form, parent) {}

void SplunkConnectionsViewController::showConnections() {
    // The states of one list, read from the login store off the main thread; a newer list wins.
    const std::uint64_t shown = ++rowsShown_;
    // The connections and the store are captured here, before the work leaves the main thread, so
    // the worker does not touch the controller's members. If list 5 is asked for while list 4 is
    // still being read, the rows of list 4 arrive with 4 against a counter of 5 and are dropped.
    ConnectionFamilyRuns::offCallingThread([connections = connections(),
                                            store = SplunkFamily::logins(stores_),
                                            deliver = deliverOn(this, [this, shown](const QStringList& rows) {
                                                if (shown == rowsShown_) view_.showRows(rows);
                                            })] {
        QStringList rows;
        for (const SplunkConnection& c : connections) {
            // The order spares needless lookups: a token connection, or a missing store, settles
            // the answer before the login store is asked.
            const bool stored = c.usesLogin() && store &&
                                store->password(c.name, c.username.value_or(QString()), c.url).has_value();
            rows << SplunkFamily::rowText(c, stored);
        }
        deliver(rows);
    });
}

// Works out which text the save deserves, shows it, and then passes `done` on to `changed()`.
// Whichever branch is taken, `finish` is the one way out, so `done` is not lost when a lookup
// comes first.
void SplunkConnectionsViewController::saveSucceeded(const SplunkForm& record, std::function<void()> done) {
    const auto finish = [this, done = std::move(done)](const QString& text) {
        show({text, ui::Tone::secondary});
        changed(done);
    };
    const bool tested = justTested(record);
    // With a token or a freshly typed password the text does not depend on the store, so the
    // lookup is skipped and the `false` passed here has no effect on it.
    if (!record.directoryLogin || !record.secret.isEmpty()) {
        finish(SplunkFamily::savedText(record, false, tested));
        return;
    }
    // What remains is a login saved with the password field blank. The record is captured by value
    // since the reference may not last until the store has answered, and `deliverOn` brings the
    // answer back before the pane is touched.
    ConnectionFamilyRuns::offCallingThread(
        [record, store = SplunkFamily::logins(stores_),
         deliver = deliverOn(this, [record, tested, finish](bool stored) {
             finish(SplunkFamily::savedText(record, stored, tested));
         })] { deliver(store && store->password(record.name, record.username, record.url).has_value()); });
}

// Concerns a secret typed into the form now. With the field blank there is no warning, whatever
// the URL.
std::optional<QString> SplunkFamily::plainTextWarning(const SplunkForm& form) {
    if (form.secret.isEmpty()) return std::nullopt;
    return family_forms::plainHttpWarning(form.url);
}

}  // namespace quenmar
