/*
 * Answers other X clients' requests for one selection. own() fills the two tables the rest works
 * from: sources_ holds data by type, an empty optional standing for data the provider still owes,
 * and offered_ lists the targets, several of which may draw on one source. handle() takes X
 * events: a data request passes through convert(), produce() and sourceData() onto a property of
 * the reader's window, and an answer larger than chunk_ becomes a Transfer that the reader's
 * property deletions drive forward. Requests are refused while owned_ is false, and transferring()
 * must be called now and then, since it is what drops stalled transfers.
 */
#include "platform/linux/X11SelectionServer.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>

namespace quenmar::platform::x11 {
namespace {

// A reader that stops taking the chunks of an incremental transfer for this long has gone away.
constexpr double kTransferStall = 5.0;

// Seconds on the steady clock, so that setting the wall clock neither expires nor prolongs a
// transfer. Only differences between two readings mean anything.
double monotonicNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Decides how a TEXT answer is labelled. Empty data counts as ASCII.
bool isAscii(const Bytes& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char c) { return c < 0x80; });
}

// STRING is ISO Latin-1: characters beyond it become '?'.
Bytes utf8ToLatin1(const Bytes& in) {
    Bytes out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const unsigned char c = in[i];
        // The lead byte's top bits give the sequence length: 0xC3 starts with 110 and gives 2,
        // while a stray continuation byte such as 0xA9 matches no pattern and gives 0.
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xe  ? 3
                             : (c >> 3) == 0x1e ? 4
                                                : 0;
        // A sequence cut off by the end of the data is caught here too, which keeps the reads of
        // in[i + k] below in bounds.
        if (length == 0 || i + length > in.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For C3 A9 it is 0x7f >> 2 = 0x1f, leaving
        // 3, and the loop makes that (3 << 6) | 0x29 = 0xE9, a single Latin-1 byte.
        std::uint32_t code = length == 1 ? c : c & (0x7f >> length);
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            valid = valid && (in[i + k] & 0xc0) == 0x80;
            code = (code << 6) | (in[i + k] & 0x3f);
        }
        // Only the lead byte is given up, so the bytes after it are decoded afresh: E2 41 42
        // becomes "?AB".
        if (!valid) {
            out.push_back('?');
            ++i;
            continue;
        }
        out.push_back(code <= 0xff ? static_cast<unsigned char>(code) : '?');
        i += length;
    }
    return out;
}

}  // namespace

// One incremental answer under way, found again by its requestor and property. It owns its bytes,
// so a later own() does not change what a reader is halfway through. An offset equal to the size
// means that all data is written and only the empty closing property is left.
struct SelectionServer::Transfer {
    Window requestor;
    Atom property;
    Atom type;
    Bytes bytes;
    std::size_t offset = 0;
    double lastActivity = 0;
};

// The display and window are borrowed. chunk_ is in bytes while XMaxRequestSize counts four-byte
// units: 65535 units give 262140, less 1024 kept for the request itself 261116, just under the 256
// KiB cap.
SelectionServer::SelectionServer(Display* display, Window window, Atom selection)
    : display_(display), window_(window), selection_(selection) {
    auto atom = [&](const char* name) { return XInternAtom(display_, name, False); };
    targets_ = atom("TARGETS");
    timestamp_ = atom("TIMESTAMP");
    multiple_ = atom("MULTIPLE");
    incr_ = atom("INCR");
    atomPair_ = atom("ATOM_PAIR");
    utf8String_ = atom("UTF8_STRING");
    string_ = XA_STRING;
    text_ = atom("TEXT");
    integer_ = XA_INTEGER;
    atom_ = XA_ATOM;
    // Answers travel in one property change each: larger ones go incrementally, in chunks of this size.
    chunk_ = static_cast<std::size_t>(std::min<long>(XMaxRequestSize(display_) * 4 - 1024, 256 * 1024));
}

// Goes through endTransfer() so that the event masks set on readers' windows are taken back, which
// needs the display still open. Giving up the selection is left to release().
SelectionServer::~SelectionServer() {
    while (!transfers_.empty()) endTransfer(transfers_.size() - 1);
}

