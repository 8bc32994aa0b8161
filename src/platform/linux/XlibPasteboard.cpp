#include "platform/linux/XlibPasteboard.h"

#include "platform/Clock.h"

#include "platform/linux/ClipboardKeeper.h"
#include "platform/linux/ProcessNamespaces.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QSocketNotifier>
#include <QThread>
#include <QtDebug>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include "platform/linux/PersonsHand.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/X11SelectionServer.h"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xfixes.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

namespace quenmar::platform {
namespace {

using x11::Bytes;

// How long one answer of another owner may take: a request, or one chunk of an incremental transfer.
constexpr double kAnswerTimeout = 1.0;
// How long reading one type may take, chunks and all, and how large it may be: an owner that keeps sending
// beyond either is not believed.
constexpr double kReadTimeout = 10.0;
constexpr qsizetype kLargestAnswer = qsizetype(1) << 30;
// The most targets of an owner that are looked at. An owner offering more is not taken at its word (real
// ones offer a few dozen); its contents cannot be saved whole.
constexpr qsizetype kMostTargets = 1024;
// The most bytes of one owner's answers kept to answer the same question again while it owns the clipboard.
constexpr qsizetype kMostKeptAnswerBytes = 1024 * 1024;
// How long a clipboard manager may take to save our contents when we exit.
constexpr double kManagerTimeout = 2.0;
// How long the keeper program may take to take the clipboard over.
constexpr double kKeeperTimeout = 2.0;
// Where a process of ours holds the person's contents for another (Pasteboard::offerHeldContents): a
// selection of our own, which no clipboard manager watches, and the one type it answers.
constexpr const char* kHoldSelection = "_QUENMAR_CLIPBOARD_HOLD";
constexpr const char* kHeldContentsType = "application/x-quenmar-held-contents";
// The most presses of the person's kept between two changes of the clipboard.
constexpr std::size_t kMostPressesKept = 64;

const QString kTextPlain = QStringLiteral("text/plain");

QByteArray toQByteArray(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

Bytes toBytes(const QByteArray& bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

// X11 names its own targets in capitals (TARGETS, TIMESTAMP, SAVE_TARGETS, COMPOUND_TEXT, PIXMAP, _NET_...);
// data types are MIME types or dotted names.
bool isProtocolTarget(const QString& name) {
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
}

// The pasteboard types behind an owner's targets.
QStringList typesOfTargets(const QStringList& targets) {
    QStringList types;
    for (const QString& target : targets) {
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

// The X11 clipboard holds one item: further items join the first one's types.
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

// Promised, concealed and transient contents are not handed on when this program ends.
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

struct Property {
    Atom type = None;
    int format = 0;
    QByteArray bytes;       // 16- and 32-bit items packed at their size
    bool tooLarge = false;  // more than the read could take: `bytes` holds only the start
    bool late = false;      // the read's deadline passed before all of it came: `bytes` holds only the start
};

// What one read of another owner's contents may still spend: the time it must end by, and bytes.
struct Budget {
    double deadline = 0;
    qsizetype bytes = 0;
    double answerTimeout = kAnswerTimeout;
};

Budget oneTypeBudget() {
    return {x11::monotonicSeconds() + kReadTimeout, kLargestAnswer};
}

// How a request for one target ended: with the data, refused by the owner, not answered in time, or with
// more data than the read could take.
enum class Outcome { answered, refused, late, tooLarge };

struct Reply {
    Outcome outcome = Outcome::refused;
    Property property;  // the answer; for a too large one, the start of it where it came in one piece
    bool failed() const { return outcome == Outcome::late || outcome == Outcome::tooLarge; }
};

// What the current owner offers: the names of its targets (resolvable ones only, in its order, without
// duplicates) with their atoms.
struct Offer {
    Outcome outcome = Outcome::refused;  // answered, refused (the owner does not list them) or late
    QStringList targets;
    QHash<QString, Atom> atoms;
    bool capped = false;  // the owner offered more than kMostTargets
};

// Waits until the connection has something to read, at most `seconds`.
void awaitConnection(Display* display, double seconds) {
    if (seconds <= 0) return;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    ::poll(&p, 1, int(std::ceil(seconds * 1000)));
}

// One read handed to the reader's thread, and the descriptor that tells its caller it ended.
struct ReadJob {
    std::function<void()> work;
    std::atomic<bool> done = false;
    int ended = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~ReadJob() {
        if (ended >= 0) ::close(ended);
    }
};

// Waits for a job to end. The application's thread keeps processing its events meanwhile: another program
// may take seconds to hand its contents over (a piece at a time, or not at all), and the person must not see
// the program stand still; a read asked from one of those events waits for its own job the same way. Any
// other thread just waits.
void awaitJob(ReadJob& job) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread() && QAbstractEventDispatcher::instance()) {
        QSocketNotifier notifier(job.ended, QSocketNotifier::Read);
        // Once is enough to wake the wait below (the descriptor stays readable).
        QObject::connect(&notifier, &QSocketNotifier::activated, &notifier,
                         [&notifier] { notifier.setEnabled(false); });
        while (!job.done.load(std::memory_order_acquire))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        wakeOuterLoop();
        return;
    }
    while (!job.done.load(std::memory_order_acquire)) {
        pollfd p{job.ended, POLLIN, 0};
        ::poll(&p, 1, -1);
    }
}

// Reads other owners' selections on an X connection and a thread of its own, one read at a time in the
// order asked. A slow, huge or silent owner then holds neither the caller's thread nor the pasteboard's own
// connection, whose other programs' requests for contents we own are answered by the pasteboard's watching
// thread meanwhile.
class ForeignSelectionReader {
public:
    // Nothing when no X display can be reached.
    static std::unique_ptr<ForeignSelectionReader> open() {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return nullptr;
        return std::unique_ptr<ForeignSelectionReader>(new ForeignSelectionReader(display));
    }

    ~ForeignSelectionReader() {
        {
            std::lock_guard lock(queueMutex_);
            stopping_ = true;
        }
        queueChanged_.notify_all();
        thread_.join();
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
        x11::stopToleratingErrors(display_);
    }

    ForeignSelectionReader(const ForeignSelectionReader&) = delete;
    ForeignSelectionReader& operator=(const ForeignSelectionReader&) = delete;

    Window window() const { return window_; }

    // Runs `read` on the reader's thread and gives its result once it ended (see awaitJob for the caller's
    // thread meanwhile); nothing when it could not be run. `epoch` is the pasteboard's change count the read
    // belongs to: what the reader learnt of the clipboard's owner (its targets, that it stopped answering)
    // holds until the count changes.
    template <class Read>
    auto run(std::int64_t epoch, Read read) -> std::optional<decltype(read(*this))> {
        std::optional<decltype(read(*this))> result;
        auto job = std::make_shared<ReadJob>();
        if (job->ended < 0) return result;
        job->work = [&] {
            if (epoch != epoch_) {
                epoch_ = epoch;
                cachedOffer_.reset();
                ownerUnresponsive_ = false;
                keptAnswers_.clear();
                keptAnswerBytes_ = 0;
                // A request still unanswered went to the owner before: no longer in the way of this one's.
                if (unansweredSince_) forgetUnanswered();
            }
            result = read(*this);
        };
        {
            std::lock_guard lock(queueMutex_);
            queue_.push_back(job);
        }
        queueChanged_.notify_one();
        awaitJob(*job);
        return result;
    }

    // The rest runs on the reader's thread only, inside a read.

    Atom clipboard() const { return clipboard_; }
    Atom utf8String() const { return utf8String_; }
    Atom atomNamed(const QByteArray& name) const { return XInternAtom(display_, name.constData(), False); }

    // Asks the owner of `selection` for `target`. Each answer (the request's, each chunk of an incremental
    // transfer) may take the budget's answerTimeout (at most kAnswerTimeout), all of them no longer than
    // its deadline, and the data no more than its bytes, which it is charged. A clipboard owner that let a
    // whole kAnswerTimeout pass is not asked again until the clipboard changes.
    //
    // An owner answers its requests in turn. One that answers later than a read waits (a busy program, a
    // clipboard manager that takes its time) would have a new request of ours behind each it has not
    // answered yet, and every other program's paste behind all of them. So a request the owner has not
    // answered when its read gave up stays awaited: the next read waits for that answer before it asks
    // anything, and takes it as its own where it asks the same. One that a whole kAnswerTimeout left
    // unanswered is taken as lost.
    //
    // What the clipboard's owner answered is its answer for as long as it owns the clipboard (a new copy
    // takes the clipboard anew): asked again, the answer kept is given. Reads that each wait a moment then
    // add up to the whole contents of a slow owner, one answer at a time.
    Reply convert(Atom selection, Atom target, Budget& budget) {
        if (selection != clipboard_) return ask(selection, target, budget);
        if (const auto kept = keptAnswers_.constFind(target);
            kept != keptAnswers_.cend() && kept->property.bytes.size() <= budget.bytes) {
            budget.bytes -= kept->property.bytes.size();
            return *kept;
        }
        Reply reply = ask(selection, target, budget);
        if (!reply.failed() && keptAnswerBytes_ + reply.property.bytes.size() <= kMostKeptAnswerBytes) {
            keptAnswerBytes_ += reply.property.bytes.size();
            keptAnswers_.insert(target, reply);
        }
        return reply;
    }

private:
    // One request to the owner of `selection`, as convert tells (convert keeps what it answered).
    Reply ask(Atom selection, Atom target, Budget& budget) {
        if (selection == clipboard_ && ownerUnresponsive_) return {Outcome::late, {}};
        if (budget.deadline <= x11::monotonicSeconds()) return {Outcome::late, {}};
        bool itsOwn = false;  // the request left unanswered is this one
        if (auto ended = awaitLeftUnanswered(selection, target, budget, itsOwn)) return *ended;
        if (!itsOwn) request(selection, target);
        const Atom property = awaitedProperty_;
        bool slow = false;
        if (!awaitAnswer(
                budget, [&] { return answer_.has_value(); }, slow)) {
            if (slow) return abandon(selection, property, Outcome::late, true);
            // Still awaited: its answer lands on a property no later request uses.
            retire(property);
            unansweredSince_ = askedAt_;
            return {Outcome::late, {}};
        }
        if (answer_->property == None) {
            awaitedProperty_ = None;
            return {Outcome::refused, {}};
        }
        return receive(selection, property, budget);
    }

    // Waits for `done` as long as one answer may take: the budget's answer time, at most kAnswerTimeout,
    // within its deadline. `slow`: the owner let a whole kAnswerTimeout pass.
    template <class Done>
    bool awaitAnswer(const Budget& budget, Done done, bool& slow) {
        const double wait =
            std::min({kAnswerTimeout, budget.answerTimeout, budget.deadline - x11::monotonicSeconds()});
        if (wait > 0 && waitFor(done, wait)) return true;
        slow = wait >= kAnswerTimeout;
        return false;
    }

    // A request an earlier read left unanswered: given up where it is old or went to another selection (its
    // answer lands on a property no later request uses, and its owner's silence says nothing of this one's);
    // else waited for, and taken as this read's own answer where it asks the same (`itsOwn`). The reply
    // where this read ends there.
    std::optional<Reply> awaitLeftUnanswered(Atom selection, Atom target, const Budget& budget,
                                             bool& itsOwn) {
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
            if (answer_->property != None) XDeleteProperty(display_, window_, answer_->property);
            awaitedProperty_ = None;
        }
        return std::nullopt;
    }

    // Asks the owner of `selection` for `target`, onto a property of its own.
    void request(Atom selection, Atom target) {
        const Atom fresh = transferProperties_[nextProperty_++ % transferProperties_.size()];
        XDeleteProperty(display_, window_, fresh);
        awaitedSelection_ = selection;
        awaitedTarget_ = target;
        awaitedProperty_ = fresh;
        answer_.reset();
        XConvertSelection(display_, selection, target, fresh, window_, CurrentTime);
        askedAt_ = x11::monotonicSeconds();
    }

    // A request given up: its answer may still land on `property`, which no later one uses. An owner that
    // let a whole answer time pass (`slow`) is not asked again until the clipboard changes.
    Reply abandon(Atom selection, Atom property, Outcome outcome, bool slow) {
        awaitedProperty_ = None;
        retire(property);
        if (slow && selection == clipboard_) ownerUnresponsive_ = true;
        return Reply{outcome, {}};
    }

    // The answer on `property`: in one piece, or incrementally, the owner naming a lower bound of the size
    // first, each deletion of ours asking for the next chunk, and an empty chunk ending the transfer.
    Reply receive(Atom selection, Atom property, Budget& budget) {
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
        if (first->bytes.size() >= 4) std::memcpy(&announced, first->bytes.constData(), 4);
        if (qsizetype(announced) > budget.bytes)
            return abandon(selection, property, Outcome::tooLarge, false);
        Property whole;
        newValues_ = 0;
        XDeleteProperty(display_, window_, property);
        while (true) {
            bool slow = false;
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

public:
    // What the clipboard's owner offers, asked once per epoch (unless the read ran out of its own time
    // before the owner answered). No owner offers nothing.
    Offer clipboardOffer(Budget& budget) {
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

    Atom atomOf(const Offer& offer, const QString& target) {
        const Atom known = offer.atoms.value(target, None);
        return known != None ? known : XInternAtom(display_, target.toUtf8().constData(), False);
    }

    // The clipboard owner's plain text, as UTF-8.
    Reply clipboardText(const Offer& offer, Budget& budget) {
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
            if (reply.failed()) return reply;
            if (reply.outcome != Outcome::answered || reply.property.format != 8) continue;
            if (reply.property.type == XA_STRING) {
                reply.property.bytes = QString::fromLatin1(reply.property.bytes).toUtf8();
                return reply;
            }
            if (reply.property.type == utf8String_ || target != QLatin1String("TEXT")) return reply;
        }
        return {Outcome::refused, {}};
    }

    // Every type the clipboard's owner offers with its data, within the budget; nothing when that could not
    // be read whole.
    std::optional<PasteboardItemData> clipboardContents(Budget& budget) {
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
            const Reply reply = type == pasteboard::StringType
                                    ? clipboardText(offer, budget)
                                    : convert(clipboard_, atomOf(offer, type), budget);
            if (reply.failed()) return std::nullopt;
            if (reply.outcome == Outcome::answered) item.append({type, reply.property.bytes});
        }
        return item;
    }

private:
    explicit ForeignSelectionReader(Display* display) : display_(display) {
        x11::tolerateErrors(display_);
        const char* names[] = {"CLIPBOARD",
                               "TARGETS",
                               "INCR",
                               "UTF8_STRING",
                               "_QUENMAR_CLIPBOARD_0",
                               "_QUENMAR_CLIPBOARD_1",
                               "_QUENMAR_CLIPBOARD_2",
                               "_QUENMAR_CLIPBOARD_3"};
        Atom atoms[std::size(names)];
        XInternAtoms(display_, const_cast<char**>(names), int(std::size(names)), False, atoms);
        clipboard_ = atoms[0];
        targets_ = atoms[1];
        incr_ = atoms[2];
        utf8String_ = atoms[3];
        std::copy(atoms + 4, atoms + 8, transferProperties_.begin());
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, CopyFromParent,
                                InputOnly, CopyFromParent, CWEventMask, &attributes);
        XFlush(display_);
        thread_ = std::thread([this] { work(); });
    }

    void work() {
        std::unique_lock lock(queueMutex_);
        while (true) {
            queueChanged_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            const std::shared_ptr<ReadJob> job = queue_.front();
            queue_.pop_front();
            lock.unlock();
            job->work();
            job->done.store(true, std::memory_order_release);
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(job->ended, &one, sizeof one);
            lock.lock();
        }
    }

    bool stopping() {
        std::lock_guard lock(queueMutex_);
        return stopping_;
    }

    void drain() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == SelectionNotify && event.xselection.requestor == window_) {
                const XSelectionEvent& notify = event.xselection;
                if (notify.selection == awaitedSelection_ && notify.target == awaitedTarget_ &&
                    (notify.property == None || notify.property == awaitedProperty_)) {
                    answer_ = notify;
                }
            } else if (event.type == PropertyNotify && event.xproperty.window == window_ &&
                       event.xproperty.atom == awaitedProperty_ &&
                       event.xproperty.state == PropertyNewValue) {
                ++newValues_;
            }
        }
    }

