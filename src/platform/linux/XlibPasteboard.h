#pragma once

// The X11 clipboard (the CLIPBOARD selection) over Xlib, on a connection of its own: works in a program
// with nothing but a QCoreApplication. X11 has one item per clipboard, offered in several targets; it is
// reported as a single item whose types are the MIME targets, with the X string targets (UTF8_STRING,
// STRING, TEXT) standing for the plain-text type.
//
// The change count grows on every change of owner, ours or anyone's (XFixes selection notifications), and
// on each of our own writes; every call first reads what the X server has sent, so it is current without
// the event loop having run. Requests of other applications for contents we own are answered by a thread of
// the pasteboard's own, which watches the connection, and whenever the pasteboard is called: never waiting
// on the application's thread, which may itself be waiting on the program that asks. Another owner's data is
// read on a connection and a thread of their own, one read at a time: a caller on the application object's
// thread keeps processing its events until the read ended (an owner may take seconds), any other caller
// waits. Such a read waits at most a second for each answer (an owner that let one pass is not asked again
// until the clipboard changes) and ten seconds for one type; only the owner's first 1,024 targets are looked
// at, and names the X server does not know are left out. Promised data is produced by the item's provider
// when a reader asks, on whichever of those threads answers.
//
// The same connection watches the person's hand (PersonsHand.h): every change is told with whether a key
// press or a click of theirs reached the program that made it (changesSince).
//
// When the program ends while its (not private) contents are on the clipboard, they are handed to a
// clipboard manager where one runs, else to the keeper program (see ClipboardKeeper.h). Where the end left
// something owed (keepAfterEnd: the person's contents to come back later, a watch), it goes to the keeper,
// never to a manager, with what stands there, private or not; where a clipboard manager has taken what we
// staged over by then, the keeper leaves that copy where it is and puts the person's contents in its place
// when due, unless the person copied by then.

#include "platform/Pasteboard.h"

#include <memory>

namespace quenmar::platform {

class XlibPasteboard final : public Pasteboard {
public:
    XlibPasteboard();
    ~XlibPasteboard() override;
    XlibPasteboard(const XlibPasteboard&) = delete;
    XlibPasteboard& operator=(const XlibPasteboard&) = delete;

    std::int64_t changeCount() override;
    std::int64_t clearContents() override;
    QList<QStringList> itemTypes() override;
    std::optional<QByteArray> data(int item, const QString& type) override;
    bool writeItems(const QList<PasteboardItem>& items) override;
    std::optional<QString> string() override;
    // By the X-Resource client of the owner's window, else the window's _NET_WM_PID.
    QList<std::int32_t> ownerProcesses() override;
    // From the owners' windows the last changes were told with (XFixes), and the programs the person's key
    // presses and clicks reached (XInput 2, PersonsHand.h); without XFixes, one change whose owner is not
    // known, when the count moved.
    QList<PasteboardOwnerChange> changesSince(std::int64_t changeCount) override;
    // One deadline and one byte budget for the whole read; an owner offering more than 1,024 targets
    // cannot be read whole.
    std::optional<QList<PasteboardItemData>> readAll(const PasteboardReadLimits& limits) override;
    // On a selection of our own ("_QUENMAR_CLIPBOARD_HOLD"), which clipboard managers leave alone; the X
    // server gives it up for us when this process ends.
    void offerHeldContents(HeldContentsOffer offer) override;
    std::optional<QByteArray> heldContentsElsewhere(const PasteboardReadLimits& limits) override;
    std::optional<QString> primaryText(double timeout) override;
    // Left for the hand-over (below), which gives it to the keeper program: it serves what stands there now
    // (or leaves a clipboard manager's copy of it) until it is due, then the person's contents unless their
    // hand made a change meanwhile, and watches the rest of the while. Any write before the hand-over drops
    // it; where the keeper cannot be started, the person's contents go back at the hand-over.
    void keepAfterEnd(const ClipboardAfterEnd& after) override;

    // Hands contents we own over so that they outlive this process (see above). Runs by itself when the
    // application object or this pasteboard is destroyed; only the first call does anything.
    void handOver();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace quenmar::platform
