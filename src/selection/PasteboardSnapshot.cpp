#include "selection/PasteboardSnapshot.h"

namespace quenmar {

std::optional<PasteboardSnapshot> PasteboardSnapshot::capture(platform::Pasteboard& pasteboard) {
    auto items = pasteboard.readAll(limits);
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
