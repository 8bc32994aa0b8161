#pragma once

// The user's pasteboard contents, saved before the library borrows the pasteboard and put back afterwards.

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace quenmar {

struct PasteboardSnapshot {
    // One entry per item: every (type, bytes) the item could give, in the item's type order.
    QList<QList<QPair<QString, QByteArray>>> items;

    static PasteboardSnapshot capture(platform::Pasteboard& pasteboard);
    // Empties the pasteboard and writes the saved items back in their order (an empty snapshot leaves it
    // empty).
    void restore(platform::Pasteboard& pasteboard) const;

    friend bool operator==(const PasteboardSnapshot&, const PasteboardSnapshot&) = default;
};

}  // namespace quenmar