    // Handles events until `done` or the timeout; a reader being closed waits no more.
    template <class Done>
    bool waitFor(Done done, double timeout) {
        const double deadline = x11::monotonicSeconds() + timeout;
        while (true) {
            drain();
            if (done()) return true;
            const double remaining = deadline - x11::monotonicSeconds();
            if (remaining <= 0 || stopping()) return false;
            awaitConnection(display_, std::min(remaining, 0.1));
        }
    }

    // The property on our window, at most `maxBytes` of it (and a little more, so that a larger one shows),
    // read in pieces until `deadline`: a large property comes slowly from a busy server.
    std::optional<Property> readProperty(Atom property, bool remove, qsizetype maxBytes, double deadline) {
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
                    const auto v = std::uint32_t(reinterpret_cast<const long*>(data)[i]);
                    p.bytes.append(reinterpret_cast<const char*>(&v), 4);
                }
            }
            offset += long(items * unsigned(format) / 32);
            if (data) XFree(data);
            if (p.bytes.size() > maxBytes) {
                p.tooLarge = true;
                break;
            }
            if (after == 0 || items == 0) break;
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

    // The request left unanswered is given up: its answer, if it ever comes, is not waited for.
    void forgetUnanswered() {
        unansweredSince_.reset();
        awaitedProperty_ = None;
        answer_.reset();
    }

    // An answer may still land on a property whose request we gave up: requests from now on use another.
    void retire(Atom property) {
        for (Atom& a : transferProperties_) {
            if (a != property) continue;
            const QByteArray name = "_QUENMAR_CLIPBOARD_" + QByteArray::number(4 + retiredProperties_++);
            a = XInternAtom(display_, name.constData(), False);
        }
    }

    Display* display_;
    Window window_ = None;
    Atom clipboard_ = None, targets_ = None, incr_ = None, utf8String_ = None;
    std::array<Atom, 4> transferProperties_{};
    unsigned nextProperty_ = 0;
    int retiredProperties_ = 0;
    QHash<Atom, QString> atomNames_;

    // What the clipboard's owner offered in this epoch, and whether it stopped answering.
    std::int64_t epoch_ = -1;
    std::optional<Offer> cachedOffer_;
    bool ownerUnresponsive_ = false;
    QHash<Atom, Reply> keptAnswers_;  // by target, each answered or refused
    qsizetype keptAnswerBytes_ = 0;

    // The answer the current read waits for, or the one a read gave up waiting for (see convert).
    Atom awaitedSelection_ = None, awaitedTarget_ = None, awaitedProperty_ = None;
    std::optional<XSelectionEvent> answer_;
    double askedAt_ = 0;
    std::optional<double> unansweredSince_;  // when the request left unanswered was made
    int newValues_ = 0;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<std::shared_ptr<ReadJob>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<XlibPasteboard::State*>& livePasteboards() {
    static std::set<XlibPasteboard::State*> live;
    return live;
}

