/*
 * Reads what other X11 clients offer in a selection, over its own connection and a window that
 * exists only to receive answers. A worker thread runs queued jobs in order. A read goes from the
 * cached offer through convert(), which may reuse a kept answer, to ask(), which sends one request
 * at a time, and receive(), which collects the data whole or in chunks. Budgets carry the deadline
 * and remaining bytes through these steps. A request that outlives its budget stays remembered, so
 * the next one must first settle it; an owner that lets a full answer timeout pass is marked
 * unresponsive and then answered for as late.
 */
#include "platform/linux/ForeignSelectionReader.h"

#include "platform/linux/X11Display.h"
#include "platform/linux/XlibPasteboardItems.h"

#include <X11/Xatom.h>

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace quenmar::platform {
namespace {

// How long reading one type may take, chunks and all, and how large it may be: an owner that keeps sending
// beyond either is not believed.
constexpr double kReadTimeout = 10.0;
constexpr qsizetype kLargestAnswer = qsizetype(1) << 30;
// The most targets of an owner that are looked at. An owner offering more is not taken at its word (real
// ones offer a few dozen); its contents cannot be saved whole.
constexpr qsizetype kMostTargets = 1024;
// The most bytes of one owner's answers kept to answer the same question again while it owns the clipboard.
constexpr qsizetype kMostKeptAnswerBytes = 1024 * 1024;

}  // namespace

// The deadline is a point on the monotonic clock, counted from this call, so a budget made early
// loses part of its ten seconds before the read starts.
Budget oneTypeBudget() {
    return {x11::monotonicSeconds() + kReadTimeout, kLargestAnswer};
}

// Returns on input or when the time is up, without saying which, so the caller has to look at the
// event queue again. Zero or less returns at once, since poll() takes a negative timeout as
// endless. Rounding up matters for short waits: 0.0004 s becomes 1 ms, where 0 would make the
// caller spin.
void awaitConnection(Display* display, double seconds) {
    if (seconds <= 0) return;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    ::poll(&p, 1, int(std::ceil(seconds * 1000)));
}

std::unique_ptr<ForeignSelectionReader> ForeignSelectionReader::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    return std::unique_ptr<ForeignSelectionReader>(new ForeignSelectionReader(display));
}

// Jobs already queued still run before the join returns, but waitFor() gives up as soon as it sees
// `stopping_`, so they don't sit out their timeouts. The window and the connection go only after
// the join, because the thread uses both.
ForeignSelectionReader::~ForeignSelectionReader() {
    {
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
    thread_.join();
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    // Last, because closing the connection syncs with the server and can still deliver errors.
    x11::stopToleratingErrors(display_);
}

ForeignSelectionReader::ForeignSelectionReader(Display* display) : display_(display) {
    // Xlib's default handler ends the process on a protocol error, so this comes before the first
    // request.
    x11::tolerateErrors(display_);
    const char* names[] = {"CLIPBOARD",
                           "TARGETS",
                           "INCR",
                           "UTF8_STRING",
                           "_QUENMAR_CLIPBOARD_0",
                           "_QUENMAR_CLIPBOARD_1",
                           "_QUENMAR_CLIPBOARD_2",
                           "_QUENMAR_CLIPBOARD_3"};
    // The indexes below follow the order of `names`: 0 to 3 are protocol atoms, 4 to 7 the
    // properties answers are delivered on.
    Atom atoms[std::size(names)];
    XInternAtoms(display_, const_cast<char**>(names), int(std::size(names)), False, atoms);
    clipboard_ = atoms[0];
    targets_ = atoms[1];
    incr_ = atoms[2];
    utf8String_ = atoms[3];
    std::copy(atoms + 4, atoms + 8, transferProperties_.begin());
    XSetWindowAttributes attributes{};
    // Chunks of an incremental transfer are announced only by PropertyNotify, which needs this
    // mask; SelectionNotify arrives without one.
    attributes.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, CopyFromParent,
                            InputOnly, CopyFromParent, CWEventMask, &attributes);
    XFlush(display_);
    // Started last, since work() may run a job at once and needs the atoms and the window.
    thread_ = std::thread([this] { work(); });
}

