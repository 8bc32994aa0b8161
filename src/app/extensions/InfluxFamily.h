#pragma once

// The InfluxDB member of the connection family: the engine word "influx", its argument builders and its
// one secret account ("influx/" + name for the token or password), and its pane's form rules and texts. A
// test reports the server and its databases or buckets, in red when the engine does not support the
// server. Pure.

#include "app/engine/ExtensionRunError.h"
#include "app/extensions/ConnectionCommand.h"
#include "app/extensions/ConnectionFamilyCommands.h"
#include "app/extensions/ConnectionFamilyDefaults.h"
#include "app/extensions/ConnectionsPaneController.h"
#include "app/extensions/FamilyForms.h"
#include "app/extensions/core/InfluxConnection.h"
#include "common/Result.h"

#include <QString>

#include <optional>

namespace quenmar {

// The InfluxDB form as typed: texts untrimmed, the two popups' words.
struct InfluxForm {
    QString name;
    QString url;
    QString auth;
    QString user;
    QString secret;
    QString org;
    QString database;
    QString sslCa;
    QString tlsMode;
    QString queryTimeout;

    bool operator==(const InfluxForm&) const = default;
};

struct InfluxFamily : ConnectionFamilyDefaults {
    using Connection = InfluxConnection;
    using Form = InfluxForm;
    using TestReply = InfluxTestResult;
    using TestResult = InfluxTestResult;

    static QString word() { return QStringLiteral("influx"); }
    static QString title() { return QStringLiteral("InfluxDB"); }
    static QString introduction();
    static constexpr int listHeight = 130;
    static constexpr int statusLines = 6;

    static QString secretAccount(const QString& name) { return QStringLiteral("influx/") + name; }

    static const family_forms::Choices& authKinds();
    static const family_forms::Choices& tlsModes();

    // "add", the name, the describing flags and the limit. A typed secret is handed and kept; a save
    // without authentication removes the stored one, which nothing would use any more.
    static Result<ConnectionCommand, ExtensionRunError> saveCommand(const InfluxConnection& connection,
                                                                    const InfluxConnection* saved);
    static ConnectionCommand removeCommand(const QString& name);
    // "test" and the name; the form's flags and the limit with a typed secret ("--secret-handed" last) or
    // without authentication; else the saved connection by name.
    static Result<ConnectionCommand, ExtensionRunError> testCommand(const InfluxConnection& connection,
                                                                    const InfluxConnection* saved);
    static InfluxTestResult testResult(InfluxTestResult reply) { return reply; }

    // Spaces and tabs, never line breaks.
    static QString trimmed(const QString& text);
    // The form's example of a URL.
    static QString exampleURL() { return QStringLiteral("http://influx.example.com:8086"); }
    // The record, or the first refusal: the name, the URL, the request timeout.
    static Result<InfluxConnection, QString> record(const InfluxForm& form);
    static InfluxForm form(const InfluxConnection& connection);
    static InfluxForm newForm();
    // What selecting a listed connection says about its TLS mode (none stored, or a word the form lacks).
    static std::optional<QString> selectionNote(const InfluxConnection& connection);
    static QString rowText(const InfluxConnection& connection);
    static std::optional<QString> testRefusal(const InfluxConnection& connection,
                                              const InfluxConnection* saved);
    static ui::StatusText testReport(const InfluxTestResult& result, const InfluxConnection& connection,
                                     const InfluxConnection* saved);

    // The user only for "basic", the secret unless "none"; the CA and verification only for an address
    // beginning "https://"; the warning only for one beginning "http://" (an empty or unfinished address
    // sends nothing yet).
    static family_forms::WebControls controls(const QString& auth, const QString& url);
};

using InfluxExtension = ConnectionFamilyCommands<InfluxFamily>;
using InfluxConnectionsViewController = ConnectionsPaneController<InfluxFamily>;

}  // namespace quenmar
