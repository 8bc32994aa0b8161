#pragma once

// The user's pasteboard contents, saved before the library borrows the pasteboard and put back afterwards.

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace quenmar {

struct PasteboardSnapshot {
    // How long saving the contents may take and how much of them can be kept. Another application owns
    // them, and a slow, silent or huge owner must not hold the library up or fill memory.
    static constexpr platform::PasteboardReadLimits limits{3.0, 64 * 1024 * 1024};

    // One entry per item: every (type, bytes) the item could give, in the item's type order.
    QList<platform::PasteboardItemData> items;

    // How many times contents that changed while they were read are read again (a clipboard manager
    // taking a new copy over as it is read changes its owner once).
    static constexpr int kMostReads = 3;

    // Nothing when the contents could not all be saved within `limits`, or their owner did not answer
    // within `answerTimeout`: putting back less than was there would lose the rest. Contents that change
    // while they are read are read again, within the same time.
    static std::optional<PasteboardSnapshot> capture(platform::Pasteboard& pasteboard,
                                                     double answerTimeout = limits.answerTimeout);
    // Empties the pasteboard and writes the saved items back in their order (an empty snapshot leaves it
    // empty).
    void restore(platform::Pasteboard& pasteboard) const;

    friend bool operator==(const PasteboardSnapshot&, const PasteboardSnapshot&) = default;
};

}  // namespace quenmar