// Only clipboard answers are kept. A kept answer is charged to the budget like a fresh one, and
// one larger than the remaining bytes is not used, so the caller's limit holds either way.
Reply ForeignSelectionReader::convert(Atom selection, Atom target, Budget& budget) {
    if (selection != clipboard_) return ask(selection, target, budget);
    if (const auto kept = keptAnswers_.constFind(target);
        kept != keptAnswers_.cend() && kept->property.bytes.size() <= budget.bytes) {
        budget.bytes -= kept->property.bytes.size();
        return *kept;
    }
    Reply reply = ask(selection, target, budget);
    // An answer that doesn't fit is returned but not kept: with 900 KB kept, one of 200 KB would
    // make 1100 KB, over the 1024 KB limit. Nothing is evicted for it.
    if (!reply.failed() && keptAnswerBytes_ + reply.property.bytes.size() <= kMostKeptAnswerBytes) {
        keptAnswerBytes_ += reply.property.bytes.size();
        keptAnswers_.insert(target, reply);
    }
    return reply;
}

// Sends a request and waits for its answer, or takes over an earlier request for the same target
// that ran out of budget. In that case `answer_` is already set and the wait below ends at once.
Reply ForeignSelectionReader::ask(Atom selection, Atom target, Budget& budget) {
    if (selection == clipboard_ && ownerUnresponsive_) return {Outcome::late, {}};
    if (budget.deadline <= x11::monotonicSeconds()) return {Outcome::late, {}};
    bool itsOwn = false;  // the request left unanswered is this one
    if (auto ended = awaitLeftUnanswered(selection, target, budget, itsOwn)) return *ended;
    if (!itsOwn) request(selection, target);
    // Copied here because abandon() clears the member before the name is retired.
    const Atom property = awaitedProperty_;
    bool slow = false;
    if (!awaitAnswer(
            budget, [&] { return answer_.has_value(); }, slow)) {
        if (slow) return abandon(selection, property, Outcome::late, true);
        // Still awaited: its answer lands on a property no later request uses.
        retire(property);
        // Counted from the sending of the request, not from now, so several short budgets together
        // cannot stretch the wait past kAnswerTimeout.
        unansweredSince_ = askedAt_;
        return {Outcome::late, {}};
    }
    if (answer_->property == None) {
        awaitedProperty_ = None;
        return {Outcome::refused, {}};
    }
    return receive(selection, property, budget);
}

template <class Done>
bool ForeignSelectionReader::awaitAnswer(const Budget& budget, Done done, bool& slow) {
    // The shortest of three limits wins. `slow` is set only if the full kAnswerTimeout was
    // granted: with 0.2 s left to the deadline and a longer kAnswerTimeout, a miss says nothing
    // about the owner and `slow` stays false.
    const double wait =
        std::min({kAnswerTimeout, budget.answerTimeout, budget.deadline - x11::monotonicSeconds()});
    if (wait > 0 && waitFor(done, wait)) return true;
    slow = wait >= kAnswerTimeout;
    return false;
}