void handOverFromPostRoutine();

}  // namespace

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
    Atom holdSelection = None;
    std::unique_ptr<x11::SelectionServer> holdServer;
    HeldContentsOffer heldOffer;

    std::int64_t count = 0;
    Window lastOwner = None;  // without XFixes: owner changes are seen by polling
    // The person's hand: presses that reached a program, since the last change.
    x11::PersonsHand hand;
    bool handSeen = false;
    std::vector<x11::XClient> pendingPresses;
    // Each of the last changes, by the count it made: its owner's window (None where not told) and client,
    // whether it was our own write, the programs the person's presses reached since the change before it,
    // and the owner's processes once asked.
    struct OwnerChange {
        std::int64_t count;
        Window owner;
        bool ours;
        x11::XClient client;
        std::vector<x11::XClient> reached;
        std::optional<QList<std::int32_t>> processes;
    };
    std::deque<OwnerChange> ownerHistory;
    // Enough for two clipboard managers copying each other's copies for a while between two looks.
    static constexpr std::size_t kOwnerHistory = 256;

    void changed(Window owner, bool ours) {
        ++count;
        const x11::XClient client =
            ours || owner == None ? x11::XClient{} : x11::clientOfWindow(display, owner);
        ownerHistory.push_back({count, owner, ours, client, std::move(pendingPresses), std::nullopt});
        pendingPresses.clear();
        if (ownerHistory.size() > kOwnerHistory) ownerHistory.pop_front();
    }

    // Whether the person's hand reached the program that made the change at `index` of the history after
    // change `since`. Without XFixes or XInput 2 nothing tells: every change by another program is theirs.
    bool reachedOwner(std::size_t index, std::int64_t since) const {
        const OwnerChange& change = ownerHistory[index];
        if (change.ours) return false;
        if (!handSeen || !xfixes) return true;
        for (std::size_t i = 0; i <= index; ++i) {
            if (ownerHistory[i].count <= since) continue;
            for (const x11::XClient& pressed : ownerHistory[i].reached) {
                if (x11::sameProgram(pressed, change.client)) return true;
            }
        }
        return false;
    }

    // Whether a change the person's hand made came after change `since`.
    bool personsChangeSince(std::int64_t since) const {
        for (std::size_t i = 0; i < ownerHistory.size(); ++i) {
            if (ownerHistory[i].count > since && reachedOwner(i, since)) return true;
        }
        return false;
    }

    // The programs the person's presses reached after change `since`, those after the last change too.
    std::vector<x11::XClient> reachedSince(std::int64_t since) const {
        std::vector<x11::XClient> reached;
        for (const OwnerChange& change : ownerHistory) {
            if (change.count > since)
                reached.insert(reached.end(), change.reached.begin(), change.reached.end());
        }
        reached.insert(reached.end(), pendingPresses.begin(), pendingPresses.end());
        return reached;
    }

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

    ~State() {
        stopWatching();
        reader.reset();
        holdServer.reset();
        server.reset();
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
            x11::stopToleratingErrors(display);
        }
    }

    bool open() {
        if (opened) return display != nullptr;
        opened = true;
        display = XOpenDisplay(nullptr);
        if (!display) return false;
        x11::tolerateErrors(display);
        const char* names[] = {"CLIPBOARD", "_QUENMAR_CLIPBOARD_TIME", "CLIPBOARD_MANAGER", "SAVE_TARGETS",
                               kHoldSelection};
        Atom atoms[std::size(names)];
        XInternAtoms(display, const_cast<char**>(names), int(std::size(names)), False, atoms);
        clipboard = atoms[0];
        stamp = atoms[1];
        manager = atoms[2];
        saveTargets = atoms[3];
        holdSelection = atoms[4];
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent,
                               InputOnly, CopyFromParent, CWEventMask, &attributes);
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
        lastOwner = XGetSelectionOwner(display, clipboard);
        server = std::make_unique<x11::SelectionServer>(display, window, clipboard);
        holdServer = std::make_unique<x11::SelectionServer>(display, window, holdSelection);
        handSeen = hand.listen(display);
        return true;
    }

    // The process of the client that made `requestor` (a reader's window, or an owner's), with its numbers in
    // nested process namespaces: the X server knows it for a local client (X-Resource 1.2), by the number
    // /proc here gives it; otherwise the window may name it (_NET_WM_PID, as toolkits set it on their
    // windows), by the number it knows itself by. Empty when neither tells.
    QList<std::int32_t> processesOfWindow(Window requestor) {
        if (xres) {
            if (const auto pid = clientProcessOfWindow(display, requestor))
                return processIdsInNamespaces(*pid);
        }
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        QList<std::int32_t> pids;
        if (XGetWindowProperty(display, requestor, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && format == 32 && items == 1) {
            const unsigned long value = *reinterpret_cast<unsigned long*>(data);
            if (value > 0 && value <= 0x7fffffff) pids.append(std::int32_t(value));
        }
        if (data) XFree(data);
        return pids;
    }

    // A thread of the pasteboard's own answers other programs' requests (and reads the server's other events)
    // whatever the threads that use the pasteboard are doing: a program pasting what we staged waits for our
    // answer, and answers nothing else meanwhile (our accessibility questions included) until it gives up.
    void watchConnection() {
        if (watcher.joinable() || !display) return;
        wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake < 0) return;
        watcher = std::thread([this] { watch(); });
    }

    void watch() {
        const int connection = ConnectionNumber(display);
        while (!stopping.load()) {
            pollfd p[2] = {{connection, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (p[1].revents || (p[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return;
            std::lock_guard lock(mutex);
            drain();
        }
    }

    void stopWatching() {
        if (!watcher.joinable()) return;
        stopping = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written =
            ::write(wake, &one, sizeof one);  // a counter: never full here
        watcher.join();
        ::close(wake);
    }

    void dispatch(XEvent& event) {
        if (const auto reached = hand.press(event)) {
            pendingPresses.push_back(*reached);
            if (pendingPresses.size() > kMostPressesKept) pendingPresses.erase(pendingPresses.begin());
            return;
        }
        if (xfixes && event.type == xfixesEventBase + XFixesSelectionNotify) {
            const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            // Our own changes were counted when we made them.
            if (notify.selection == clipboard && notify.owner != window) changed(notify.owner, false);
            return;
        }
        if (server->handle(event)) {
            if (event.type == SelectionClear && !xfixes) changed(None, false);
            return;
        }
        if (holdServer->handle(event)) return;
        if (event.type == SelectionNotify && event.xselection.requestor == window) {
            if (event.xselection.selection == manager && event.xselection.target == saveTargets)
                managerAnswer = event.xselection;
            return;
        }
        if (event.type == PropertyNotify && event.xproperty.window == window && event.xproperty.atom == stamp)
            stampTime = event.xproperty.time;
    }

    // Handles everything the server has sent so far.
    void drain() {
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

    // Makes sure every event the server sent before now has been handled.
    void sync() {
        if (!display) return;
        XSync(display, False);
        if (!xfixes) {
            const Window owner = XGetSelectionOwner(display, clipboard);
            if (owner != lastOwner && owner != window) changed(owner, false);
            lastOwner = owner;
        }
        // Last: a round trip reads the events that came before its reply into the library's queue.
        drain();
    }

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

    std::optional<Time> serverTime() {
        stampTime.reset();
        XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
        waitFor([&] { return stampTime.has_value(); }, kAnswerTimeout);
        return stampTime;
    }

    // The reader of other owners' contents; nothing without a display.
    ForeignSelectionReader* foreignReader() {
        if (!readerOpened) {
            readerOpened = true;
            reader = ForeignSelectionReader::open();
            if (reader) readerWindow = reader->window();
        }
        return reader.get();
    }

    // Our own contents, every type with its data (promised data made now); nothing when larger than `bytes`.
    std::optional<PasteboardItemData> ownContents(qsizetype bytes) {
        PasteboardItemData item;
        QStringList targetList;
        for (const std::string& t : server->targetNames()) targetList << QString::fromStdString(t);
        for (const QString& type : typesOfTargets(targetList)) {
            const auto data = ownText(type);
            if (!data) continue;
            bytes -= data->size();
            if (bytes < 0) return std::nullopt;
            item.append({type, *data});
        }
        return item;
    }

    std::optional<QByteArray> ownData(const QString& type) {
        // The plain-text type is what a reader of UTF8_STRING gets.
        const std::string target =
            type == pasteboard::StringType ? std::string("UTF8_STRING") : type.toStdString();
        auto bytes = server->dataOfTarget(target);
        if (!bytes) return std::nullopt;
        return toQByteArray(*bytes);
    }

    // Our own data of a type, plain text also from "text/plain".
    std::optional<QByteArray> ownText(const QString& type) {
        auto result = ownData(type);
        if (!result && type == pasteboard::StringType) result = ownData(kTextPlain);
        return result;
    }

    bool take(x11::ClipboardContents contents, x11::SelectionServer::Provider provider,
              x11::SelectionServer::ReadObserver observer = {}) {
        sync();
        const auto time = serverTime();
        changed(window, true);
        if (!time) return false;
        const bool owned = server->own(*time, std::move(contents), std::move(provider), std::move(observer));
        lastOwner = window;
        drain();
        return owned;
    }

    // The protocol that asks a clipboard manager to copy our contents; whether it answered.
    bool saveToManager() {
        if (XGetSelectionOwner(display, manager) == None) return false;
        managerAnswer.reset();
        server->askToSave(manager, saveTargets, XInternAtom(display, "_QUENMAR_SAVE_TARGETS", False));
        return waitFor([&] { return managerAnswer.has_value(); }, kManagerTimeout);
    }

    // Writes `item`, eager data only, as a write of the pasteboard does.
    bool write(const PasteboardItem& item, x11::SelectionServer::Provider provider = {},
               x11::SelectionServer::ReadObserver observer = {}) {
        afterEnd.reset();
        x11::ClipboardContents contents = contentsOf(item);
        lastWritePrivate = isPrivate(item);
        lastWrite = {};
        if (!lastWritePrivate) lastWrite.data = contents.data;
        return take(std::move(contents), std::move(provider), std::move(observer));
    }

    // This process holds the person's contents for another process of ours (offerHeldContents): it owns the
    // hold's selection and answers its one type from `offer`; an empty offer gives the selection up.
    void offerHeld(HeldContentsOffer offer) {
        if (!offer.answer) {
            heldOffer = {};
            holdServer->release();
            XFlush(display);
            return;
        }
        heldOffer = std::move(offer);
        if (holdServer->owns()) return;
        sync();
        const auto time = serverTime();
        if (!time) return;
        x11::ClipboardContents contents;
        contents.promised = {kHeldContentsType};
        // Both run with the state locked, from the server's handling of a request.
        holdServer->own(
            *time, std::move(contents),
            [this](const std::string&) {
                // Once the person copied, nothing of ours stands in their place any more.
                if (!heldOffer.answer || personsChangeSince(heldOffer.since)) return Bytes{};
                return toBytes(heldOffer.answer(QString::fromLatin1(kHeldContentsType)));
            },
            [this](Window requestor, const std::string& type) {
                if (heldOffer.onAsked)
                    heldOffer.onAsked(QString::fromStdString(type), processesOfWindow(requestor));
            });
        drain();
    }

    void handOver() {
        if (handedOver || !display) return;
        handedOver = true;
        sync();
        if (afterEnd && handOverAfterEnd()) return;
        if (!server->owns() || lastWritePrivate || lastWrite.empty()) return;
        if (saveToManager()) return;
        if (const QString failure = keep({lastWrite, std::nullopt, 0, {}, {}, 0}); !failure.isEmpty()) {
            qWarning().noquote()
                << QStringLiteral("The clipboard's contents end with this program: %1.").arg(failure);
        }
    }

    // What the end leaves to outlive it (keepAfterEnd), handed to the keeper: a rewrite a late paste may
    // still take, served until its time is up, then the person's contents in its place; then a watch for
    // changes nobody's hand made. Whether that is taken care of (the plain hand-over follows where not).
    bool handOverAfterEnd() {
        const ClipboardAfterEnd plan = std::move(*afterEnd);
        afterEnd.reset();
        const double elapsed = x11::monotonicSeconds() - afterEndAt;
        const double served = plan.servedFor > 0 ? plan.servedFor - elapsed : 0;
        const double watched = plan.watchedFor + std::min(0.0, plan.servedFor - elapsed);
        // The person copied since: their copy stands, and nothing of ours comes back over it.
        if (personsChangeSince(plan.since)) return false;
        const PasteboardItem person =
            plan.person.isEmpty() ? PasteboardItem{} : mergedItem(itemsOf(plan.person));
        const bool personPrivate = plan.person.isEmpty() || isPrivate(person);
        // Someone else holds the clipboard now: a copy of ours nobody's hand made (a clipboard manager's),
        // which still stands for what we left there.
        const Window holder = server->owns() ? None : XGetSelectionOwner(display, clipboard);
        x11::KeeperHandOver keeper;
        keeper.reached = reachedSince(plan.since);
        for (const QByteArray& text : plan.ours.mid(0, int(x11::kMostKeeperTexts)))
            keeper.ours.push_back(toBytes(text));
        keeper.target = plan.target;
        keeper.watchMs =
            std::uint64_t(std::clamp(std::ceil(watched * 1000), 0.0, double(x11::kLongestKeeperWaitMs)));
        if (served > 0) {
            // Nothing stands where the rewrite was: the person's contents come back now.
            if (!server->owns() && holder == None) {
                write(person);
                return false;
            }
            // What stands on the clipboard now stays there, with the markers that keep clipboard managers
            // away, until the person's contents are due; never offered to a clipboard manager, which would
            // keep the rewrite for good. Private contents of the person's end with this program, as they
            // would have at once: at the deadline the clipboard is left to nobody.
            keeper.now = server->contentsNow();
            x11::KeeperHandOver::Later later;
            later.afterMs = std::min(x11::kLongestKeeperWaitMs, std::uint64_t(std::ceil(served * 1000)));
            if (!personPrivate) later.contents = contentsOf(person);
            keeper.later = std::move(later);
            const QString failure = keep(keeper, holder);
            if (failure.isEmpty()) return true;
            qWarning().noquote()
                << QStringLiteral("The clipboard's contents come back now: %1.").arg(failure);
            write(person);
            return false;
        }
        // The person's contents stand on the clipboard (ours, or a copy of them): the keeper serves them and
        // watches the rest of the while. Private ones never leave this process.
        if (keeper.watchMs == 0 || personPrivate) return false;
        keeper.now = contentsOf(person);
        return keep(keeper, holder).isEmpty();
    }

    // Starts the keeper with `handOver` and serves our contents until it has taken them over; why it could
    // not be started, else nothing.
    QString keep(const x11::KeeperHandOver& handOver, Window holder = None) {
        const ClipboardKeeperLaunch keeper = startClipboardKeeper(handOver, window, holder);
        if (keeper.done < 0) return keeper.failure;
        // Serve until the keeper has taken the clipboard (or left it to someone else): it then closes its
        // end of the socket.
        const double deadline = x11::monotonicSeconds() + kKeeperTimeout;
        while (true) {
            drain();
            const double remaining = deadline - x11::monotonicSeconds();
            if (remaining <= 0) break;
            pollfd p[2] = {{keeper.done, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
            ::poll(p, 2, int(std::ceil(remaining * 1000)));
            if (p[0].revents) {
                char byte;
                if (::recv(keeper.done, &byte, 1, MSG_DONTWAIT) <= 0) break;
            }
        }
        ::close(keeper.done);
        sync();
        return {};
    }
};

namespace {

void handOverFromPostRoutine() {
    // The application object is going away: last chance while its thread still runs.
    std::vector<std::shared_ptr<XlibPasteboard::State>> states;
    {
        std::lock_guard lock(registryMutex());
        for (XlibPasteboard::State* s : livePasteboards()) {
            if (auto shared = s->self.lock()) states.push_back(shared);
        }
    }
    for (const auto& state : states) {
        std::lock_guard lock(state->mutex);
        state->handOver();
    }
}

}  // namespace

XlibPasteboard::XlibPasteboard() : state_(std::make_shared<State>()) {
    state_->self = state_;
    {
        std::lock_guard lock(registryMutex());
        livePasteboards().insert(state_.get());
    }
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(handOverFromPostRoutine); });
}

XlibPasteboard::~XlibPasteboard() {
    {
        std::lock_guard lock(registryMutex());
        livePasteboards().erase(state_.get());
    }
    std::lock_guard lock(state_->mutex);
    state_->handOver();
}

void XlibPasteboard::handOver() {
    std::lock_guard lock(state_->mutex);
    state_->handOver();
}

std::int64_t XlibPasteboard::changeCount() {
    std::lock_guard lock(state_->mutex);
    if (state_->open()) state_->sync();
    return state_->count;
}

std::int64_t XlibPasteboard::clearContents() {
    std::lock_guard lock(state_->mutex);
    if (!state_->open()) return ++state_->count;
    state_->write(PasteboardItem{});
    return state_->count;
}

QList<QStringList> XlibPasteboard::itemTypes() {
    QStringList targets;
    ForeignSelectionReader* reader = nullptr;
    std::int64_t epoch = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->open()) return {};
        state_->sync();
        if (state_->server->owns()) {
            for (const std::string& t : state_->server->targetNames()) targets << QString::fromStdString(t);
        } else {
            reader = state_->foreignReader();
            epoch = state_->count;
        }
    }
    // Not under the lock: the application's event loop turns while the owner answers, and takes it.
    if (reader) {
        targets = reader
                      ->run(epoch,
                            [](ForeignSelectionReader& r) {
                                Budget budget = oneTypeBudget();
                                return r.clipboardOffer(budget).targets;
                            })
                      .value_or(QStringList());
    }
    const QStringList types = typesOfTargets(targets);
    if (types.isEmpty()) return {};
    return {types};
}

std::optional<QByteArray> XlibPasteboard::data(int item, const QString& type) {
    ForeignSelectionReader* reader = nullptr;
    std::int64_t epoch = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (item != 0 || !state_->open()) return std::nullopt;
        state_->sync();
        if (state_->server->owns()) {
            auto result = state_->ownText(type);
            state_->drain();
            return result;
        }
        reader = state_->foreignReader();
        epoch = state_->count;
    }
    if (!reader) return std::nullopt;
    const auto reply = reader->run(epoch, [&type](ForeignSelectionReader& r) {
        Budget budget = oneTypeBudget();
        const Offer offer = r.clipboardOffer(budget);
        return type == pasteboard::StringType ? r.clipboardText(offer, budget)
                                              : r.convert(r.clipboard(), r.atomOf(offer, type), budget);
    });
    if (!reply || reply->outcome != Outcome::answered) return std::nullopt;
    return reply->property.bytes;
}

std::optional<QList<PasteboardItemData>> XlibPasteboard::readAll(const PasteboardReadLimits& limits) {
    Budget budget{x11::monotonicSeconds() + limits.timeout, qsizetype(limits.maxBytes), limits.answerTimeout};
    std::optional<PasteboardItemData> item;
    ForeignSelectionReader* reader = nullptr;
    std::int64_t countBefore = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->open()) return QList<PasteboardItemData>{};
        state_->sync();
        countBefore = state_->count;
        if (state_->server->owns()) {
            item = state_->ownContents(budget.bytes);
        } else {
            reader = state_->foreignReader();
            if (!reader) return std::nullopt;
        }
    }
    if (reader) {
        item = reader
                   ->run(countBefore,
                         [&budget](ForeignSelectionReader& r) { return r.clipboardContents(budget); })
                   .value_or(std::nullopt);
    }
    // Contents that changed meanwhile were not read whole either.
    std::lock_guard lock(state_->mutex);
    state_->sync();
    if (!item || state_->count != countBefore) return std::nullopt;
    if (item->isEmpty()) return QList<PasteboardItemData>{};
    return QList<PasteboardItemData>{*item};
}

