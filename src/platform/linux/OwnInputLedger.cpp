#include "platform/linux/OwnInputLedger.h"

namespace quenmar::platform {

std::uint64_t lastForeignEventTime(std::uint64_t lastEventTime, const QList<OwnInputSpan>& spans) {
    std::uint64_t t = lastEventTime;
    // Each step moves strictly back in time, so the walk ends after at most one step per span.
    for (qsizetype steps = 0; steps <= spans.size(); ++steps) {
        bool moved = false;
        for (const OwnInputSpan& span : spans) {
            if (span.from < t && t <= span.to) {
                t = span.from;
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    return t;
}

QList<OwnInputSpan> decodeOwnInputSpans(const QList<std::uint32_t>& words) {
    QList<OwnInputSpan> spans;
    for (qsizetype i = 0; i + 3 < words.size(); i += 4) {
        spans.append({(std::uint64_t(words[i]) << 32) | words[i + 1],
                      (std::uint64_t(words[i + 2]) << 32) | words[i + 3]});
    }
    return spans;
}

QList<std::uint32_t> encodeOwnInputSpan(const OwnInputSpan& span) {
    return {std::uint32_t(span.from >> 32), std::uint32_t(span.from), std::uint32_t(span.to >> 32),
            std::uint32_t(span.to)};
}

}  // namespace quenmar::platform