// Replaces the contents, provider and observer before asking for the selection, so the old ones
// are gone even when the result is false. Transfers already running carry on with their own bytes.
bool SelectionServer::own(Time time, ClipboardContents contents, Provider provider, ReadObserver observer) {
    offered_.clear();
    sources_.clear();
    provider_ = std::move(provider);
    observer_ = std::move(observer);
    time_ = time;

    bool concealed = false;
    // The first entry for a type wins, and a false result keeps duplicates out of the order. Since
    // data is added before promises, a type that is both given and promised keeps the given data.
    auto addSource = [&](const std::string& type, std::optional<Bytes> bytes) {
        if (sources_.count(type)) return false;
        concealed = concealed || type == kConcealedType;
        sources_.emplace(type, std::move(bytes));
        return true;
    };
    std::vector<std::string> order;
    for (auto& [type, bytes] : contents.data) {
        if (addSource(type, std::move(bytes))) order.push_back(type);
    }
    for (const std::string& type : contents.promised) {
        if (addSource(type, std::nullopt)) order.push_back(type);
    }
    // Concealed contents also carry these two hints. Where the caller supplied a hint type itself,
    // addSource() returns false and the caller's value stays.
    if (concealed && addSource(std::string(kPasswordManagerHintType), Bytes{'s', 'e', 'c', 'r', 'e', 't'})) {
        order.push_back(std::string(kPasswordManagerHintType));
    }
    if (concealed && addSource(std::string(kHiddenFromHistoryType), Bytes{'1'}))
        order.push_back(std::string(kHiddenFromHistoryType));

    // The atoms are interned together below, in one round trip.
    std::unordered_set<std::string> offeredNames;
    // The first offer of a name wins. With both text types present, STRING and TEXT therefore draw
    // on whichever was given first.
    auto offer = [&](const std::string& name, const std::string& source, Encoding encoding) {
        if (offeredNames.insert(name).second) offered_.push_back({None, name, source, encoding});
    };
    for (const std::string& type : order) {
        if (type == kUtf8TextType || type == kPlainTextType) {
            // Plain text under the names X11 readers ask for; a type given explicitly keeps its own data.
            offer("UTF8_STRING", type, Encoding::asIs);
            // With both text types present, the first one met already offers both names, so each
            // must be pointed at its own data here; the offers repeated for the second type are
            // then dropped. With only one present, both names draw on it.
            offer(std::string(kUtf8TextType),
                  sources_.count(std::string(kUtf8TextType)) ? std::string(kUtf8TextType) : type,
                  Encoding::asIs);
            offer(std::string(kPlainTextType),
                  sources_.count(std::string(kPlainTextType)) ? std::string(kPlainTextType) : type,
                  Encoding::asIs);
            offer("STRING", type, Encoding::latin1);
            offer("TEXT", type, Encoding::text);
        } else {
            offer(type, type, Encoding::asIs);
        }
    }
    // These pointers reach into the strings of offered_, which must not change until the atoms are
    // back. The atoms come in the same order as the names.
    std::vector<char*> names;
    names.reserve(offered_.size());
    for (Target& t : offered_) names.push_back(t.name.data());
    std::vector<Atom> atoms(offered_.size(), None);
    if (!names.empty()) XInternAtoms(display_, names.data(), int(names.size()), False, atoms.data());
    for (std::size_t i = 0; i < offered_.size(); ++i) offered_[i].atom = atoms[i];

    // The server silently ignores a claim whose time is older than the current owner's, so only
    // reading the owner back tells whether it worked.
    XSetSelectionOwner(display_, selection_, window_, time);
    owned_ = XGetSelectionOwner(display_, selection_) == window_;
    return owned_;
}

