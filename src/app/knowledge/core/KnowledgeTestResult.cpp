/*
 * Decodes the reply of a source test and words it for a report. fromJson() builds the result with
 * its checks; headline() then gives the verdict on the whole source, and summary() gives one line
 * for each check, with statusWord() choosing the first word. The verdict comes from the reply's
 * own ok and outcome and is not worked out from the checks.
 */
#include "app/knowledge/core/KnowledgeTestResult.h"

#include <QStringList>

namespace quenmar {

namespace {

// A passed check is "ok" whatever its state says. A failed one without a state counts as a real
// failure, and a state not named here falls through to "NOT READY".
QString statusWord(const KnowledgeCheck& check) {
    if (check.ok) return QStringLiteral("ok");
    if (!check.state || *check.state == QStringLiteral("inconsistent")) return QStringLiteral("FAILED");
    if (*check.state == QStringLiteral("not-run") || *check.state == QStringLiteral("not-checked")) {
        return QStringLiteral("not run");
    }
    return QStringLiteral("NOT READY");
}

}  // namespace

std::optional<KnowledgeCheck> KnowledgeCheck::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeCheck check;
    check.label = reader.text(QStringLiteral("label"));
    check.ok = reader.flag(QStringLiteral("ok"));
    check.detail = reader.optionalText(QStringLiteral("detail"));
    check.state = reader.optionalText(QStringLiteral("state"));
    if (!reader.ok()) return std::nullopt;
    return check;
}

std::optional<KnowledgeTestResult> KnowledgeTestResult::fromJson(const QJsonValue& value,
                                                                 JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeTestResult result;
    result.source = reader.text(QStringLiteral("source"));
    result.ok = reader.flag(QStringLiteral("ok"));
    result.outcome = reader.optionalText(QStringLiteral("outcome"));
    result.checks = reader.records<KnowledgeCheck>(QStringLiteral("checks"));
    if (!reader.ok()) return std::nullopt;
    return result;
}

QString KnowledgeTestResult::summary() const {
    QStringList lines;
    // Lines keep the order of the reply, and a result without checks gives an empty text. A failed
    // check "Index" with state "not-run" and detail "no model" reads "not run  Index: no model".
    for (const KnowledgeCheck& check : checks) {
        QString line = statusWord(check) + QStringLiteral("  ") + check.label;
        if (check.detail && !check.detail->isEmpty()) line += QStringLiteral(": ") + *check.detail;
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// The name comes from the caller and may differ from source. A missing or unknown outcome reads as
// a failure.
QString KnowledgeTestResult::headline(const QString& name) const {
    if (ok) return name + QStringLiteral(" passed.");
    if (outcome == QStringLiteral("not-ready")) {
        return name + QStringLiteral(" is recognized but not ready to be searched.");
    }
    return name + QStringLiteral(" failed.");
}

}  // namespace quenmar
