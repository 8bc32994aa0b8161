/*
 * Decides from recorded time spans whether a key event was ours, and converts those spans to and
 * from 32-bit property words. The functions keep no state: a caller decodes the words first, then
 * asks about a time.
 */
#include "platform/linux/OwnInputLedger.h"

#include <algorithm>

namespace quenmar::platform {

// With closed spans 100 to 120 and 120 to 150, a last event at 140 steps back to 120, then to 100,
// which is returned.
std::uint64_t lastForeignEventTime(std::uint64_t lastEventTime, const std::vector<OwnInputSpan>& spans) {
    std::uint64_t t = lastEventTime;
    // Each step moves strictly back in time, so the walk ends after at most one step per span.
    for (std::size_t steps = 0; steps <= spans.size(); ++steps) {
        bool moved = false;
        for (const OwnInputSpan& span : spans) {
            if (!span.open() && span.from < t && t <= span.to) {
                t = span.from;
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    return t;
}

bool postedByUs(std::uint64_t time, const std::vector<OwnInputSpan>& spans) {
    const auto closedHolds = [&](const OwnInputSpan& s) {
        return !s.open() && s.from < time && time <= s.to;
    };
    if (std::any_of(spans.cbegin(), spans.cend(), closedHolds)) return true;
    return std::any_of(spans.cbegin(), spans.cend(), [&](const OwnInputSpan& s) {
        if (!s.open() || time <= s.from || time > s.from + kOpenSpanMs) return false;
        // A closed entry overrides an open one with the same start: opened at 5000 and closed at
        // 5040, an event at 5500 is foreign.
        return std::none_of(spans.cbegin(), spans.cend(),
                            [&](const OwnInputSpan& c) { return !c.open() && c.from == s.from; });
    });
}

std::vector<OwnInputSpan> decodeOwnInputSpans(const std::vector<std::uint32_t>& words) {
    std::vector<OwnInputSpan> spans;
    // A trailing group of fewer than four words is dropped.
    for (std::size_t i = 0; i + 3 < words.size(); i += 4) {
        spans.push_back({(std::uint64_t(words[i]) << 32) | words[i + 1],
                         (std::uint64_t(words[i + 2]) << 32) | words[i + 3]});
    }
    return spans;
}

std::vector<std::uint32_t> encodeOwnInputSpan(const OwnInputSpan& span) {
    return {std::uint32_t(span.from >> 32), std::uint32_t(span.from), std::uint32_t(span.to >> 32),
            std::uint32_t(span.to)};
}

}  // namespace quenmar::platform