void XlibPasteboard::offerHeldContents(HeldContentsOffer offer) {
    std::lock_guard lock(state_->mutex);
    if (!state_->open() || state_->handedOver) return;
    state_->offerHeld(std::move(offer));
}

std::optional<QByteArray> XlibPasteboard::heldContentsElsewhere(const PasteboardReadLimits& limits) {
    ForeignSelectionReader* reader = nullptr;
    std::int64_t epoch = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->open()) return std::nullopt;
        state_->sync();
        const Window holder = XGetSelectionOwner(state_->display, state_->holdSelection);
        if (holder == None || holder == state_->window) return std::nullopt;
        reader = state_->foreignReader();
        epoch = state_->count;
    }
    if (!reader) return std::nullopt;
    const auto reply = reader->run(epoch, [&](ForeignSelectionReader& r) {
        Budget budget{x11::monotonicSeconds() + limits.timeout, qsizetype(limits.maxBytes),
                      limits.answerTimeout};
        return r.convert(r.atomNamed(kHoldSelection), r.atomNamed(kHeldContentsType), budget);
    });
    if (!reply || reply->outcome == Outcome::late) return QByteArray();
    if (reply->outcome != Outcome::answered || reply->property.bytes.isEmpty()) return std::nullopt;
    return reply->property.bytes;
}

