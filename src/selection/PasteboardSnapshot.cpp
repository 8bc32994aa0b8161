#include "selection/PasteboardSnapshot.h"

#include <algorithm>

namespace quenmar {

std::optional<PasteboardSnapshot> PasteboardSnapshot::capture(platform::Pasteboard& pasteboard,
                                                              double timeout) {
    auto items = pasteboard.readAll({std::min(timeout, limits.timeout), limits.maxBytes});
    if (!items) return std::nullopt;
    return PasteboardSnapshot{std::move(*items)};
}

void PasteboardSnapshot::restore(platform::Pasteboard& pasteboard) const {
    pasteboard.clearContents();
    if (items.isEmpty()) return;
    QList<platform::PasteboardItem> written;
    for (const auto& item : items) written.append(platform::PasteboardItem{item, {}, {}});
    pasteboard.writeItems(written);
}

}  // namespace quenmar