// Only sends the request. The manager fetches the data through ordinary requests that handle()
// must answer, so the selection has to stay owned and events have to be processed meanwhile. The
// manager's own reply is not taken by handle(), which returns false for it.
void SelectionServer::askToSave(Atom manager, Atom saveTargets, Atom property) {
    // The targets to keep, as the convention has the requestor list them on its property: a manager may take
    // a request without them for an obsolete requestor's and not answer it.
    std::vector<long> atoms;
    // Xlib takes format 32 data as an array of long, even where a long has 64 bits; the buffers in
    // convert() and convertMultiple() follow the same rule.
    for (const Target& t : offered_) atoms.push_back(long(t.atom));
    XChangeProperty(display_, window_, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
    XConvertSelection(display_, manager, saveTargets, property, window_, time_);
    XFlush(display_);
}

std::vector<std::string> SelectionServer::targetNames() const {
    std::vector<std::string> names;
    for (const Target& t : offered_) names.push_back(t.name);
    return names;
}

// Returns a copy. A promised type is asked of the provider when first needed and the result is
// kept, so later reads of the same contents do not ask again.
std::optional<Bytes> SelectionServer::sourceData(const std::string& type) {
    auto found = sources_.find(type);
    if (found == sources_.end()) return std::nullopt;
    if (!found->second) {
        if (!provider_) return std::nullopt;
        // The provider may put new contents on the selection: look the type up again afterwards.
        const Provider provider = provider_;
        // Called through the copy, because an own() made inside the call would replace provider_
        // while it runs.
        Bytes bytes = provider(type);
        found = sources_.find(type);
        // The type is no longer on offer: the bytes still answer this read but are not stored.
        if (found == sources_.end()) return bytes;
        found->second = std::move(bytes);
    }
    return found->second;
}

// Pairs the bytes with the type the reader will see on the property, which for latin1 and text can
// differ from the target asked for.
std::optional<std::pair<Atom, Bytes>> SelectionServer::produce(const Target& offered) {
    const Target chosen = offered;  // the provider may change what is offered
    auto source = sourceData(chosen.source);
    if (!source) return std::nullopt;
    switch (chosen.encoding) {
        case Encoding::asIs:
            return std::make_pair(chosen.atom, std::move(*source));
        case Encoding::latin1:
            return std::make_pair(string_, utf8ToLatin1(*source));
        // TEXT leaves the choice of encoding to the owner: "abc" goes out as STRING, and anything
        // with a byte of 0x80 or above as UTF8_STRING.
        case Encoding::text: {
            const Atom type = isAscii(*source) ? string_ : utf8String_;
            return std::make_pair(type, std::move(*source));
        }
    }
    return std::nullopt;
}

// Calls in every promise still open, so it can run the provider; the loop walks a copy because
// that may change offered_. Several targets of one source yield one entry, and a source without
// data is left out.
ClipboardContents SelectionServer::contentsNow() {
    ClipboardContents contents;
    std::unordered_set<std::string> seen;
    // By the offered targets, in their order: a source's place is where its first target is.
    const std::vector<Target> offered = offered_;
    for (const Target& t : offered) {
        if (!seen.insert(t.source).second) continue;
        auto bytes = sourceData(t.source);
        if (!bytes) continue;
        contents.data.emplace_back(t.source, std::move(*bytes));
    }
    return contents;
}

std::optional<Bytes> SelectionServer::dataOfTarget(const std::string& target) {
    for (const Target& t : offered_) {
        if (t.name != target) continue;
        // Gives the bytes as a reader would get them, so STRING comes back in Latin-1. The
        // provider may have replaced offered_ by now, so t must not be used after this call.
        auto answer = produce(t);
        if (!answer) return std::nullopt;
        return std::move(answer->second);
    }
    return std::nullopt;
}

// The pointer leads into offered_ and is good only until the next own(), which a provider may
// trigger.
const SelectionServer::Target* SelectionServer::targetFor(Atom atom) const {
    for (const Target& t : offered_) {
        if (t.atom == atom) return &t;
    }
    return nullptr;
}

// Writes the answer onto the requestor's property but does not notify the reader; that is
// handle()'s part. On false no property was written.
bool SelectionServer::convert(Window requestor, Atom target, Atom property, bool allowIncremental) {
    if (target == targets_) {
        std::vector<long> atoms = {long(targets_), long(timestamp_), long(multiple_)};
        for (const Target& t : offered_) {
            atoms.push_back(long(t.atom));
        }
        XChangeProperty(display_, requestor, property, atom_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
        return true;
    }
    if (target == timestamp_) {
        const long t = long(time_);
        XChangeProperty(display_, requestor, property, integer_, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&t), 1);
        return true;
    }
    const Target* offered = targetFor(target);
    if (!offered) return false;
    const std::string source = offered->source;  // the provider may change what is offered
    auto answer = produce(*offered);
    if (!answer) return false;
    auto& [type, bytes] = *answer;
    if (bytes.size() > chunk_) {
        if (!allowIncremental) return false;
        startTransfer(requestor, property, type, std::move(bytes));
    } else {
        XChangeProperty(display_, requestor, property, type, 8, PropModeReplace, bytes.data(),
                        int(bytes.size()));
    }
    // TARGETS and TIMESTAMP returned earlier, so only reads of data are noted. The source is noted
    // rather than the target: a read of STRING is reported as the text type behind it.
    answeredReads_.push_back(source);
    return true;
}

// The property holds pairs of target and destination property. A refused pair gets None as its
// destination and the list is written back, so the result is true even if some pairs failed: (A,
// p), (MULTIPLE, q) comes back as (A, p), (MULTIPLE, None) when A is answered.
bool SelectionServer::convertMultiple(Window requestor, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, requestor, property, 0, 4096, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success) {
        return false;
    }
    if (!data || format != 32 || count % 2 != 0) {
        if (data) XFree(data);
        return false;
    }
    // Copied out so that Xlib's buffer can be freed before convert() runs the provider.
    std::vector<long> pairs(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        const Atom target = Atom(pairs[i]);
        const Atom into = Atom(pairs[i + 1]);
        // Nested MULTIPLE and large answers are refused, as the protocol allows.
        if (into == None || target == multiple_ || !convert(requestor, target, into, false))
            pairs[i + 1] = long(None);
    }
    XChangeProperty(display_, requestor, property, type == None ? atomPair_ : type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()), int(pairs.size()));
    return true;
}

