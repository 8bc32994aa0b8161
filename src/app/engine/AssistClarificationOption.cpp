/*
 * Converts one offered choice to and from a JSON object with two text keys, both written even when
 * the text is empty.
 */
#include "app/engine/AssistClarificationOption.h"

namespace quenmar {

QJsonObject AssistClarificationOption::toJson() const {
    return QJsonObject{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// The parameter is called json here and value in the header; C++ allows that, and it keeps the
// input distinct from the option's own value field.
std::optional<AssistClarificationOption> AssistClarificationOption::fromJson(const QJsonValue& json,
                                                                             JsonDecodeError* error) {
    JsonObjectReader reader(json, error);
    AssistClarificationOption option;
    option.label = reader.text(QStringLiteral("label"));
    option.value = reader.text(QStringLiteral("value"));
    if (!reader.ok()) return std::nullopt;
    return option;
}

}  // namespace quenmar