bool XlibPasteboard::writeItems(const QList<PasteboardItem>& items) {
    if (items.isEmpty()) return true;
    const PasteboardItem merged = mergedItem(items);
    x11::SelectionServer::Provider provider;
    if (merged.provider) {
        provider = [p = merged.provider](const std::string& type) {
            return toBytes(p(QString::fromStdString(type)));
        };
    }
    x11::SelectionServer::ReadObserver observer;
    if (merged.onRead) {
        // Runs while the state is locked, from the server's handling of a request.
        observer = [onRead = merged.onRead, state = state_.get()](Window requestor, const std::string& type) {
            if (requestor == state->readerWindow) return;  // our own read, racing a write of ours
            onRead(QString::fromStdString(type), state->processesOfWindow(requestor));
        };
    }

    std::lock_guard lock(state_->mutex);
    if (!state_->open()) return false;
    return state_->write(merged, std::move(provider), std::move(observer));
}

void XlibPasteboard::keepAfterEnd(const ClipboardAfterEnd& after) {
    {
        std::lock_guard lock(state_->mutex);
        // Left for the hand-over at this process's end; one that already ran cannot keep anything more.
        if (!state_->handedOver && state_->open()) {
            state_->afterEnd = after;
            state_->afterEndAt = x11::monotonicSeconds();
            return;
        }
    }
    Pasteboard::keepAfterEnd(after);
}