// Settles a request left open by an earlier ask(). A reply means the caller must stop with it;
// nullopt means it may go on, with `itsOwn` telling whether the answer now in `answer_` is for its
// own target, so that nothing needs to be sent.
std::optional<Reply> ForeignSelectionReader::awaitLeftUnanswered(Atom selection, Atom target,
                                                                 const Budget& budget, bool& itsOwn) {
    if (unansweredSince_ && x11::monotonicSeconds() - *unansweredSince_ >= kAnswerTimeout) {
        forgetUnanswered();
    }
    if (unansweredSince_ && awaitedSelection_ != selection) {
        retire(awaitedProperty_);
        forgetUnanswered();
    }
    if (!unansweredSince_) return std::nullopt;
    bool slow = false;
    if (!awaitAnswer(
            budget, [&] { return answer_.has_value(); }, slow)) {
        if (slow) {
            forgetUnanswered();
            if (selection == clipboard_) ownerUnresponsive_ = true;
        }
        return Reply{Outcome::late, {}};
    }
    unansweredSince_.reset();
    itsOwn = awaitedTarget_ == target;
    if (!itsOwn) {
        // The answer is for another target. Its data would otherwise stay on the window, as nobody
        // reads it.
        if (answer_->property != None) XDeleteProperty(display_, window_, answer_->property);
        awaitedProperty_ = None;
    }
    return std::nullopt;
}

void ForeignSelectionReader::request(Atom selection, Atom target) {
    // Properties are used in rotation, so a straggler from the previous request does not land on
    // the one now awaited. A value left from an earlier round is deleted first, or it could be
    // read as the new answer.
    const Atom fresh = transferProperties_[nextProperty_++ % transferProperties_.size()];
    XDeleteProperty(display_, window_, fresh);
    awaitedSelection_ = selection;
    awaitedTarget_ = target;
    awaitedProperty_ = fresh;
    // A leftover answer would satisfy the next wait before the owner has replied.
    answer_.reset();
    XConvertSelection(display_, selection, target, fresh, window_, CurrentTime);
    askedAt_ = x11::monotonicSeconds();
}

// Gives up a transfer that may still be running. The property name is replaced, so chunks that
// come later cannot mix with another answer. Only slowness counts against the owner; too much data
// does not.
Reply ForeignSelectionReader::abandon(Atom selection, Atom property, Outcome outcome, bool slow) {
    awaitedProperty_ = None;
    retire(property);
    if (slow && selection == clipboard_) ownerUnresponsive_ = true;
    return Reply{outcome, {}};
}

// Takes the data after the owner's notice. A property of type INCR announces chunks: deleting it
// asks for the first, deleting each chunk asks for the next, and an empty chunk ends the transfer.
Reply ForeignSelectionReader::receive(Atom selection, Atom property, Budget& budget) {
    auto first = readProperty(property, false, budget.bytes, budget.deadline);
    if (!first || first->type != incr_) {
        XDeleteProperty(display_, window_, property);
        awaitedProperty_ = None;
        if (!first) return {Outcome::refused, {}};
        if (first->late) return {Outcome::late, {}};
        if (first->tooLarge) return {Outcome::tooLarge, std::move(*first)};
        budget.bytes -= first->bytes.size();
        return {Outcome::answered, std::move(*first)};
    }
    std::uint32_t announced = 0;
    // The announced size is a lower bound, so it can only rule a transfer out early; the chunks
    // are still measured as they come. With fewer than 4 bytes it stays 0 and rules out nothing.
    if (first->bytes.size() >= 4) std::memcpy(&announced, first->bytes.constData(), 4);
    if (qsizetype(announced) > budget.bytes) return abandon(selection, property, Outcome::tooLarge, false);
    Property whole;
    // Writing the announcement itself raised a new-value event, which must not pass for the first
    // chunk. Hence the reset before the deletion.
    newValues_ = 0;
    XDeleteProperty(display_, window_, property);
    while (true) {
        bool slow = false;
        // Each chunk gets a fresh answer timeout, while the budget's deadline bounds the transfer
        // as a whole.
        if (!awaitAnswer(
                budget, [&] { return newValues_ > 0; }, slow))
            return abandon(selection, property, Outcome::late, slow);
        newValues_ = 0;
        auto chunk = readProperty(property, true, budget.bytes - whole.bytes.size(), budget.deadline);
        if (!chunk) continue;  // our own deletion seen late
        if (chunk->tooLarge) return abandon(selection, property, Outcome::tooLarge, false);
        if (chunk->late) return abandon(selection, property, Outcome::late, false);
        if (chunk->bytes.isEmpty()) break;
        whole.type = chunk->type;
        whole.format = chunk->format;
        whole.bytes += chunk->bytes;
    }
    awaitedProperty_ = None;
    budget.bytes -= whole.bytes.size();
    return {Outcome::answered, std::move(whole)};
}

