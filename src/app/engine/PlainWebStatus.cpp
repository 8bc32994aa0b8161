#include "app/engine/PlainWebStatus.h"

namespace quenmar {

QJsonObject PlainWebStatus::toJson() const {
    QJsonObject object{{QStringLiteral("available"), available}};
    recordjson::insertIfPresent(object, QStringLiteral("reason"), reason);
    recordjson::insertIfPresent(object, QStringLiteral("message"), message);
    recordjson::insertIfPresent(object, QStringLiteral("approval"), approval);
    return object;
}

std::optional<PlainWebStatus> PlainWebStatus::fromJson(const QJsonValue& value, JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    PlainWebStatus status;
    status.available = reader.flag(QStringLiteral("available"));
    status.reason = reader.optionalText(QStringLiteral("reason"));
    status.message = reader.optionalText(QStringLiteral("message"));
    status.approval = reader.optionalFlag(QStringLiteral("approval"));
    if (!reader.ok()) return std::nullopt;
    return status;
}

}  // namespace quenmar
