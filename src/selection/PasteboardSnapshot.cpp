#include "selection/PasteboardSnapshot.h"

#include <algorithm>

namespace quenmar {

std::optional<PasteboardSnapshot> PasteboardSnapshot::capture(platform::Pasteboard& pasteboard,
                                                              double answerTimeout) {
    auto items =
        pasteboard.readAll({limits.timeout, limits.maxBytes, std::min(answerTimeout, limits.answerTimeout)});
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
