#pragma once

// The SQL Server member of the connection family: the engine word "mssql", its argument builders and its
// one secret account ("mssql/" + name, the login's password), and its pane's form rules and texts. Pure.

#include "app/engine/ExtensionRunError.h"
#include "app/extensions/ConnectionCommand.h"
#include "app/extensions/ConnectionFamilyCommands.h"
#include "app/extensions/ConnectionFamilyDefaults.h"
#include "app/extensions/ConnectionsPaneController.h"
#include "app/extensions/TLSModes.h"
#include "app/extensions/core/MssqlConnection.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

// The SQL Server form as typed: texts untrimmed, the encryption section's mode word.
struct MssqlForm {
    QString name;
    QString host;
    QString port;
    QString instance;
    QString database;
    QString user;
    QString password;
    QString tlsMode;
    QString sslCa;
    QString sslServerName;
    QString queryTimeout;

    bool operator==(const MssqlForm&) const = default;
};

struct MssqlFamily : ConnectionFamilyDefaults {
    using Connection = MssqlConnection;
    using Form = MssqlForm;
    using TestReply = MssqlTestReply;
    using TestResult = MssqlServer;

    static QString word() { return QStringLiteral("mssql"); }
    static constexpr qint64 defaultPort = 1433;
    static QString title() { return QStringLiteral("SQL Server"); }
    static QString introduction();

    static QString passwordAccount(const QString& name) { return QStringLiteral("mssql/") + name; }

    // "add", the name, host, port and user, then instance and database, the encryption flags and the time
    // limit; a typed password handed and kept, a blank one keeps the stored one.
    static Result<ConnectionCommand, ExtensionRunError> saveCommand(const MssqlConnection& connection,
                                                                    const MssqlConnection* saved);
    static ConnectionCommand removeCommand(const QString& name);
    // Only a typed password tests the form: encryption flags first, the address, "--password-handed",
    // instance and database last. Otherwise the name alone.
    static Result<ConnectionCommand, ExtensionRunError> testCommand(const MssqlConnection& connection,
                                                                    const MssqlConnection* saved);
    static MssqlServer testResult(MssqlTestReply reply) { return std::move(reply.server); }

    // Spaces and tabs, never line breaks.
    static QString trimmed(const QString& text);
    static Result<MssqlConnection, QString> record(const MssqlForm& form);
    // A listed connection in the form, the password empty; no stored mode loads as "require".
    static MssqlForm form(const MssqlConnection& connection);
    // The section's own start: Mandatory, the server's certificate checked.
    static MssqlForm newForm();
    // Every mode word the SQL Server section knows, for reading a stored one in any case.
    static const QList<TLSMode>& sqlServerModes();
    // What selecting a listed connection says about its TLS mode (none stored, or a word the form lacks).
    static std::optional<QString> selectionNote(const MssqlConnection& connection);
    static QString rowText(const MssqlConnection& connection);
    static std::optional<QString> testRefusal(const MssqlConnection& connection,
                                              const MssqlConnection* saved);
    static ui::StatusText testReport(const MssqlServer& server, const MssqlConnection& connection,
                                     const MssqlConnection* saved);
};

using MssqlExtension = ConnectionFamilyCommands<MssqlFamily>;
using MssqlConnectionsViewController = ConnectionsPaneController<MssqlFamily>;

}  // namespace quenmar
