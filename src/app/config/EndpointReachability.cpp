/*
 * Converts the engine's JSON reply about an endpoint into an EndpointReachability and back.
 * parse() passes the object it finds to fromJson(), which gives up at the first known key of the
 * wrong type, so a caller gets a complete record or nothing. toJson() writes only the optional
 * values that are set, and a left-out key reads back as absent.
 */
#include "app/config/EndpointReachability.h"

#include "common/JsonRules.h"

namespace quenmar {
namespace {

// Absent and null both read as no value; another type fails the whole reply.
bool readOptionalString(const QJsonObject& object, const QString& key, std::optional<QString>& into) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) return false;
    into = value.toString();
    return true;
}

}  // namespace

std::optional<EndpointReachability> EndpointReachability::parse(const QByteArray& data) {
    if (data.isEmpty()) return std::nullopt;
    const std::optional<QJsonValue> document = parseStrictJson(data);
    if (!document || !document->isObject()) return std::nullopt;
    return fromJson(document->toObject());
}

std::optional<EndpointReachability> EndpointReachability::fromJson(const QJsonObject& object) {
    EndpointReachability result;
    const QJsonValue reachable = object.value(QStringLiteral("reachable"));
    if (!reachable.isBool()) return std::nullopt;
    result.reachable = reachable.toBool();

    const QJsonValue status = object.value(QStringLiteral("status"));
    if (!status.isUndefined() && !status.isNull()) {
        const auto whole = jsonInteger(status);
        // A status that is present but yields no integer fails the whole reply instead of passing
        // as absent.
        if (!whole) return std::nullopt;
        result.status = *whole;
    }
    if (!readOptionalString(object, QStringLiteral("reason"), result.reason)) return std::nullopt;
    if (!readOptionalString(object, QStringLiteral("explanation"), result.explanation)) return std::nullopt;
    return result;
}

QJsonObject EndpointReachability::toJson() const {
    QJsonObject object{{QStringLiteral("reachable"), reachable}};
    if (status) object.insert(QStringLiteral("status"), *status);
    if (reason) object.insert(QStringLiteral("reason"), *reason);
    if (explanation) object.insert(QStringLiteral("explanation"), *explanation);
    return object;
}

bool EndpointReachability::isTrustFailure() const {
    // An explanation of only white space counts as none, and a reply with just a reason gives
    // false too.
    return !reachable && explanation && !explanation->trimmed().isEmpty();
}

}  // namespace quenmar
