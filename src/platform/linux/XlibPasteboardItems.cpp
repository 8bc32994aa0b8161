/*
 * Translates between the pasteboard's items and what the X11 side handles: target names become
 * pasteboard types, several items become one, and an item becomes the contents that are served.
 * The functions keep no state, so they can be called with or without the pasteboard's lock. A
 * single rule for private contents also lives here, and both writing and handing over go by it.
 */
#include "platform/linux/XlibPasteboardItems.h"

#include <algorithm>

namespace quenmar::platform {
namespace {

// X11 names its own targets in capitals (TARGETS, TIMESTAMP, SAVE_TARGETS, COMPOUND_TEXT, PIXMAP, _NET_...);
// data types are MIME types or dotted names.
bool isProtocolTarget(const QString& name) {
    // One lower-case letter, slash or dot makes a name a data type. An empty name passes the test
    // too, and so is dropped from the types.
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
}

}  // namespace

QByteArray toQByteArray(const x11::Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

x11::Bytes toBytes(const QByteArray& bytes) {
    return x11::Bytes(bytes.begin(), bytes.end());
}

QStringList typesOfTargets(const QStringList& targets) {
    QStringList types;
    for (const QString& target : targets) {
        // These names are in capitals as well, so they must be tested before the protocol targets
        // are dropped. TARGETS, UTF8_STRING, STRING and text/html give the plain-text type and
        // text/html, once the duplicate is removed.
        if (target == QLatin1String("UTF8_STRING") || target == QLatin1String("STRING") ||
            target == QLatin1String("TEXT")) {
            types << pasteboard::StringType;
        } else if (!isProtocolTarget(target)) {
            types << target;
        }
    }
    if (types.contains(kTextPlain) && !types.contains(pasteboard::StringType))
        types << pasteboard::StringType;
    types.removeDuplicates();
    return types;
}

// The list must not be empty. On a duplicate type the earlier bytes win, and a type the first item
// promises is not replaced by data. Promises and callbacks of later items are not carried over.
PasteboardItem mergedItem(const QList<PasteboardItem>& items) {
    PasteboardItem merged = items.first();
    for (qsizetype i = 1; i < items.size(); ++i) {
        for (const auto& entry : items[i].data) {
            const bool known = std::any_of(merged.data.cbegin(), merged.data.cend(),
                                           [&](const auto& e) { return e.first == entry.first; });
            if (!known && !merged.promisedTypes.contains(entry.first)) merged.data << entry;
        }
    }
    return merged;
}

bool isPrivate(const PasteboardItem& item) {
    return !item.promisedTypes.isEmpty() ||
           std::any_of(item.data.cbegin(), item.data.cend(), [](const auto& e) {
               return e.first == pasteboard::ConcealedType || e.first == pasteboard::TransientType;
           });
}

x11::ClipboardContents contentsOf(const PasteboardItem& item) {
    x11::ClipboardContents contents;
    for (const auto& [type, bytes] : item.data)
        contents.data.emplace_back(type.toStdString(), toBytes(bytes));
    for (const QString& type : item.promisedTypes) contents.promised.push_back(type.toStdString());
    return contents;
}

QList<PasteboardItem> itemsOf(const QList<PasteboardItemData>& data) {
    QList<PasteboardItem> items;
    for (const auto& item : data) items.append(PasteboardItem{item, {}, {}});
    return items;
}

}  // namespace quenmar::platform
