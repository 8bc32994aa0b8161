#pragma once

// The Redis member of the connection family: the engine word "redis", its argument builders and its one
// secret account ("redis/" + name for the password), and its pane's form rules and texts. Pure.

#include "app/engine/ExtensionRunError.h"
#include "app/extensions/ConnectionCommand.h"
#include "app/extensions/ConnectionFamilyCommands.h"
#include "app/extensions/ConnectionFamilyDefaults.h"
#include "app/extensions/ConnectionsPaneController.h"
#include "app/extensions/TLSModes.h"
#include "app/extensions/core/RedisConnection.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

// The Redis form as typed: texts untrimmed, the TLS section's mode word and paths, the key-sample box.
struct RedisForm {
    QString name;
    QString host;
    QString port;
    QString user;
    QString password;
    QString tlsMode;
    QString sslCa;
    QString sslCert;
    QString sslKey;
    bool keySample = false;
    QString queryTimeout;

    bool operator==(const RedisForm&) const = default;
};

struct RedisFamily : ConnectionFamilyDefaults {
    using Connection = RedisConnection;
    using Form = RedisForm;
    using TestReply = RedisTestReply;
    using TestResult = RedisServer;

    static QString word() { return QStringLiteral("redis"); }
    static constexpr qint64 defaultPort = 6379;
    static QString title() { return QStringLiteral("Redis"); }
    static QString introduction();
    // Four modes, "disable" (a plain port) first and no "prefer".
    static const QList<TLSMode>& tlsModes();

    static QString passwordAccount(const QString& name) { return QStringLiteral("redis/") + name; }

    // "add", the name, host and port, the user when there is one, the TLS flags, "--key-sample" when on,
    // and the command limit always last ("default" for none). A typed password is handed and kept once the
    // engine accepted it; without one the stored password stays.
    static Result<ConnectionCommand, ExtensionRunError> saveCommand(const RedisConnection& connection,
                                                                    const RedisConnection* saved);
    // "remove" and the name; then the password's account.
    static ConnectionCommand removeCommand(const QString& name);
    // "test" and the name; with a typed password or a client certificate the TLS flags first, then the
    // address, the user and "--password-handed" for a typed password. Never the limit or the key sample.
    static Result<ConnectionCommand, ExtensionRunError> testCommand(const RedisConnection& connection,
                                                                    const RedisConnection* saved);
    static RedisServer testResult(RedisTestReply reply) { return std::move(reply.server); }

    // Spaces and tabs, never line breaks.
    static QString trimmed(const QString& text);
    // The record, or the first refusal: the name, the port, the command limit.
    static Result<RedisConnection, QString> record(const RedisForm& form);
    // A listed connection in the form, the password empty; no mode reads as "disable".
    static RedisForm form(const RedisConnection& connection);
    // Redis serves TLS on a port of its own, so a new connection starts on the plain one: Disable.
    static RedisForm newForm();
    // A typed password saved or tested with TLS off.
    static std::optional<QString> plainTextWarning(const RedisConnection& connection);
    // What selecting a listed connection says about its TLS mode (none stored, or a word the form lacks).
    static std::optional<QString> selectionNote(const RedisConnection& connection);
    static QString rowText(const RedisConnection& connection);
    static std::optional<QString> testRefusal(const RedisConnection& connection,
                                              const RedisConnection* saved);
    static ui::StatusText testReport(const RedisServer& server, const RedisConnection& connection,
                                     const RedisConnection* saved);
};

using RedisExtension = ConnectionFamilyCommands<RedisFamily>;
using RedisConnectionsViewController = ConnectionsPaneController<RedisFamily>;

}  // namespace quenmar
