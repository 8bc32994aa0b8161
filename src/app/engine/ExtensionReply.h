#pragma once

// An extension's reply read as a record: every command that answers with JSON decodes it here, so an
// undecodable reply fails the same way whichever extension gave it.

#include "app/engine/ExtensionRunError.h"
#include "common/RecordJson.h"
#include "common/Result.h"

#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

// The failure for a reply that does not decode: the reply itself, or a fixed sentence when it is empty.
ExtensionRunError undecodableReply(const QString& reply);

// Decodes a reply as the record T (T::fromJson); an undecodable reply gives undecodableReply.
template <class T>
Result<T, ExtensionRunError> decodeReply(const QString& reply) {
    std::optional<T> record = decodeJsonDocument<T>(reply.toUtf8());
    if (!record) return undecodableReply(reply);
    return std::move(*record);
}

// A run's completion that decodes the reply as Reply and hands `pick(reply)` on, or the failure.
template <class Reply, class T, class Pick>
std::function<void(Result<QString, ExtensionRunError>)> decodingReply(
    std::function<void(Result<T, ExtensionRunError>)> completion, Pick pick) {
    return [completion = std::move(completion),
            pick = std::move(pick)](Result<QString, ExtensionRunError> output) {
        if (!output) {
            completion(output.error());
            return;
        }
        Result<Reply, ExtensionRunError> reply = decodeReply<Reply>(output.value());
        if (!reply) {
            completion(reply.error());
            return;
        }
        completion(pick(std::move(reply.value())));
    };
}

}  // namespace quenmar
