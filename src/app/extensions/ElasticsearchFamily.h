#pragma once

// The Elasticsearch member of the connection family: the engine word "es", its argument builders and its
// one secret account ("es/" + name for the API key or password), and its pane's form rules and texts. A
// save also carries the connection's declared hardware capacity. Pure.

#include "app/engine/ExtensionRunError.h"
#include "app/extensions/ConnectionCommand.h"
#include "app/extensions/ConnectionFamilyCommands.h"
#include "app/extensions/ConnectionFamilyDefaults.h"
#include "app/extensions/ConnectionsPaneController.h"
#include "app/extensions/FamilyForms.h"
#include "app/extensions/core/ElasticsearchConnection.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

// The Elasticsearch form as typed: texts untrimmed, the two popups' words, the capacity editor's profiles.
struct ElasticsearchForm {
    QString name;
    QString url;
    QString auth;
    QString user;
    QString secret;
    QString ca;
    QString cert;
    QString key;
    QString verification;
    QString logIndices;
    QString queryTimeout;
    QList<HardwareCapacityProfile> capacityProfiles;

    bool operator==(const ElasticsearchForm&) const = default;
};

struct ElasticsearchFamily : ConnectionFamilyDefaults {
    using Connection = ElasticsearchConnection;
    using Form = ElasticsearchForm;
    using TestReply = ElasticsearchTestReply;
    using TestResult = ElasticsearchServer;

    static QString word() { return QStringLiteral("es"); }
    static QString title() { return QStringLiteral("Elasticsearch"); }
    // Points to a part of the documentation that the application does not ship.
    static QString introduction();
    static constexpr int listHeight = 130;

    static QString secretAccount(const QString& name) { return QStringLiteral("es/") + name; }

    static const family_forms::Choices& authKinds();
    static const family_forms::Choices& verifications();

    // "add", the name, URL and authentication, the user for "basic", the certificate flags, the limit, the
    // capacity profiles; refused before any run when a profile is not valid. A typed secret is handed and
    // kept; a save without authentication removes the stored one, which nothing would use any more.
    static Result<ConnectionCommand, ExtensionRunError> saveCommand(const ElasticsearchConnection& connection,
                                                                    const ElasticsearchConnection* saved);
    static ConnectionCommand removeCommand(const QString& name);
    // "test" and the name; the form's settings with a typed secret ("--secret-handed" before the user) or
    // without authentication; never the limit or the profiles.
    static Result<ConnectionCommand, ExtensionRunError> testCommand(const ElasticsearchConnection& connection,
                                                                    const ElasticsearchConnection* saved);
    static ElasticsearchServer testResult(ElasticsearchTestReply reply) { return std::move(reply.server); }

    // Every white space but line breaks.
    static QString trimmed(const QString& text);
    // The form's example of a URL.
    static QString exampleURL() { return QStringLiteral("https://es.example.com:9200"); }
    // The record, or the first refusal: the name, the URL, the request timeout.
    static Result<ElasticsearchConnection, QString> record(const ElasticsearchForm& form);
    static ElasticsearchForm form(const ElasticsearchConnection& connection);
    static ElasticsearchForm newForm();
    static QString rowText(const ElasticsearchConnection& connection);
    static std::optional<QString> testRefusal(const ElasticsearchConnection& connection,
                                              const ElasticsearchConnection* saved);
    static ui::StatusText testReport(const ElasticsearchServer& server,
                                     const ElasticsearchConnection& connection,
                                     const ElasticsearchConnection* saved);

    // The user only for "basic", the secret unless "none"; the certificate controls off and the warning
    // shown for a plain "http://" URL.
    static family_forms::WebControls controls(const QString& auth, const QString& url);
};

using ElasticsearchExtension = ConnectionFamilyCommands<ElasticsearchFamily>;
using ElasticsearchConnectionsViewController = ConnectionsPaneController<ElasticsearchFamily>;

}  // namespace quenmar
