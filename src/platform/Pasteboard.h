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
// The marker this desktop's clipboard managers and password managers use for a secret's copy.
inline const QString PasswordManagerHintType = QStringLiteral("x-kde-passwordManagerHint");
// Marks an item the selection library staged in the person's place (the empty item before a copy, a rewrite
// to paste): their own contents are held by the process of ours that staged it
// (Pasteboard::offerHeldContents).
inline const QString StagedType = QStringLiteral("application/x-quenmar-staged");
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

// One change of the clipboard, as seen from the change a question starts from.
//
// Whose a change is, is told by the person's hand and by what we did, never by who owns the clipboard or how
// fast it answers: a person copies with a key or a click in the program that copies. `byThePerson` says that
// a key press or a click of the person's (one no program of ours posted: our own key events are recorded as
// ours, in every process of ours) reached a window of the change's owner after the change the question starts
// from. A change nobody's hand reached is never the person's copy: a clipboard manager's takeover, a program
// answering a copy key of ours (late), a program that owns what it just pasted. Where the desktop cannot show
// the person's hand at all, every change by another program counts as theirs.
struct PasteboardOwnerChange {
    std::int64_t count = 0;  // the change count it made
    // The owner's process, as ownerProcesses() tells one (empty where it cannot be told).
    QList<std::int32_t> processes;
    bool ours = false;  // a write of this pasteboard's own
    bool byThePerson = false;
};

// What another process of ours asks this one for (offerHeldContents): the person's contents it holds in
// their place while something of ours stands on the clipboard.
struct HeldContentsOffer {
    // Makes the answer when asked, with the pasteboard's lock held (it never calls the pasteboard); an empty
    // function withdraws the offer.
    PasteboardDataProvider answer;
    // Told who asked (their processes, as for readers), after the answer went.
    PasteboardReadObserver onAsked = {};
    // The offer stands for the clipboard as it was after this change: once a change by the person's hand
    // came after it, the clipboard is theirs and nothing is held in its place any more.
    std::int64_t since = 0;
};

// What this process leaves behind when it ends while the person's contents are still owed something (see
// keepAfterEnd).
struct ClipboardAfterEnd {
    // The person's contents; empty: the clipboard is left to nobody when they are due (private contents
    // never leave the process).
    QList<PasteboardItemData> person;
    // What stands on the clipboard now (a rewrite a late paste may still take) stays this long; then the
    // person's contents take its place. Zero: they stand there now.
    double servedFor = 0;
    // Then, for this long, a change nobody's hand made whose text is not theirs (a clipboard manager late to
    // take our rewrite or a target's copy over, a program answering our copy key late) is put right.
    double watchedFor = 0;
    // The person's hand counts from this change on: a change it made stays, and nothing more is done.
    std::int64_t since = 0;
    // What is ours: texts (UTF-8) a change nobody's hand made may hold, and the target's process, whose own
    // changes are ours (see ClipboardHold.h); anything else nobody's hand made is left alone.
    QList<QByteArray> ours = {};
    std::int32_t target = 0;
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
    // Each change after `changeCount`, oldest first, as far back as the desktop keeps them (a few dozen),
    // whose owner the person's hand reached after `changeCount` (PasteboardOwnerChange).
    virtual QList<PasteboardOwnerChange> changesSince(std::int64_t changeCount) = 0;
    // Every item with every type and its bytes (data promised by our own items is made now), read within
    // the limits; nothing when the contents could not all be read: their owner did not answer in time,
    // offered more than the limits allow, or changed them meanwhile. Types the owner refuses to give are
    // left out.
    virtual std::optional<QList<PasteboardItemData>> readAll(const PasteboardReadLimits& limits) = 0;
    // This process holds the person's contents in their place: another process of ours that is about to use
    // the clipboard asks it (heldContentsElsewhere) instead of saving what stands there, which a clipboard
    // manager may have copied from us, whatever types it kept. The newest offer stands; one with an empty
    // answer withdraws it. Kept apart from the clipboard, where no clipboard manager looks.
    virtual void offerHeldContents(HeldContentsOffer offer) = 0;
    // The answer of another process of ours that holds the person's contents (its offer, within `limits`);
    // nothing where none does, or it holds nothing now (the person changed the clipboard since); empty bytes
    // where one holds them but does not answer in time.
    virtual std::optional<QByteArray> heldContentsElsewhere(const PasteboardReadLimits& limits) = 0;
    // The text of the primary selection (what is selected now, in whichever program), if its owner gives
    // it within `timeout`; nothing where there is none.
    virtual std::optional<QString> primaryText(double timeout) = 0;
    // This process ends while the person's contents are still owed something: a rewrite of ours a busy
    // program may still paste, or a watch for changes nobody's hand made (ClipboardAfterEnd). What outlives
    // the process carries it out. Where nothing can, a rewrite still served goes, and the person's contents
    // come back now.
    virtual void keepAfterEnd(const ClipboardAfterEnd& after) {
        if (after.servedFor <= 0) return;
        clearContents();
        if (after.person.isEmpty()) return;
        QList<PasteboardItem> written;
        for (const auto& item : after.person) written.append(PasteboardItem{item, {}, {}});
        writeItems(written);
    }
};

}  // namespace quenmar::platform