// Uses the time of the claim, not the current one, so a client that took the selection later keeps
// it. The contents stay, and contentsNow() still works afterwards.
void SelectionServer::release() {
    if (!owned_) return;
    XSetSelectionOwner(display_, selection_, None, time_);
    owned_ = false;
}

// The result says whether the event belonged to this selection, not whether a request was granted:
// a refused request also returns true.
bool SelectionServer::handle(const XEvent& event) {
    if (event.type == SelectionClear) {
        const XSelectionClearEvent& clear = event.xselectionclear;
        if (clear.window != window_ || clear.selection != selection_) return false;
        owned_ = false;
        return true;
    }
    if (event.type == PropertyNotify) {
        const XPropertyEvent& property = event.xproperty;
        // Writing a property raises a notification as well. Those for a running transfer are
        // claimed but must not advance it; only the reader's deletion does.
        if (property.state != PropertyDelete) {
            return std::any_of(transfers_.begin(), transfers_.end(), [&](const auto& t) {
                return t->requestor == property.window && t->property == property.atom;
            });
        }
        // With 256 KiB chunks, 600 KiB takes four deletions: the first, of the INCR notice, brings
        // 256 KiB, the next two bring 256 and 88, and the fourth finds the offset at the end and
        // brings the empty property.
        for (std::size_t i = 0; i < transfers_.size(); ++i) {
            Transfer& t = *transfers_[i];
            if (t.requestor != property.window || t.property != property.atom) continue;
            if (t.offset >= t.bytes.size()) {
                // The reader took the last chunk: the empty property that ends the transfer.
                XChangeProperty(display_, t.requestor, t.property, t.type, 8, PropModeReplace, nullptr, 0);
                // Destroys t, so it must follow the write that uses it. Returning right after
                // keeps the loop from going on with shifted indices.
                endTransfer(i);
            } else {
                continueTransfer(t);
            }
            // Unflushed, the chunk could sit in Xlib's output buffer while both sides wait for
            // each other.
            XFlush(display_);
            return true;
        }
        return false;
    }
    if (event.type != SelectionRequest) return false;
    const XSelectionRequestEvent& request = event.xselectionrequest;
    if (request.owner != window_ || request.selection != selection_) return false;

    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display_;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Readers from before the convention of naming a property get the answer under the target's name.
    const Atom property = request.property != None ? request.property : request.target;
    // A request stamped before the claim was meant for an earlier owner and is refused unless
    // earlierAnswered_ is set. CurrentTime is zero and would fail the comparison, so it is tested
    // separately.
    const bool current = owned_ && (earlierAnswered_ || request.time == CurrentTime || request.time >= time_);
    if (current) {
        // MULTIPLE has its pairs on the named property, so without one there is nothing to work
        // from and the fallback name does not apply.
        const bool answered = request.target == multiple_
                                  ? request.property != None && convertMultiple(request.requestor, property)
                                  : convert(request.requestor, request.target, property, true);
        if (answered) reply.xselection.property = property;
    }
    // Sent for refusals too, with the property left at None; otherwise the reader would wait for
    // its own timeout.
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XFlush(display_);
    // The reader has its answer first; then whoever watches the reads is told.
    std::vector<std::string> reads;
    // Emptied before the observer runs, so a nested call starts with a clean list and no read is
    // reported twice.
    reads.swap(answeredReads_);
    if (reply.xselection.property == None || !observer_) return true;
    // Copied because the observer may call own(), which replaces observer_. A MULTIPLE request
    // leads to one call per data target answered.
    const ReadObserver observer = observer_;
    for (const std::string& type : reads) observer(request.requestor, type);
    return true;
}

