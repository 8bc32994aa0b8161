#include "app/engine/ExtensionReply.h"

namespace quenmar {

ExtensionRunError undecodableReply(const QString& reply) {
    return ExtensionFailure::failed(reply.isEmpty() ? QStringLiteral("The extension returned nothing.")
                                                    : reply);
}

}  // namespace quenmar
