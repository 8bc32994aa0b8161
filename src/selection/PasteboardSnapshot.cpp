#include "selection/PasteboardSnapshot.h"

#include <algorithm>
#include <chrono>

namespace quenmar {

std::optional<PasteboardSnapshot> PasteboardSnapshot::capture(platform::Pasteboard& pasteboard,
                                                              double answerTimeout) {
    // Contents that change while they are read were not read whole. Most often their new owner is a
    // clipboard manager taking the copy over, the contents unchanged: they are read again from it, within
    // what is left of the read's time. Contents that change under every read are not saved.
    using Seconds = std::chrono::duration<double>;
    const auto started = std::chrono::steady_clock::now();
    for (int read = 0; read < kMostReads; ++read) {
        const double left = limits.timeout - Seconds(std::chrono::steady_clock::now() - started).count();
        if (left <= 0) break;
        const std::int64_t before = pasteboard.changeCount();
        auto items = pasteboard.readAll(
            {left, limits.maxBytes, std::min({answerTimeout, limits.answerTimeout, left})});
        if (items) return PasteboardSnapshot{std::move(*items)};
        if (pasteboard.changeCount() == before) break;
    }
    return std::nullopt;
}

void PasteboardSnapshot::restore(platform::Pasteboard& pasteboard) const {
    pasteboard.clearContents();
    if (items.isEmpty()) return;
    QList<platform::PasteboardItem> written;
    for (const auto& item : items) written.append(platform::PasteboardItem{item, {}, {}});
    pasteboard.writeItems(written);
}

}  // namespace quenmar
