#include "app/knowledge/core/KnowledgeFormValues.h"

#include "app/config/UrlUserInfo.h"
#include "common/JsonRules.h"
#include "common/TrimBlanks.h"

#include <QUrl>

namespace quenmar::knowledge_form {

QString typed(const QString& text) {
    return trimSpaceSeparators(text);
}

bool isBlank(const QString& text) {
    return trimSpaceSeparators(text).trimmed().isEmpty();
}

std::optional<QString> wholeNumberProblem(const WholeNumberRule& rule, const QString& text) {
    const QString value = typed(text);
    if (value.isEmpty()) return std::nullopt;
    const std::optional<qint64> number = decimalInteger(value);
    if (number && *number >= rule.minimum && (!rule.maximum || *number <= *rule.maximum)) return std::nullopt;
    const QString range = rule.maximum ? QStringLiteral("from %1 to %2").arg(rule.minimum).arg(*rule.maximum)
                                       : QStringLiteral("of %1 or more").arg(rule.minimum);
    return rule.label + QStringLiteral(" is a whole number ") + range +
           QStringLiteral(", or empty for the default.");
}

std::optional<QString> webAddressProblem(const QString& field, const QString& text, const QString& instead,
                                         const QString& example) {
    const QString value = typed(text);
    if (urlCarriesUserInfo(value)) return urlUserInfoRefusal(field, instead);
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        return field + QStringLiteral(" must be an http:// or https:// address with a host, for example ") +
               example + QLatin1Char('.');
    }
    return std::nullopt;
}

}  // namespace quenmar::knowledge_form