QList<std::int32_t> XlibPasteboard::ownerProcesses() {
    std::lock_guard lock(state_->mutex);
    if (!state_->open()) return {};
    state_->sync();
    if (state_->server->owns()) return {std::int32_t(::getpid())};
    const Window owner = XGetSelectionOwner(state_->display, state_->clipboard);
    if (owner == None) return {};
    return state_->processesOfWindow(owner);
}

QList<PasteboardOwnerChange> XlibPasteboard::changesSince(std::int64_t changeCount) {
    std::lock_guard lock(state_->mutex);
    if (!state_->open()) return {};
    state_->sync();
    QList<PasteboardOwnerChange> changes;
    if (!state_->xfixes) {
        // Only that the count moved, by nobody known: anyone's copy.
        if (state_->count > changeCount) changes.append({state_->count, {}, false, true});
        return changes;
    }
    for (std::size_t i = 0; i < state_->ownerHistory.size(); ++i) {
        auto& change = state_->ownerHistory[i];
        if (change.count <= changeCount) continue;
        if (!change.processes) {
            change.processes = change.ours            ? QList<std::int32_t>{std::int32_t(::getpid())}
                               : change.owner == None ? QList<std::int32_t>{}
                                                      : state_->processesOfWindow(change.owner);
        }
        changes.append({change.count, *change.processes, change.ours, state_->reachedOwner(i, changeCount)});
    }
    return changes;
}

std::optional<QString> XlibPasteboard::primaryText(double timeout) {
    Budget budget{x11::monotonicSeconds() + timeout, qsizetype(64) << 20, timeout};
    ForeignSelectionReader* reader = nullptr;
    std::int64_t epoch = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->open() || XGetSelectionOwner(state_->display, XA_PRIMARY) == None) return std::nullopt;
        reader = state_->foreignReader();
        epoch = state_->count;
    }
    if (!reader) return std::nullopt;
    const auto reply = reader->run(epoch, [&budget](ForeignSelectionReader& r) {
        return r.convert(XA_PRIMARY, r.utf8String(), budget);
    });
    if (!reply || reply->outcome != Outcome::answered || reply->property.format != 8) return std::nullopt;
    return QString::fromUtf8(reply->property.bytes);
}

std::optional<QString> XlibPasteboard::string() {
    auto bytes = data(0, pasteboard::StringType);
    if (!bytes) return std::nullopt;
    return QString::fromUtf8(*bytes);
}

}  // namespace quenmar::platform
