#pragma once

// The PostgreSQL member of the connection family: the engine word "pg", its argument builders and secret
// accounts ("pg/" + name for the password, "pgkey/" + name for the client key's passphrase), and its pane's
// form rules and texts. Pure; ConnectionFamilyCommands runs the commands and ConnectionsPaneController
// drives the pane.

#include "app/engine/ExtensionRunError.h"
#include "app/extensions/ConnectionCommand.h"
#include "app/extensions/ConnectionFamilyCommands.h"
#include "app/extensions/ConnectionFamilyDefaults.h"
#include "app/extensions/ConnectionsPaneController.h"
#include "app/extensions/core/PostgresConnection.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

// The PostgreSQL form as typed: texts untrimmed, the TLS section's mode word and paths.
struct PostgresForm {
    QString name;
    QString host;
    QString port;
    QString database;
    QString user;
    QString password;
    QString tlsMode;
    QString sslCa;
    QString sslCert;
    QString sslKey;
    QString sslKeyPassphrase;
    QString bloatBudget;
    QString queryTimeout;
    QString resultWait;

    bool operator==(const PostgresForm&) const = default;
};

struct PostgresFamily : ConnectionFamilyDefaults {
    using Connection = PostgresConnection;
    using Form = PostgresForm;
    using TestReply = PostgresTestReply;
    using TestResult = PostgresServer;

    static QString word() { return QStringLiteral("pg"); }
    static constexpr qint64 defaultPort = 5432;
    static QString title() { return QStringLiteral("PostgreSQL"); }
    static QString introduction();

    static QString passwordAccount(const QString& name) { return QStringLiteral("pg/") + name; }
    static QString passphraseAccount(const QString& name) { return QStringLiteral("pgkey/") + name; }

    // "add", the name and the connection's flags; the older "--ssl" only without a mode; a typed password
    // and passphrase go in the secrets map, and into the keyring once the engine accepted them. Without a
    // passphrase and a key file the stored passphrase goes; a blank password keeps the stored one.
    static Result<ConnectionCommand, ExtensionRunError> saveCommand(const PostgresConnection& connection,
                                                                    const PostgresConnection* saved);
    // "remove" and the name; then both accounts, every one tried even when an earlier one fails.
    static ConnectionCommand removeCommand(const QString& name);
    // "test" and the name; the form's flags and handed secrets only with a typed password or a client
    // certificate, else the engine tests the stored settings and secrets.
    static Result<ConnectionCommand, ExtensionRunError> testCommand(const PostgresConnection& connection,
                                                                    const PostgresConnection* saved);
    static PostgresServer testResult(PostgresTestReply reply) { return std::move(reply.server); }

    // Spaces and tabs, never line breaks.
    static QString trimmed(const QString& text);
    // The record, or the first refusal: the name, the port, the budget, the two limits.
    static Result<PostgresConnection, QString> record(const PostgresForm& form);
    // A listed connection in the form, secrets empty.
    static PostgresForm form(const PostgresConnection& connection);
    // A new connection checks the server it reaches: Verify full.
    static PostgresForm newForm();
    // What selecting a listed connection says about its TLS mode (none stored, or a word the form lacks).
    static std::optional<QString> selectionNote(const PostgresConnection& connection);
    static QString rowText(const PostgresConnection& connection);
    static std::optional<QString> testRefusal(const PostgresConnection& connection,
                                              const PostgresConnection* saved);
    static ui::StatusText testReport(const PostgresServer& server, const PostgresConnection& connection,
                                     const PostgresConnection* saved);

    // A budget shown in the form: a whole number without fraction digits, else its shortest round-trip
    // text (1e20 is "1e+20").
    static QString budgetText(double gigabytes);
};

using PostgresExtension = ConnectionFamilyCommands<PostgresFamily>;
using PostgresConnectionsViewController = ConnectionsPaneController<PostgresFamily>;

}  // namespace quenmar
