#include "selection/PasteboardSnapshot.h"

namespace quenmar {

PasteboardSnapshot PasteboardSnapshot::capture(platform::Pasteboard& pasteboard) {
    PasteboardSnapshot snapshot;
    const QList<QStringList> types = pasteboard.itemTypes();
    for (int i = 0; i < types.size(); ++i) {
        QList<QPair<QString, QByteArray>> item;
        for (const QString& type : types[i]) {
            if (const auto bytes = pasteboard.data(i, type)) item.append({type, *bytes});
        }
        snapshot.items.append(item);
    }
    return snapshot;
}

void PasteboardSnapshot::restore(platform::Pasteboard& pasteboard) const {
    pasteboard.clearContents();
    if (items.isEmpty()) return;
    QList<platform::PasteboardItem> written;
    for (const auto& item : items) written.append(platform::PasteboardItem{item, {}, {}});
    pasteboard.writeItems(written);
}

}  // namespace quenmar
