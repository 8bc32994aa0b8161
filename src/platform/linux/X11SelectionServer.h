#pragma once

// The owner's side of an X11 selection: answers other clients' requests for the contents we put on it
// (TARGETS, TIMESTAMP, MULTIPLE, each offered type, the incremental protocol for answers larger than one
// request may carry) and notices when someone else takes it. One piece of code for every owner we run: the
// pasteboard of a running program and the keeper program that holds contents after that program exits.
// Plain Xlib without Qt; the caller owns the connection, reads its events and hands them in.

#include "platform/linux/ClipboardContents.h"

#include <X11/Xlib.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quenmar::platform::x11 {

class SelectionServer {
public:
    // Produces the data of a promised type when it is first asked for.
    using Provider = std::function<Bytes(const std::string& type)>;
    // Told of every answered request for the contents' data (not the protocol's own targets): who asked,
    // and for which of the contents' types.
    using ReadObserver = std::function<void(Window requestor, const std::string& type)>;

    // `window` is ours: it owns the selection and receives its events (with PropertyChangeMask selected).
    SelectionServer(Display* display, Window window, Atom selection);
    ~SelectionServer();
    SelectionServer(const SelectionServer&) = delete;
    SelectionServer& operator=(const SelectionServer&) = delete;

    // Puts these contents on the selection at server time `time` (never CurrentTime); false when the server
    // gave the selection to someone else.
    bool own(Time time, ClipboardContents contents, Provider provider, ReadObserver observer = {});
    bool owns() const { return owned_; }
    // Leaves the selection to nobody, where we still own it.
    void release();
    Time ownedSince() const { return time_; }
    // Requests stamped before this server took the selection are answered too, not refused as the
    // protocol has an owner do: for contents that carry on what another process of ours served, which a
    // busy program asks for with the time of a key pressed before the hand-over.
    void answerEarlierRequests() { earlierAnswered_ = true; }

    // Asks the clipboard manager (the owner of `manager`, CLIPBOARD_MANAGER) to keep these contents
    // (`saveTargets`, SAVE_TARGETS), listing their targets on our window's `property`; its answer is a
    // SelectionNotify to our window.
    void askToSave(Atom manager, Atom saveTargets, Atom property);
    // The targets offered for the contents, in order, without the protocol's own targets.
    std::vector<std::string> targetNames() const;
    // The contents as they stand, every type's data made now (promised ones by the provider): what another
    // owner needs to offer the same.
    ClipboardContents contentsNow();
    // The bytes a reader of `target` gets (the provider asked once when they were promised).
    std::optional<Bytes> dataOfTarget(const std::string& target);

    // Handles a SelectionRequest or SelectionClear of our selection, or a PropertyNotify that moves an
    // incremental transfer on; false for any other event.
    bool handle(const XEvent& event);
    // Whether incremental transfers are still running; ends those whose reader stopped taking chunks.
    bool transferring();

private:
    enum class Encoding { asIs, latin1, text };
    struct Target {
        Atom atom;
        std::string name;
        std::string source;  // the contents' type it is made from
        Encoding encoding;
    };
    struct Transfer;

    const Target* targetFor(Atom atom) const;
    std::optional<Bytes> sourceData(const std::string& type);
    // The answer for one target: its property type and bytes.
    std::optional<std::pair<Atom, Bytes>> produce(const Target& target);
    // Writes the answer for one target to the requestor's property; false when it cannot be answered.
    bool convert(Window requestor, Atom target, Atom property, bool allowIncremental);
    bool convertMultiple(Window requestor, Atom property);
    void startTransfer(Window requestor, Atom property, Atom type, Bytes bytes);
    void continueTransfer(Transfer& transfer);
    void endTransfer(std::size_t index);
    void watchRequestor(Window requestor, bool on);

    Display* display_;
    Window window_;
    Atom selection_;
    Atom targets_, timestamp_, multiple_, incr_, atomPair_, utf8String_, string_, text_, integer_, atom_;
    std::size_t chunk_;
    bool owned_ = false;
    bool earlierAnswered_ = false;
    Time time_ = CurrentTime;
    std::vector<Target> offered_;
    std::map<std::string, std::optional<Bytes>> sources_;  // nothing yet: promised
    Provider provider_;
    ReadObserver observer_;
    std::vector<std::string> answeredReads_;  // the types answered for the request being handled
    std::vector<std::unique_ptr<Transfer>> transfers_;
    std::map<Window, int> watched_;
};

}  // namespace quenmar::platform::x11
