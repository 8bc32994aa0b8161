/*
 * Writes a request with its headers as JSON and reads it back, so that it can be handed to another
 * program. Reading is stricter than writing: the URL must be valid and the time-out positive and
 * within int.
 */
#include "app/config/ModelDiscoveryRequest.h"

#include <QJsonArray>

#include <limits>

namespace quenmar {

QJsonObject ModelDiscoveryRequest::Header::toJson() const {
    // Both directions go through UTF-8, so header bytes come back unchanged as long as they are
    // valid UTF-8.
    return {{QStringLiteral("name"), QString::fromUtf8(name)},
            {QStringLiteral("value"), QString::fromUtf8(value)}};
}

std::optional<ModelDiscoveryRequest::Header> ModelDiscoveryRequest::Header::fromJson(const QJsonValue& value,
                                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    Header header{reader.text(QStringLiteral("name")).toUtf8(),
                  reader.text(QStringLiteral("value")).toUtf8()};
    if (!reader.ok()) return std::nullopt;
    return header;
}

QJsonObject ModelDiscoveryRequest::toJson() const {
    QJsonArray list;
    for (const Header& header : headers) list.append(header.toJson());
    // Fully encoded, to suit the strict parse in fromJson().
    return {{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
            {QStringLiteral("headers"), list},
            {QStringLiteral("transferTimeout"), transferTimeout}};
}

std::optional<ModelDiscoveryRequest> ModelDiscoveryRequest::fromJson(const QJsonValue& value,
                                                                     JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    ModelDiscoveryRequest request;
    request.url = QUrl(reader.text(QStringLiteral("url")), QUrl::StrictMode);
    request.headers = reader.records<Header>(QStringLiteral("headers"));
    const qint64 timeout = reader.integer(QStringLiteral("transferTimeout"));
    // Comes before the checks below, so that a missing or mistyped field keeps its own error and
    // is not reported as a bad URL or time-out.
    if (!reader.ok()) return std::nullopt;
    // Empty text fails here too, since an empty QUrl is not valid.
    if (!request.url.isValid()) {
        if (error)
            *error = JsonDecodeError(JsonDecodeError::Case::wrongType, QStringLiteral("url"),
                                     QStringLiteral("a URL"));
        return std::nullopt;
    }
    // Tested at 64 bits, before the narrowing: 2147483647 passes, 2147483648 is refused.
    if (timeout < 1 || timeout > std::numeric_limits<int>::max()) {
        if (error) {
            *error = JsonDecodeError(JsonDecodeError::Case::wrongType, QStringLiteral("transferTimeout"),
                                     QStringLiteral("a time-out in milliseconds"));
        }
        return std::nullopt;
    }
    request.transferTimeout = int(timeout);
    return request;
}

}  // namespace quenmar