// Lists the owner's targets by name and remembers the result, including an empty clipboard or a
// refused list. Late results are not remembered, so a later call can ask again unless the owner
// was marked unresponsive.
Offer ForeignSelectionReader::clipboardOffer(Budget& budget) {
    if (cachedOffer_) return *cachedOffer_;
    if (ownerUnresponsive_) return {Outcome::late, {}, {}, false};
    Offer offer;
    if (XGetSelectionOwner(display_, clipboard_) == None) {
        offer.outcome = Outcome::answered;
        cachedOffer_ = offer;
        return offer;
    }
    // The list itself is read only as far as kMostTargets, and waited for as any answer.
    Budget listBudget{budget.deadline, kMostTargets * 4, budget.answerTimeout};
    const Reply reply = convert(clipboard_, targets_, listBudget);
    if (reply.outcome == Outcome::late) return {Outcome::late, {}, {}, false};
    if (reply.outcome == Outcome::refused || reply.property.format != 32) {
        cachedOffer_ = offer;
        return offer;
    }
    offer.outcome = Outcome::answered;
    // A list that is too long is still used as far as it goes. For 1500 targets the read stops at
    // 1025 entries, 4100 bytes against a limit of 4096; the first 1024 are listed and the offer is
    // marked capped.
    offer.capped = reply.outcome == Outcome::tooLarge;
    const qsizetype listed = std::min(reply.property.bytes.size() / 4, kMostTargets);
    std::vector<Atom> atoms;
    std::unordered_set<Atom> seen;
    for (qsizetype i = 0; i < listed; ++i) {
        std::uint32_t v = 0;
        std::memcpy(&v, reply.property.bytes.constData() + i * 4, 4);
        if (seen.insert(Atom(v)).second) atoms.push_back(Atom(v));
    }
    // One round trip for all the names not known yet. Atoms the server never made have no name and are
    // left out (not remembered: the server may make them later).
    std::vector<Atom> unknown;
    for (Atom a : atoms) {
        if (!atomNames_.contains(a)) unknown.push_back(a);
    }
    if (!unknown.empty()) {
        // Entries start as null, and those still null afterwards are atoms without a name.
        std::vector<char*> names(unknown.size(), nullptr);
        XGetAtomNames(display_, unknown.data(), int(unknown.size()), names.data());
        for (std::size_t i = 0; i < unknown.size(); ++i) {
            if (!names[i]) continue;
            atomNames_.insert(unknown[i], QString::fromUtf8(names[i]));
            XFree(names[i]);
        }
    }
    for (Atom a : atoms) {
        const QString name = atomNames_.value(a);
        if (name.isEmpty() || offer.atoms.contains(name)) continue;
        offer.targets << name;
        offer.atoms.insert(name, a);
    }
    cachedOffer_ = offer;
    return offer;
}

// Falls back to interning because clipboardText() also asks for targets the owner never listed.
Atom ForeignSelectionReader::atomOf(const Offer& offer, const QString& target) {
    const Atom known = offer.atoms.value(target, None);
    return known != None ? known : XInternAtom(display_, target.toUtf8().constData(), False);
}

