#pragma once

// The MySQL member of the connection family: the engine word "mysql", its argument builders and secret
// accounts ("mysql/" + name for the password, "mysqlkey/" + name for the client key's passphrase), and its
// pane's form rules and texts. Pure.

#include "app/engine/ExtensionRunError.h"
#include "app/extensions/ConnectionCommand.h"
#include "app/extensions/ConnectionFamilyCommands.h"
#include "app/extensions/ConnectionFamilyDefaults.h"
#include "app/extensions/ConnectionsPaneController.h"
#include "app/extensions/TLSModes.h"
#include "app/extensions/core/MysqlConnection.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

// The MySQL form as typed: texts untrimmed, the TLS section's mode word and paths.
struct MysqlForm {
    QString name;
    QString host;
    QString port;
    QString database;  // the schema
    QString user;
    QString password;
    QString tlsMode;
    QString sslCa;
    QString sslCert;
    QString sslKey;
    QString sslKeyPassphrase;
    QString queryTimeout;

    bool operator==(const MysqlForm&) const = default;
};

struct MysqlFamily : ConnectionFamilyDefaults {
    using Connection = MysqlConnection;
    using Form = MysqlForm;
    using TestReply = MysqlTestReply;
    using TestResult = MysqlServer;

    static QString word() { return QStringLiteral("mysql"); }
    static constexpr qint64 defaultPort = 3306;
    static QString title() { return QStringLiteral("MySQL"); }
    static QString introduction();
    // The five shared modes under the words the server's own settings use.
    static const QList<TLSMode>& tlsModes();

    static QString passwordAccount(const QString& name) { return QStringLiteral("mysql/") + name; }
    static QString passphraseAccount(const QString& name) { return QStringLiteral("mysqlkey/") + name; }

    // "add", the name, host, port and user, the schema right after the user, the older "--ssl" only without
    // a mode, the TLS flags, the handed passphrase flag, and the time limit last. The secrets follow
    // PostgreSQL's rules.
    static Result<ConnectionCommand, ExtensionRunError> saveCommand(const MysqlConnection& connection,
                                                                    const MysqlConnection* saved);
    // "remove" and the name; then both accounts, every one tried.
    static ConnectionCommand removeCommand(const QString& name);
    // "test" and the name; with a typed password or a client certificate the TLS flags first, the address,
    // "--password-handed" before the schema, the passphrase flag last. Never the limit or the older "--ssl".
    static Result<ConnectionCommand, ExtensionRunError> testCommand(const MysqlConnection& connection,
                                                                    const MysqlConnection* saved);
    static MysqlServer testResult(MysqlTestReply reply) { return std::move(reply.server); }

    // Every white space but line breaks.
    static QString trimmed(const QString& text);
    // The record, or the first refusal: the name, the port, the time limit.
    static Result<MysqlConnection, QString> record(const MysqlForm& form);
    // A listed connection in the form, secrets empty; its mode, else the older setting's.
    static MysqlForm form(const MysqlConnection& connection);
    // A new connection checks the server it reaches: Verify identity.
    static MysqlForm newForm();
    // What selecting a listed connection says about its TLS mode (none stored, or a word the form lacks).
    static std::optional<QString> selectionNote(const MysqlConnection& connection);
    static QString rowText(const MysqlConnection& connection);
    static std::optional<QString> testRefusal(const MysqlConnection& connection,
                                              const MysqlConnection* saved);
    static ui::StatusText testReport(const MysqlServer& server, const MysqlConnection& connection,
                                     const MysqlConnection* saved);
};

using MysqlExtension = ConnectionFamilyCommands<MysqlFamily>;
using MysqlConnectionsViewController = ConnectionsPaneController<MysqlFamily>;

}  // namespace quenmar
