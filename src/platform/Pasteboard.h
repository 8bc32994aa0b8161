#pragma once

// The system clipboard as a list of items, each offering its data in several types, with a change count
// that grows whenever anyone writes to it.
//
// Reading contents another program owns (itemTypes, data, string, readAll, primaryText) waits on that
// program, which may take seconds; on the main thread the event loop keeps turning meanwhile, so a caller
// holds no lock across such a read that an event handler may take, and expects handlers to run (another
// read among them, which waits its turn).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace quenmar::platform {

namespace pasteboard {
// Plain text, UTF-8.
inline const QString StringType = QStringLiteral("text/plain;charset=utf-8");
// Markers that ask clipboard managers not to show (concealed) or keep (transient) an item.
inline const QString ConcealedType = QStringLiteral("org.nspasteboard.ConcealedType");
inline const QString TransientType = QStringLiteral("org.nspasteboard.TransientType");
// Marks an item the selection library staged in the person's place (the empty item before a copy, a rewrite
// to paste): their own contents are held by the process that staged it.
inline const QString StagedType = QStringLiteral("application/x-quenmar-staged");
// The person's contents a staged item stands in for. Never listed among the item's types, so that only a
// process of ours asks for it: a later operation that takes the clipboard over takes them over too.
inline const QString HeldContentsType = QStringLiteral("application/x-quenmar-held-contents");
}  // namespace pasteboard

// Supplies the bytes of a promised type when a reader first asks for them. Called on any thread, with the
// pasteboard's lock held: it never calls the pasteboard, and never waits on another thread.
using PasteboardDataProvider = std::function<QByteArray(const QString& type)>;

// Told of every other program's read of a promised type, after it was answered: the type and the reading
// program's process, where the desktop can tell it. A sandboxed program has a number in each process
// namespace it runs in, and knows itself (and names its windows) by the innermost: the list holds every one,
// outermost first; it is empty when the desktop could not tell who read. Reads of our own (a snapshot of our
// contents) are not told. Called on any thread.
using PasteboardReadObserver =
    std::function<void(const QString& type, const QList<std::int32_t>& readerProcesses)>;

// An item to write: data set now, and types whose data is produced on demand by `provider`.
struct PasteboardItem {
    QList<QPair<QString, QByteArray>> data;
    QStringList promisedTypes;
    PasteboardDataProvider provider;
    PasteboardReadObserver onRead = {};
    // Types made by `provider` that the item does not list: only a reader that asks for one by name gets it.
    QStringList unlistedTypes = {};
};

// What one item offers: each type with its bytes, in the item's order.
using PasteboardItemData = QList<QPair<QString, QByteArray>>;

// Bounds on reading everything the pasteboard holds at once. Its owner may be another application that
// answers slowly, or offers endless types or huge data.
struct PasteboardReadLimits {
    double timeout = 0;   // seconds for the whole read
    qint64 maxBytes = 0;  // all types of all items together
    // Seconds the owner may take over each of its answers (the first, each piece of a large transfer): an
    // owner that answers at all may stream its data for the whole timeout, a silent one is given up soon.
    double answerTimeout = 1.0;
};

// One change of the pasteboard's owner: the process, as ownerProcesses() tells one (empty where it cannot be
// told), and when the change was seen, in seconds on a monotonic clock of the pasteboard's own (only the
// times of one pasteboard compare).
struct PasteboardOwnerChange {
    QList<std::int32_t> processes;
    double seenAt = 0;
};

class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    virtual std::int64_t changeCount() = 0;
    // Empties the pasteboard and takes ownership of it; grows the change count.
    virtual std::int64_t clearContents() = 0;
    // The types each current item offers, item by item.
    virtual QList<QStringList> itemTypes() = 0;
    // The bytes of one type of one item; nothing when unavailable.
    virtual std::optional<QByteArray> data(int item, const QString& type) = 0;
    // Writes the items after a clearContents(); false when the pasteboard refused them.
    virtual bool writeItems(const QList<PasteboardItem>& items) = 0;
    // The plain text of the first item that has some.
    virtual std::optional<QString> string() = 0;
    // The process that put the current contents there, by each number it has in nested process namespaces
    // (outermost first, as for readers); this process's own number for contents we wrote. Empty when nobody
    // owns them or the desktop cannot tell who does.
    virtual QList<std::int32_t> ownerProcesses() = 0;
    // The owner of each change after `changeCount`, oldest first, with when it was seen, as far back as the
    // desktop keeps them (a few changes): a clipboard manager takes a new copy over at once, and only this
    // tells whose copy it took.
    virtual QList<PasteboardOwnerChange> ownerProcessesSince(std::int64_t changeCount) = 0;
    // Every item with every type and its bytes (data promised by our own items is made now), read within
    // the limits; nothing when the contents could not all be read: their owner did not answer in time,
    // offered more than the limits allow, or changed them meanwhile. Types the owner refuses to give are
    // left out.
    virtual std::optional<QList<PasteboardItemData>> readAll(const PasteboardReadLimits& limits) = 0;
    // The bytes of a type another program's contents do not list (PasteboardItem::unlistedTypes), read within
    // `limits`; nothing where the owner does not give it in time, or the contents are our own.
    virtual std::optional<QByteArray> unlistedData(const QString& type,
                                                   const PasteboardReadLimits& limits) = 0;
    // The text of the primary selection (what is selected now, in whichever program), if its owner gives
    // it within `timeout`; nothing where there is none.
    virtual std::optional<QString> primaryText(double timeout) = 0;
    // This process ends while something it staged may still be pasted by a program that is late to handle
    // the paste keys: what stands on the clipboard now stays there `seconds` more, then `later` takes its
    // place unless someone else copied meanwhile. Where the contents cannot outlive the process that way,
    // `later` goes back now.
    virtual void putBackLater(const QList<PasteboardItemData>& later, double seconds) {
        (void)seconds;
        clearContents();
        if (later.isEmpty()) return;
        QList<PasteboardItem> written;
        for (const auto& item : later) written.append(PasteboardItem{item, {}, {}});
        writeItems(written);
    }
};

}  // namespace quenmar::platform