Reply ForeignSelectionReader::clipboardText(const Offer& offer, Budget& budget) {
    if (offer.outcome == Outcome::late) return {Outcome::late, {}};
    // Most precise first; owners that do not list their targets are asked for the usual ones.
    QStringList candidates = {QStringLiteral("UTF8_STRING"), pasteboard::StringType, kTextPlain,
                              QStringLiteral("STRING"), QStringLiteral("TEXT")};
    if (offer.outcome == Outcome::answered) {
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](const QString& c) { return !offer.atoms.contains(c); }),
                         candidates.end());
    } else {
        candidates = {QStringLiteral("UTF8_STRING"), QStringLiteral("STRING")};
    }
    for (const QString& target : candidates) {
        Reply reply = convert(clipboard_, atomOf(offer, target), budget);
        // A failure ends the search, since the other candidates would draw on the same budget; a
        // mere refusal moves on to the next one.
        if (reply.failed()) return reply;
        if (reply.outcome != Outcome::answered || reply.property.format != 8) continue;
        if (reply.property.type == XA_STRING) {
            // STRING is Latin-1 and callers get UTF-8: byte E9 becomes C3 A9. The change is made
            // on this copy, so the kept answer stays as the owner sent it.
            reply.property.bytes = QString::fromLatin1(reply.property.bytes).toUtf8();
            return reply;
        }
        // TEXT lets the owner pick the encoding, so its answer is taken only when the type names
        // one handled here.
        if (reply.property.type == utf8String_ || target != QLatin1String("TEXT")) return reply;
    }
    return {Outcome::refused, {}};
}

// All or nothing: nullopt when the offer or any type came late or too large, so a partial copy is
// not mistaken for the contents. A type the owner refuses is merely left out. All types share the
// one budget.
std::optional<PasteboardItemData> ForeignSelectionReader::clipboardContents(Budget& budget) {
    const Offer offer = clipboardOffer(budget);
    if (offer.outcome == Outcome::late || offer.capped) return std::nullopt;
    // An owner that does not list its targets still gives its text. Its text is read once, as UTF-8:
    // "text/plain" (a legacy encoding of the same text, slow to make for a large one) is offered again
    // from it when the contents are put back.
    QStringList types = offer.outcome == Outcome::answered ? typesOfTargets(offer.targets)
                                                           : QStringList{pasteboard::StringType};
    types.removeAll(kTextPlain);
    PasteboardItemData item;
    for (const QString& type : types) {
        const Reply reply = type == pasteboard::StringType ? clipboardText(offer, budget)
                                                           : convert(clipboard_, atomOf(offer, type), budget);
        if (reply.failed()) return std::nullopt;
        if (reply.outcome == Outcome::answered) item.append({type, reply.property.bytes});
    }
    return item;
}

void ForeignSelectionReader::work() {
    std::unique_lock lock(queueMutex_);
    while (true) {
        queueChanged_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // The wait ends with an empty queue only when stopping, so pending jobs are finished
        // first.
        if (queue_.empty()) return;
        const std::shared_ptr<ReadJob> job = queue_.front();
        queue_.pop_front();
        // Released while the job runs: waitFor() calls stopping(), which takes this same mutex and
        // would deadlock.
        lock.unlock();
        job->work();
        // Set before the descriptor is written, so whoever wakes on it finds the job done; the
        // release order makes the job's results visible to a thread that reads the flag with
        // acquire.
        job->done.store(true, std::memory_order_release);
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(job->ended, &one, sizeof one);
        lock.lock();
    }
}

bool ForeignSelectionReader::stopping() {
    std::lock_guard lock(queueMutex_);
    return stopping_;
}

void ForeignSelectionReader::drain() {
    // XPending() also flushes the output buffer, which is what sends requests made since the last
    // call.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionNotify && event.xselection.requestor == window_) {
            const XSelectionEvent& notify = event.xselection;
            // Answers to requests given up earlier name a property no longer awaited and are
            // dropped. None in its place is the owner's refusal.
            if (notify.selection == awaitedSelection_ && notify.target == awaitedTarget_ &&
                (notify.property == None || notify.property == awaitedProperty_)) {
                answer_ = notify;
            }
        } else if (event.type == PropertyNotify && event.xproperty.window == window_ &&
                   event.xproperty.atom == awaitedProperty_ && event.xproperty.state == PropertyNewValue) {
            ++newValues_;
        }
    }
}

