/*
 * Checks what was typed into the knowledge forms. The problem functions first pass the text
 * through typed, so the check sees the trimmed value, and they return either a refusal to show or
 * none.
 */
#include "app/knowledge/core/KnowledgeFormValues.h"

#include "app/config/TypedValues.h"
#include "common/JsonRules.h"
#include "common/TrimBlanks.h"

#include <QLocale>

namespace quenmar::knowledge_form {

QString typed(const QString& text) {
    return trimSpaceSeparators(text);
}

bool isBlank(const QString& text) {
    // The second trim also removes line breaks, which typed keeps: a lone line break is blank here
    // but not empty after typed.
    return trimSpaceSeparators(text).trimmed().isEmpty();
}

std::optional<QString> wholeNumberProblem(const WholeNumberRule& rule, const QString& text) {
    const QString value = typed(text);
    if (value.isEmpty()) return std::nullopt;
    // The size test lets a single "0" through while "05" is refused.
    const bool plainDigits = !value.startsWith(QLatin1Char('+')) && !value.startsWith(QLatin1Char('-')) &&
                             (value.size() == 1 || !value.startsWith(QLatin1Char('0')));
    const std::optional<qint64> number = plainDigits ? decimalInteger(value) : std::nullopt;
    // Text that is no plain number and a number out of range end in the same refusal.
    if (number && *number >= rule.minimum && (!rule.maximum || *number <= *rule.maximum)) return std::nullopt;
    // Grouped as people write large numbers.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // For Pages, typing 0 gives "Pages is a whole number from 1 to 1,000,000, or empty for the
    // default."
    const QString range = rule.maximum
                              ? QStringLiteral("from %1 to %2")
                                    .arg(english.toString(rule.minimum), english.toString(*rule.maximum))
                              : QStringLiteral("of %1 or more").arg(english.toString(rule.minimum));
    return rule.label + QStringLiteral(" is a whole number ") + range +
           QStringLiteral(", or empty for the default.");
}

WholeNumberRule pagesRule() {
    return {QStringLiteral("Pages"), 1, maximumPages};
}

std::optional<QString> webAddressProblem(const QString& field, const QString& text, const QString& instead,
                                         const QString& example) {
    return typed_values::webAddressProblem(field, typed(text), instead, example);
}

std::optional<QString> wordProblem(const QString& field, const QString& text, const QString& instead) {
    return typed_values::wordProblem(field, typed(text), instead);
}

std::optional<QString> pathProblem(const QString& field, const QString& text) {
    return typed_values::pathProblem(field, typed(text));
}

}  // namespace quenmar::knowledge_form
