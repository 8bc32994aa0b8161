/*
 * Holds the X connection behind a pasteboard and the routines that keep its view of the clipboard
 * current. Events are taken off the queue by drain() and sorted by dispatch(), which feeds the
 * change history, the selection servers and the answers that waiting code looks for. sync() adds a
 * round trip to the server first, so the count is up to date when it returns. A watcher thread
 * runs drain() under the mutex between calls, so the other routines expect their caller to hold
 * that mutex.
 */
#include "platform/linux/XlibPasteboardState.h"

#include "platform/HoldSelectionProtocol.h"
#include "platform/linux/ProcessNamespaces.h"
#include "platform/linux/XlibPasteboardItems.h"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xfixes.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <iterator>
#include <string>

namespace quenmar::platform {

XlibPasteboard::State::~State() {
    // The watcher uses the display and the servers, so it has to end before they go. The helpers
    // are then released while the connection is still open, and errors are tolerated until after
    // the close, which still talks to the server.
    stopWatching();
    reader.reset();
    hold.reset();
    server.reset();
    if (display) {
        XDestroyWindow(display, window);
        XCloseDisplay(display);
        x11::stopToleratingErrors(display);
    }
}

bool XlibPasteboard::State::open() {
    // Opening is tried once: a failed attempt leaves opened set and display null, and later calls
    // return false without trying again.
    if (opened) return display != nullptr;
    opened = true;
    display = XOpenDisplay(nullptr);
    if (!display) return false;
    x11::tolerateErrors(display);
    const char* names[] = {"CLIPBOARD", "_QUENMAR_CLIPBOARD_TIME", "CLIPBOARD_MANAGER", "SAVE_TARGETS",
                           hold_selection::kSelection};
    Atom atoms[std::size(names)];
    // The atoms come back in the order of the names, so atoms[4] is the hold's selection. False
    // creates names that the server does not know yet.
    XInternAtoms(display, const_cast<char**>(names), int(std::size(names)), False, atoms);
    clipboard = atoms[0];
    stamp = atoms[1];
    manager = atoms[2];
    saveTargets = atoms[3];
    XSetWindowAttributes attributes{};
    // serverTime() depends on this mask: without it the window gets no PropertyNotify for its own
    // property.
    attributes.event_mask = PropertyChangeMask;
    window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                           CopyFromParent, CWEventMask, &attributes);
    int errorBase = 0;
    if (XFixesQueryExtension(display, &xfixesEventBase, &errorBase)) {
        int major = 5, minor = 0;
        xfixes = XFixesQueryVersion(display, &major, &minor) != 0;
    }
    int resEvents = 0, resErrors = 0, resMajor = 0, resMinor = 0;
    xres = XResQueryExtension(display, &resEvents, &resErrors) &&
           XResQueryVersion(display, &resMajor, &resMinor) &&
           (resMajor > 1 || (resMajor == 1 && resMinor >= 2));
    wmPid = XInternAtom(display, "_NET_WM_PID", False);
    if (xfixes) {
        XFixesSelectSelectionInput(display, window, clipboard,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    }
    // Whoever owns the clipboard at this point is the starting state, so sync() does not count it
    // as a change.
    lastOwner = XGetSelectionOwner(display, clipboard);
    server = std::make_unique<x11::SelectionServer>(display, window, clipboard);
    hold = std::make_unique<XlibHoldSelection>(display, window, atoms[4]);
    const bool handSeen = hand.listen(display);
    // Telling whose hand made a change takes both the input events and the owner notifications.
    history.handTold = handSeen && xfixes;
    return true;
}

QList<std::int32_t> XlibPasteboard::State::processesOfWindow(Window requestor) {
    // The server's own knowledge of the client comes first; the property, which a client sets
    // about itself, is read when that gives nothing. An empty list means that neither told.
    if (xres) {
        if (const auto pid = clientProcessOfWindow(display, requestor)) return processIdsInNamespaces(*pid);
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    QList<std::int32_t> pids;
    if (XGetWindowProperty(display, requestor, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data && format == 32 && items == 1) {
        // Xlib returns 32-bit properties as an array of long, which is 8 bytes wide on 64-bit
        // systems, so the value is read as one. Zero and values above 0x7fffffff cannot be a
        // process id and are left out.
        const unsigned long value = *reinterpret_cast<unsigned long*>(data);
        if (value > 0 && value <= 0x7fffffff) pids.append(std::int32_t(value));
    }
    if (data) XFree(data);
    return pids;
}

void XlibPasteboard::State::watchConnection() {
    // drain() calls this each time, so a running watcher must be a quick return. If the eventfd
    // cannot be made, the next drain tries again.
    if (watcher.joinable() || !display) return;
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return;
    watcher = std::thread([this] { watch(); });
}

void XlibPasteboard::State::watch() {
    x11::watchConnection(display, wake, stopping, [this] {
        std::lock_guard lock(mutex);
        drain();
    });
}

void XlibPasteboard::State::stopWatching() {
    // Must not be called with the mutex held: the watcher's callback locks it, and the join would
    // then wait forever. The flag is set before the wake-up, so the thread finds it when it looks.
    if (!watcher.joinable()) return;
    stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);  // a counter: never full here
    watcher.join();
    ::close(wake);
}

void XlibPasteboard::State::changed(Window owner, bool ours) {
    ++count;
    // The client is looked up now, while the owner's window is likely to exist still; for our own
    // changes and for an empty clipboard there is none to find.
    const x11::XClient client = ours || owner == None ? x11::XClient{} : x11::clientOfWindow(display, owner);
    history.changed(count, owner, ours, client);
}

void XlibPasteboard::State::dispatch(XEvent& event) {
    if (const auto reached = hand.press(event)) {
        history.press(*reached);
        return;
    }
    if (xfixes && event.type == xfixesEventBase + XFixesSelectionNotify) {
        const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        // Our own changes were counted when we made them.
        if (notify.selection == clipboard && notify.owner != window) changed(notify.owner, false);
        return;
    }
    if (server->handle(event)) {
        // Without XFixes this event is how losing the clipboard is noticed at once. It does not
        // name the new owner, hence None.
        if (event.type == SelectionClear && !xfixes) changed(None, false);
        return;
    }
    if (hold->handle(event)) return;
    if (event.type == SelectionNotify && event.xselection.requestor == window) {
        // Kept for saveToManager(), which waits for this value; answers to other conversions are
        // dropped.
        if (event.xselection.selection == manager && event.xselection.target == saveTargets)
            managerAnswer = event.xselection;
        return;
    }
    if (event.type == PropertyNotify && event.xproperty.window == window && event.xproperty.atom == stamp)
        stampTime = event.xproperty.time;
}

void XlibPasteboard::State::drain() {
    if (!display) return;
    watchConnection();
    // Flushing the chunks of a transfer under way also reads what the server sent meanwhile (a reader's
    // request for the next chunk, say) into the library's queue, where the watcher on the connection
    // never sees it: handle that too before returning, or the transfer stalls until the next event.
    do {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            dispatch(event);
        }
        server->transferring();
    } while (XEventsQueued(display, QueuedAlready) > 0);
}

void XlibPasteboard::State::sync() {
    if (!display) return;
    XSync(display, False);
    // Without XFixes no event tells of changes between other owners, so the owner is compared with
    // the last one seen. Two copies from the same window look like no change here.
    if (!xfixes) {
        const Window owner = XGetSelectionOwner(display, clipboard);
        if (owner != lastOwner && owner != window) changed(owner, false);
        lastOwner = owner;
    }
    // Last: a round trip reads the events that came before its reply into the library's queue.
    drain();
}

std::optional<Time> XlibPasteboard::State::serverTime() {
    // An old stamp must go first, or the wait would end at once with a time from an earlier call.
    // Appending zero bytes leaves the property as it is but still brings a PropertyNotify that
    // carries the server's time. The result is empty if that does not arrive within
    // kAnswerTimeout.
    stampTime.reset();
    XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    waitFor([&] { return stampTime.has_value(); }, kAnswerTimeout);
    return stampTime;
}

ForeignSelectionReader* XlibPasteboard::State::foreignReader() {
    // A reader that could not be opened stays null and is not tried again, so callers have to
    // check for null.
    if (!readerOpened) {
        readerOpened = true;
        reader = ForeignSelectionReader::open();
        if (reader) readerWindow = reader->window();
    }
    return reader.get();
}

std::optional<PasteboardItemData> XlibPasteboard::State::ownContents(qsizetype bytes) {
    PasteboardItemData item;
    QStringList targetList;
    for (const std::string& t : server->targetNames()) targetList << QString::fromStdString(t);
    for (const QString& type : typesOfTargets(targetList)) {
        const auto data = ownText(type);
        if (!data) continue;
        // The budget covers all types together: with 100 bytes, a type of 60 leaves 40, and a next
        // one of 50 brings it to -10, which gives up the whole read. Types without data are
        // skipped and cost nothing.
        bytes -= data->size();
        if (bytes < 0) return std::nullopt;
        item.append({type, *data});
    }
    return item;
}

std::optional<QByteArray> XlibPasteboard::State::ownData(const QString& type) {
    // The plain-text type is what a reader of UTF8_STRING gets.
    const std::string target =
        type == pasteboard::StringType ? std::string("UTF8_STRING") : type.toStdString();
    auto bytes = server->dataOfTarget(target);
    if (!bytes) return std::nullopt;
    return toQByteArray(*bytes);
}

std::optional<QByteArray> XlibPasteboard::State::ownText(const QString& type) {
    auto result = ownData(type);
    // typesOfTargets() reports the plain-text type for contents that have just text/plain; this
    // fallback finds the bytes for it.
    if (!result && type == pasteboard::StringType) result = ownData(kTextPlain);
    return result;
}

bool XlibPasteboard::State::take(x11::ClipboardContents contents, x11::SelectionServer::Provider provider,
                                 x11::SelectionServer::ReadObserver observer) {
    // Changes by others are counted before ours, so the history keeps their order. Ours is then
    // counted even when no timestamp came and the clipboard was not taken: the count moves on a
    // failed write too.
    sync();
    const auto time = serverTime();
    changed(window, true);
    if (!time) return false;
    const bool owned = server->own(*time, std::move(contents), std::move(provider), std::move(observer));
    lastOwner = window;
    drain();
    return owned;
}

bool XlibPasteboard::State::write(const PasteboardItem& item, x11::SelectionServer::Provider provider,
                                  x11::SelectionServer::ReadObserver observer) {
    // A new write ends what an earlier keepAfterEnd left to do.
    afterEnd.reset();
    x11::ClipboardContents contents = contentsOf(item);
    lastWritePrivate = isPrivate(item);
    lastWrite = {};
    // The hand-over gives out lastWrite, so private contents leave it empty. The data is copied
    // before contents is moved into take().
    if (!lastWritePrivate) lastWrite.data = contents.data;
    return take(std::move(contents), std::move(provider), std::move(observer));
}

}  // namespace quenmar::platform