// Announces the transfer with an INCR property holding the total size. No data goes out until the
// reader deletes that property and handle() sees it.
void SelectionServer::startTransfer(Window requestor, Atom property, Atom type, Bytes bytes) {
    // Listen for the reader's deletions before it learns of the transfer.
    watchRequestor(requestor, true);
    const long size = long(bytes.size());
    XChangeProperty(display_, requestor, property, incr_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    auto transfer = std::make_unique<Transfer>();
    transfer->requestor = requestor;
    transfer->property = property;
    transfer->type = type;
    transfer->bytes = std::move(bytes);
    transfer->lastActivity = monotonicNow();
    transfers_.push_back(std::move(transfer));
}

// The caller makes sure that bytes are left, since a zero-length chunk would tell the reader that
// the transfer is over.
void SelectionServer::continueTransfer(Transfer& t) {
    const std::size_t n = std::min(chunk_, t.bytes.size() - t.offset);
    XChangeProperty(display_, t.requestor, t.property, t.type, 8, PropModeReplace, t.bytes.data() + t.offset,
                    int(n));
    t.offset += n;
    t.lastActivity = monotonicNow();
}

// The requestor is read first because the erase destroys the transfer. Later transfers move down
// one index.
void SelectionServer::endTransfer(std::size_t index) {
    const Window requestor = transfers_[index]->requestor;
    transfers_.erase(transfers_.begin() + std::ptrdiff_t(index));
    watchRequestor(requestor, false);
}

// Counts transfers per window, as one reader may have several: with two running, the end of the
// first leaves the count at 1 and the deletions are still heard. XSelectInput replaces this
// connection's whole mask on the window, which is why our own window is left out.
void SelectionServer::watchRequestor(Window requestor, bool on) {
    if (requestor == window_) return;  // our own window keeps its own event mask
    int& users = watched_[requestor];
    users += on ? 1 : -1;
    if (on && users == 1) XSelectInput(display_, requestor, PropertyChangeMask);
    if (!on && users <= 0) {
        XSelectInput(display_, requestor, NoEventMask);
        watched_.erase(requestor);
    }
}

// Drops transfers whose last chunk or announcement is more than kTransferStall seconds old, then
// tells whether any remain. Going backwards keeps the indices still to be visited valid as entries
// are erased.
bool SelectionServer::transferring() {
    const double now = monotonicNow();
    for (std::size_t i = transfers_.size(); i-- > 0;) {
        if (now - transfers_[i]->lastActivity > kTransferStall) endTransfer(i);
    }
    if (!transfers_.empty()) XFlush(display_);
    return !transfers_.empty();
}

}  // namespace quenmar::platform::x11
