#pragma once

// What an XlibPasteboard holds (XlibPasteboard.h), shared with whatever still runs when the pasteboard goes:
// its X connection and window, the server of our contents on the CLIPBOARD, the change count with whose
// each change was (ClipboardOwnerHistory), the hold's selection (XlibHoldSelection), the reader of other
// owners' contents (ForeignSelectionReader), what the hand-over at the end needs (XlibPasteboardHandOver),
// and the thread that watches the connection. Used with `mutex` held.

#include "platform/Pasteboard.h"
#include "platform/linux/XlibPasteboard.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include "platform/linux/ClipboardContents.h"
#include "platform/linux/ClipboardOwnerHistory.h"
#include "platform/linux/ForeignSelectionReader.h"
#include "platform/linux/PersonsHand.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11SelectionServer.h"
#include "platform/linux/XlibHoldSelection.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quenmar::platform {

struct XlibPasteboard::State {
    std::recursive_mutex mutex;
    bool opened = false;
    Display* display = nullptr;
    Window window = None;
    Atom clipboard = None, stamp = None, manager = None, saveTargets = None;
    bool xfixes = false;
    int xfixesEventBase = 0;
    bool xres = false;
    Atom wmPid = None;
    std::unique_ptr<x11::SelectionServer> server;
    // The selection where this process holds the person's contents for another process of ours.
    std::unique_ptr<XlibHoldSelection> hold;

    std::int64_t count = 0;
    Window lastOwner = None;  // without XFixes: owner changes are seen by polling
    // The person's hand, and the last changes with the programs its presses reached.
    x11::PersonsHand hand;
    ClipboardOwnerHistory history;

    // Other owners' contents are read by a reader of their own, made on first use.
    std::unique_ptr<ForeignSelectionReader> reader;
    bool readerOpened = false;
    std::atomic<Window> readerWindow = None;

    // The clipboard manager's answer the hand-over waits for, and the time stamp a take waits for.
    std::optional<XSelectionEvent> managerAnswer;
    std::optional<Time> stampTime;

    // What we last put on the clipboard, for the hand-over when this process ends.
    bool lastWritePrivate = false;
    x11::ClipboardContents lastWrite;
    bool handedOver = false;
    // What this process's end leaves to outlive it (keepAfterEnd), and when it was left on the monotonic
    // clock. Any write of ours drops it.
    std::optional<ClipboardAfterEnd> afterEnd;
    double afterEndAt = 0;

    std::thread watcher;
    int wake = -1;  // an eventfd that ends the watcher
    std::atomic<bool> stopping = false;
    std::weak_ptr<State> self;

    ~State();

    bool open();

    // The process of the client that made `requestor` (a reader's window, or an owner's), with its numbers in
    // nested process namespaces: the X server knows it for a local client (X-Resource 1.2), by the number
    // /proc here gives it; otherwise the window may name it (_NET_WM_PID, as toolkits set it on their
    // windows), by the number it knows itself by. Empty when neither tells.
    QList<std::int32_t> processesOfWindow(Window requestor);

    // A thread of the pasteboard's own answers other programs' requests (and reads the server's other events)
    // whatever the threads that use the pasteboard are doing: a program pasting what we staged waits for our
    // answer, and answers nothing else meanwhile (our accessibility questions included) until it gives up.
    void watchConnection();
    void watch();
    void stopWatching();

    // The clipboard changed hands: counted, with whose the change was.
    void changed(Window owner, bool ours);
    void dispatch(XEvent& event);
    // Handles everything the server has sent so far.
    void drain();
    // Makes sure every event the server sent before now has been handled.
    void sync();

    // Handles events until `done` or the timeout.
    template <class Done>
    bool waitFor(Done done, double timeout) {
        const double deadline = x11::monotonicSeconds() + timeout;
        while (true) {
            drain();
            if (done()) return true;
            const double remaining = deadline - x11::monotonicSeconds();
            if (remaining <= 0) return false;
            awaitConnection(display, remaining);
        }
    }

    std::optional<Time> serverTime();

    // The reader of other owners' contents; nothing without a display.
    ForeignSelectionReader* foreignReader();

    // Our own contents, every type with its data (promised data made now); nothing when larger than `bytes`.
    std::optional<PasteboardItemData> ownContents(qsizetype bytes);
    std::optional<QByteArray> ownData(const QString& type);
    // Our own data of a type, plain text also from "text/plain".
    std::optional<QByteArray> ownText(const QString& type);

    bool take(x11::ClipboardContents contents, x11::SelectionServer::Provider provider,
              x11::SelectionServer::ReadObserver observer = {});
    // Writes `item`, eager data only, as a write of the pasteboard does.
    bool write(const PasteboardItem& item, x11::SelectionServer::Provider provider = {},
               x11::SelectionServer::ReadObserver observer = {});
};

}  // namespace quenmar::platform
