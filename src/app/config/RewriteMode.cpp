#include "app/config/RewriteMode.h"

namespace quenmar {

QString rawValue(RewriteMode mode) {
    switch (mode) {
        case RewriteMode::grammar:
            return QStringLiteral("grammar");
        case RewriteMode::professional:
            return QStringLiteral("professional");
        case RewriteMode::friendly:
            return QStringLiteral("friendly");
        case RewriteMode::concise:
            return QStringLiteral("concise");
        case RewriteMode::technical:
            return QStringLiteral("technical");
        case RewriteMode::sanitize:
            return QStringLiteral("sanitize");
        case RewriteMode::summarize:
            return QStringLiteral("summarize");
        case RewriteMode::keyPoints:
            return QStringLiteral("key-points");
    }
    return {};
}

std::optional<RewriteMode> rewriteModeFromRawValue(const QString& raw) {
    for (RewriteMode mode : kAllRewriteModes) {
        if (rawValue(mode) == raw) return mode;
    }
    return std::nullopt;
}

QString title(RewriteMode mode) {
    switch (mode) {
        case RewriteMode::grammar:
            return QStringLiteral("Fix grammar");
        case RewriteMode::professional:
            return QStringLiteral("Professional");
        case RewriteMode::friendly:
            return QStringLiteral("Friendly");
        case RewriteMode::concise:
            return QStringLiteral("Concise");
        case RewriteMode::technical:
            return QStringLiteral("Clear technical");
        case RewriteMode::sanitize:
            return QStringLiteral("Sanitize");
        case RewriteMode::summarize:
            return QStringLiteral("Summarize");
        case RewriteMode::keyPoints:
            return QStringLiteral("Key points");
    }
    return {};
}

}  // namespace quenmar
