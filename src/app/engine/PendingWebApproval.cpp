#include "app/engine/PendingWebApproval.h"

namespace quenmar {

QJsonObject PendingWebApproval::toJson() const {
    QJsonObject object{{QStringLiteral("approvalId"), approvalId},
                       {QStringLiteral("tool"), tool},
                       {QStringLiteral("text"), text}};
    recordjson::insertIfPresent(object, QStringLiteral("query"), query);
    recordjson::insertIfPresent(object, QStringLiteral("url"), url);
    return object;
}

std::optional<PendingWebApproval> PendingWebApproval::fromJson(const QJsonValue& value,
                                                               JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    PendingWebApproval approval;
    approval.approvalId = reader.text(QStringLiteral("approvalId"));
    approval.tool = reader.text(QStringLiteral("tool"));
    approval.text = reader.text(QStringLiteral("text"));
    approval.query = reader.optionalText(QStringLiteral("query"));
    approval.url = reader.optionalText(QStringLiteral("url"));
    if (!reader.ok()) return std::nullopt;
    return approval;
}

}  // namespace quenmar
