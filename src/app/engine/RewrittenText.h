#pragma once

// The result of a rewrite run handed to the caller.

#include "app/engine/RewriteResponsePayload.h"

#include <QString>
#include <QStringList>

namespace quenmar {

struct RewrittenText {
    QString text;  // the reply's replacementText, unchanged (not trimmed)
    QStringList placeholders;

    bool operator==(const RewrittenText&) const = default;

    static RewrittenText from(const RewriteResponsePayload& reply) {
        return RewrittenText{reply.replacementText, reply.placeholders.value_or(QStringList{})};
    }
};

}  // namespace quenmar