template <class Done>
bool ForeignSelectionReader::waitFor(Done done, double timeout) {
    const double deadline = x11::monotonicSeconds() + timeout;
    while (true) {
        // Drained before polling, because events Xlib has already read into its queue no longer
        // make the socket readable. `done` is tested before the time, so an answer arriving at the
        // last moment still counts.
        drain();
        if (done()) return true;
        const double remaining = deadline - x11::monotonicSeconds();
        if (remaining <= 0 || stopping()) return false;
        // Slices of a tenth of a second at most, so that a stop is noticed soon.
        awaitConnection(display_, std::min(remaining, 0.1));
    }
}

// Reads a property piece by piece; nullopt when it doesn't exist or the request fails. When too
// large or late, the bytes read so far are returned with the flag set.
std::optional<Property> ForeignSelectionReader::readProperty(Atom property, bool remove, qsizetype maxBytes,
                                                             double deadline) {
    Property p;
    long offset = 0;
    while (true) {
        // Lengths and offsets count 32-bit units. Pieces of 256 KB: on a loaded machine one may take a
        // tenth of a second, which is as far as a read goes past its deadline.
        const long length = long(std::min<qsizetype>(64 * 1024, (maxBytes - p.bytes.size()) / 4 + 1));
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window_, property, offset, length, False, AnyPropertyType, &type,
                               &format, &items, &after, &data) != Success) {
            return std::nullopt;
        }
        if (type == None) {
            if (data) XFree(data);
            return std::nullopt;
        }
        p.type = type;
        p.format = format;
        if (format == 8) {
            p.bytes.append(reinterpret_cast<const char*>(data), qsizetype(items));
        } else if (format == 16) {
            for (unsigned long i = 0; i < items; ++i) {
                const auto v = std::uint16_t(reinterpret_cast<const short*>(data)[i]);
                p.bytes.append(reinterpret_cast<const char*>(&v), 2);
            }
        } else if (format == 32) {
            for (unsigned long i = 0; i < items; ++i) {
                // Xlib hands out 32-bit items as longs, 8 bytes each on 64-bit Linux. They are
                // packed to 4 bytes, which the size limits and the readers of atoms count on.
                const auto v = std::uint32_t(reinterpret_cast<const long*>(data)[i]);
                p.bytes.append(reinterpret_cast<const char*>(&v), 4);
            }
        }
        // Back to 32-bit units: 262144 items of format 8 advance the offset by 65536.
        offset += long(items * unsigned(format) / 32);
        if (data) XFree(data);
        if (p.bytes.size() > maxBytes) {
            p.tooLarge = true;
            break;
        }
        if (after == 0 || items == 0) break;
        // Checked after a piece and only if more remains, so a value that fits one piece is never
        // reported late.
        if (x11::monotonicSeconds() >= deadline) {
            p.late = true;
            break;
        }
    }
    // A chunk of an incremental transfer is not deleted when the read stops there: that would ask for
    // the next one.
    if (remove && !p.tooLarge && !p.late) XDeleteProperty(display_, window_, property);
    return p;
}

void ForeignSelectionReader::forgetUnanswered() {
    unansweredSince_.reset();
    awaitedProperty_ = None;
    answer_.reset();
}

// Puts a new name in the property's slot, numbered from 4 up because 0 to 3 are the initial ones.
// A property already retired matches no slot, and nothing changes.
void ForeignSelectionReader::retire(Atom property) {
    for (Atom& a : transferProperties_) {
        if (a != property) continue;
        const QByteArray name = "_QUENMAR_CLIPBOARD_" + QByteArray::number(4 + retiredProperties_++);
        a = XInternAtom(display_, name.constData(), False);
    }
}

}  // namespace quenmar::platform
