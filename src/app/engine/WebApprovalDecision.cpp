/*
 * Converts a web approval decision to and from JSON, refusing a value whose fields do not read
 * properly.
 */
#include "app/engine/WebApprovalDecision.h"

namespace quenmar {

QJsonObject WebApprovalDecision::toJson() const {
    QJsonObject object{{QStringLiteral("approvalId"), approvalId}, {QStringLiteral("approved"), approved}};
    // Unset, the key is left out: an approval gives only approvalId and approved.
    recordjson::insertIfPresent(object, QStringLiteral("all"), all);
    return object;
}

std::optional<WebApprovalDecision> WebApprovalDecision::fromJson(const QJsonValue& value,
                                                                 JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    WebApprovalDecision decision;
    decision.approvalId = reader.text(QStringLiteral("approvalId"));
    decision.approved = reader.flag(QStringLiteral("approved"));
    decision.all = reader.optionalFlag(QStringLiteral("all"));
    // Checked once after the reads, so no half-read decision gets out.
    if (!reader.ok()) return std::nullopt;
    return decision;
}

}  // namespace quenmar
