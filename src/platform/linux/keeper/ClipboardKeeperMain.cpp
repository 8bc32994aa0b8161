// quenmar-clipboard-keeper: keeps serving clipboard contents after the program that put them there ended
// (see ClipboardKeeper.h). Started by that program with the exiting owner's window (and the window of a
// clipboard manager holding a copy of what it left, where one does) as its arguments and the hand-over on its
// standard input. It goes through up to three phases:
//
//   - serving: a rewrite a busy program may still paste stays on the clipboard (or a clipboard manager's copy
//     of it): anything else nobody copied gives way to it, and another process of ours that asks is told
//     that its paste is still awaited, until its time is up; then the person's contents take its place;
//   - watching: for a while, a change nobody copied that is ours (the target's, one holding what we put there
//     or asked for, or a clipboard manager's copy of what stood before it where that was ours: late to take
//     a copy of ours over, or a program answering a copy key of ours late) is put right, until another
//     process of ours begins an operation (it asks for the person's contents first, as of any process of
//     ours: nothing is held in their place any more);
//   - keeping: the person's contents are served until anyone else takes the clipboard.
//
// Whose a change is, is told as in the programs (platform::PasteboardOwnerChange): a change the person
// copied (a copy key or a menu's Copy reached its program) is theirs, and ends everything at once; nothing of
// ours is put over it. A change nobody copied that is not ours and holds something new is someone else's
// doing, and is left alone as theirs is. The person's hand is watched from the start, and the programs their
// copies reached before (since the operation began) come with the hand-over.
//
// Ending signals (TERM, INT, HUP, QUIT, ALRM; one ignored when the keeper started stays ignored) end it as
// they end the programs: an awaited paste still gets the rewrite until its time is up, the person's contents
// then take its place, and are handed to a clipboard manager where one takes them (the freedesktop
// clipboard-manager convention); otherwise the keeper says on its standard error what becomes of them (a
// clipboard manager that runs keeps them in its history, or they end here). A second signal ends it within
// two seconds: the person's contents go back on the clipboard first, until another program has read them, so
// that the last thing a clipboard manager sees is theirs, never the rewrite. Whoever asked for the clipboard
// before the keeper goes gets an answer.
#include "platform/HoldSelectionProtocol.h"
#include "platform/linux/ClipboardContents.h"
#include "platform/linux/ClipboardManagers.h"
#include "platform/linux/PersonsHand.h"
#include "platform/linux/X11SelectionServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace quenmar::platform::x11;
namespace hold_selection = quenmar::platform::hold_selection;

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM};
// How long a clipboard manager may take to save the contents when the keeper ends, and how long one that
// takes every copy over may take to take them.
constexpr double kManagerWaitMs = 2000;
constexpr double kTakeoverWaitMs = 1000;
// Ended by a second signal: how long at most the person's contents, put back, are served for clipboard
// managers to see them (and one that keeps them by the convention to take them) before the keeper ends; it
// ends as soon as another program has read them. Some managers look at the clipboard only every half second,
// later on a busy machine.
constexpr double kLastServeMs = 2000;
// How long an owner may take to give its text when a change is judged: a clipboard manager may answer each
// request seconds late.
constexpr double kOwnersTextWaitMs = 3000;
// The bytes of the answer that an awaited paste of ours gives another process of ours.
const Bytes kAwaitedAnswer(hold_selection::kAwaitedAnswer.begin(), hold_selection::kAwaitedAnswer.end());

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}
int connectionLost(Display*) {
    _exit(0);
}

std::string readAll(int fd) {
    std::string all;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            all.append(buffer, std::size_t(n));
        } else if (n == 0 || errno != EINTR) {
            return all;
        }
    }
}

// Tells the program that started us that we are done with the hand-over, whatever its outcome.
void closeInput() {
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0 && null != 0) {
        ::dup2(null, 0);
        ::close(null);
    }
}

double monotonicMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// What an owner gave when asked for its text: the text, that it has none, or no answer in time.
struct OwnersText {
    bool answered = false;
    std::optional<Bytes> text;
};

// The plain text of contents, where they have one.
std::optional<Bytes> textOf(const ClipboardContents& contents) {
    for (const auto& [type, bytes] : contents.data) {
        if (type == kUtf8TextType || type == kPlainTextType) return bytes;
    }
    return std::nullopt;
}

// The ending signals, read from a descriptor instead of handled; one ignored at start stays ignored.
int endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kEndingSignals) {
        struct sigaction current = {};
        if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&set, s);
    }
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
    return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

class Keeper {
public:
    Keeper(Display* d, KeeperHandOver handOver)
        : d_(d),
          w_(makeWindow(d)),
          clipboard_(XInternAtom(d, "CLIPBOARD", False)),
          hold_(XInternAtom(d, hold_selection::kSelection, False)),
          server_(d, w_, clipboard_),
          holdServer_(d, w_, hold_),
          handOver_(std::move(handOver)),
          reached_(handOver_.reached) {
        // What it serves carries on what the exiting program served: a late paste asks with the time of a
        // key pressed before the keeper took the clipboard, and still gets its contents.
        server_.answerEarlierRequests();
        holdServer_.answerEarlierRequests();
    }

    // Takes the clipboard from `exitingOwner` (or leaves a copy nobody's hand made where it stands); false
    // where there is nothing to do: the person copied since.
    bool start(Window exitingOwner, Window standIn) {
        hand_.listen(d_);
        int eventBase = 0, errorBase = 0;
        if (XFixesQueryExtension(d_, &eventBase, &errorBase)) {
            xfixesEvents_ = eventBase;
            XFixesSelectSelectionInput(d_, w_, clipboard_, XFixesSetSelectionOwnerNotifyMask);
        }
        const Window owner = XGetSelectionOwner(d_, clipboard_);
        if (owner != None && owner != exitingOwner && owner != standIn && byThePerson(owner)) return false;
        const bool ours = owner == None || owner == exitingOwner;
        if (ours && !server_.own(serverTime(), handOver_.now, {})) return false;
        served_ = handOver_.now;
        if (handOver_.later) {
            laterAt_ = monotonicMs() + double(handOver_.later->afterMs);
            // Another process of ours asking for the person's contents is told the paste is still awaited.
            ClipboardContents awaited;
            awaited.data.emplace_back(hold_selection::kType, kAwaitedAnswer);
            holdServer_.own(serverTime(), std::move(awaited), {});
            personsText_ = textOf(handOver_.later->contents);
        } else {
            person_ = std::move(handOver_.now);
            personsText_ = textOf(person_);
            startWatch();
        }
        handOver_.now = {};
        return true;
    }

    // The person's contents it serves go to a clipboard manager too where one runs, as any program's contents
    // do as it ends; never a rewrite still awaited, which the manager would keep for good.
    void offerToManager() {
        if (!handOver_.later && server_.owns()) saveToManager(kManagerWaitMs);
    }

    int run(int signals) {
        signals_ = signals;
        while (true) {
            while (XPending(d_) > 0) {
                XEvent event;
                XNextEvent(d_, &event);
                handle(event);
            }
            const bool transferring = server_.transferring();
            if (done_ && !transferring) return 0;
            // A second signal: the end now, the person's contents back first.
            if (hurry_) return finishNow();
            if (!done_ && handOver_.later && monotonicMs() >= laterAt_) putPersonBack();
            if (!done_ && watchUntil_ > 0 && monotonicMs() >= watchUntil_) watchOver();
            if (!done_ && ending_ && !handOver_.later) return finish();
            // Flushing a transfer's chunk may have read the reader's next request already: no waiting for it.
            if (XEventsQueued(d_, QueuedAlready) > 0) continue;
            pollfd p[2] = {{ConnectionNumber(d_), POLLIN, 0}, {signals_, POLLIN, 0}};
            ::poll(p, signals_ >= 0 ? 2 : 1, nextWakeMs(transferring));
            if (signals_ >= 0 && (p[1].revents & POLLIN)) readSignals();
        }
    }

    // The keeper's end: a reader whose request reached us before it goes gets its answer (the data while we
    // still own the clipboard, a refusal once we let it go), so that no reader waits for one that never
    // comes (a clipboard manager that looks as we end would wait seconds before it puts back what it saw).
    void leave() {
        answerRequestsQueued();
        server_.release();
        holdServer_.release();
        answerRequestsQueued();
    }

private:
    // Every selection request the server sent before now: answered by the server it was for.
    void answerRequestsQueued() {
        XSync(d_, False);
        XEvent event;
        while (XCheckTypedEvent(d_, SelectionRequest, &event)) {
            if (!server_.handle(event)) holdServer_.handle(event);
        }
        XFlush(d_);
    }

    static Window makeWindow(Display* d) {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        return XCreateWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                             CopyFromParent, CWEventMask, &attributes);
    }

    Time serverTime() {
        XChangeProperty(d_, w_, XInternAtom(d_, "_QUENMAR_CLIPBOARD_TIME", False), XA_STRING, 8,
                        PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent(d_, w_, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    // The first ending signal asks for the end once nothing is awaited; a second, for the end now.
    void readSignals() {
        signalfd_siginfo info;
        while (signals_ >= 0 && ::read(signals_, &info, sizeof info) == sizeof info) {
            if (ending_) hurry_ = true;
            ending_ = true;
        }
    }

    // Handles events and signals until `done` or `untilMs`; a second signal meanwhile ends the wait.
    template <class Done>
    void pump(double untilMs, Done done) {
        while (!done() && !hurry_) {
            while (XPending(d_) > 0 && !done()) {
                XEvent event;
                XNextEvent(d_, &event);
                handle(event);
            }
            server_.transferring();
            const double left = untilMs - monotonicMs();
            if (done() || left <= 0) return;
            pollfd p[2] = {{ConnectionNumber(d_), POLLIN, 0}, {signals_, POLLIN, 0}};
            ::poll(p, signals_ >= 0 ? 2 : 1, int(std::ceil(left)));
            if (signals_ >= 0 && (p[1].revents & POLLIN)) readSignals();
        }
    }

    bool byThePerson(Window owner) {
        const XClient client = clientOfWindow(d_, owner);
        if (!hand_.listening()) return true;
        return std::any_of(reached_.cbegin(), reached_.cend(),
                           [&](const XClient& pressed) { return sameProgram(pressed, client); });
    }

    void handle(XEvent& event) {
        if (const auto reached = hand_.press(event)) {
            // Only the person's copies are kept, the newest ones where there are very many.
            reached_.push_back(*reached);
            if (reached_.size() > kMostKeeperReached) reached_.erase(reached_.begin());
        } else if (xfixesEvents_ && event.type == xfixesEvents_ + XFixesSelectionNotify) {
            const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            if (notify.selection == clipboard_ && notify.owner != w_ && notify.owner != None)
                changed(notify.owner);
        } else if (event.type == SelectionNotify && event.xselection.requestor == w_ &&
                   event.xselection.selection == XInternAtom(d_, "CLIPBOARD_MANAGER", False)) {
            managerAnswered_ = true;
        } else if (!server_.handle(event)) {
            holdServer_.handle(event);
        }
    }

    // Someone else took the clipboard.
    void changed(Window owner) {
        // The person's copy: theirs stays, and nothing of ours comes over it.
        if (byThePerson(owner)) return stop();
        // Once only keeping, whoever took the clipboard keeps it.
        if (!handOver_.later && watchUntil_ == 0) return stop();
        // Nobody copied. While the rewrite is served, anything but a copy of it gives way to it: only the
        // rewrite may be pasted. Watching, something of ours gives way to the person's contents; a clipboard
        // manager's copy of theirs stays, and someone else's doing is left alone as the person's copy is.
        const Whose whose = whoseIs(owner);
        previousOurs_ = whose == Whose::ours || whose == Whose::rewrite;
        if (handOver_.later) {
            if (whose == Whose::rewrite) return;
            // What another program put there by itself comes back at the end, in place of the older
            // contents.
            if (whose == Whose::someoneElses) {
                if (auto theirs = ownersContents()) {
                    handOver_.later->contents = std::move(*theirs);
                    personsText_ = textOf(handOver_.later->contents);
                }
            }
            server_.own(serverTime(), served_, {});
            return;
        }
        if (whose == Whose::someoneElses) return stop();
        if (whose == Whose::ours) ownPerson();
    }

    enum class Whose { rewrite, ours, persons, someoneElses, unknown };
    // Whose a change nobody copied is: the rewrite served (a copy of it), something else of ours (the
    // target's, what we put there or asked for that is not the person's own text, or a clipboard manager's
    // copy of what stood before it where that was ours and the copy does not tell its text in time), the
    // person's own text (a manager's copy of it), someone else's (anything else: new contents), or unknown.
    Whose whoseIs(Window owner) {
        const XClient client = clientOfWindow(d_, owner);
        if (handOver_.target > 0 && client.pid > 0 && sameProgram({0, handOver_.target}, client)) {
            // What it holds is ours from now on: a clipboard manager's copy of it, however late, is ours too.
            const OwnersText targets = ownersText();
            if (targets.text && handOver_.ours.size() < kMostKeeperTexts &&
                std::find(handOver_.ours.cbegin(), handOver_.ours.cend(), *targets.text) ==
                    handOver_.ours.cend())
                handOver_.ours.push_back(*targets.text);
            return Whose::ours;
        }
        const OwnersText owners = ownersText();
        if (!owners.answered) return previousOurs_ ? Whose::ours : Whose::unknown;
        if (!owners.text) return Whose::someoneElses;  // no text at all: nothing of ours is
        const Bytes& text = *owners.text;
        const auto rewrite = textOf(served_);
        if (handOver_.later && rewrite && text == *rewrite) return Whose::rewrite;
        if (personsText_ && text == *personsText_) return Whose::persons;
        const bool ours =
            std::find(handOver_.ours.cbegin(), handOver_.ours.cend(), text) != handOver_.ours.cend();
        return ours ? Whose::ours : Whose::someoneElses;
    }

    void stop() {
        handOver_.later.reset();
        holdServer_.release();
        watchUntil_ = 0;
        done_ = true;
    }

    void putPersonBack() {
        ClipboardContents person = std::move(handOver_.later->contents);
        handOver_.later.reset();
        if (person.empty()) {
            // Private contents never leave the program that had them: the clipboard is left to nobody.
            if (server_.owns()) {
                server_.release();
            } else {
                XSetSelectionOwner(d_, clipboard_, None, serverTime());
            }
        } else {
            person_ = std::move(person);
            ownPerson();
        }
        XSync(d_, False);
        startWatch();
    }

    void ownPerson() {
        personRead_ = false;
        server_.own(serverTime(), person_, {}, [this](Window, const std::string&) { personRead_ = true; });
    }

    void startWatch() {
        watchUntil_ = handOver_.watchMs > 0 ? monotonicMs() + double(handOver_.watchMs) : 0;
        if (watchUntil_ == 0) return watchOver();
        // Another process of ours that begins an operation asks here first and is given the person's contents
        // (whatever a clipboard manager does with the clipboard meanwhile); the watch ends then, so that
        // nothing is put over what that operation does.
        ClipboardContents held;
        held.data.emplace_back(hold_selection::kType, encodeHeldContents(person_));
        holdServer_.own(serverTime(), std::move(held), {}, [this](Window, const std::string&) {
            if (watchUntil_ > 0) watchOver();
        });
    }

    void watchOver() {
        watchUntil_ = 0;
        holdServer_.release();
        if (!server_.owns()) done_ = true;
    }

    int nextWakeMs(bool transferring) const {
        double wake = transferring || ending_ ? 1000 : -1;
        for (const double at : {handOver_.later ? laterAt_ : 0.0, watchUntil_}) {
            if (at <= 0) continue;
            const double left = std::max(0.0, at - monotonicMs());
            wake = wake < 0 ? left : std::min(wake, left);
        }
        return wake < 0 ? -1 : int(std::ceil(wake));
    }

    // One answer of the clipboard's owner for `target`, in one piece, by `untilMs`: nothing where it did not
    // answer in time; `refused` where it has no such data (or sent it in pieces, which nothing of ours does).
    struct Answer {
        bool refused = false;
        Atom type = None;
        int format = 0;
        Bytes bytes;
    };
    std::optional<Answer> convertOnce(Atom target, double untilMs) {
        const Atom property = XInternAtom(d_, "_QUENMAR_KEEPER_LOOK", False);
        XDeleteProperty(d_, w_, property);
        XConvertSelection(d_, clipboard_, target, property, w_, CurrentTime);
        XFlush(d_);
        XEvent event;
        while (!XCheckTypedWindowEvent(d_, w_, SelectionNotify, &event)) {
            // Other programs' requests (another process of ours asking for the person's contents among them)
            // are answered meanwhile.
            XEvent request;
            while (XCheckTypedEvent(d_, SelectionRequest, &request)) {
                if (!server_.handle(request)) holdServer_.handle(request);
            }
            const double left = untilMs - monotonicMs();
            if (left <= 0) return std::nullopt;
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            ::poll(&p, 1, int(std::ceil(std::min(left, 50.0))));
            XSync(d_, False);
        }
        Answer answer;
        if (event.xselection.property == None) {
            answer.refused = true;
            return answer;
        }
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d_, w_, property, 0, 1 << 22, True, AnyPropertyType, &answer.type,
                               &answer.format, &items, &after, &data) != Success ||
            answer.type == XInternAtom(d_, "INCR", False) || after != 0 || !data) {
            answer.refused = true;
        } else {
            const std::size_t size = answer.format == 32 ? items * sizeof(long) : items * (answer.format / 8);
            answer.bytes.assign(data, data + size);
        }
        if (data) XFree(data);
        return answer;
    }

    // The clipboard owner's plain text, where it answers with one whole (in one piece, within the wait).
    OwnersText ownersText() {
        if (XGetSelectionOwner(d_, clipboard_) == None) return {true, std::nullopt};
        const auto answer =
            convertOnce(XInternAtom(d_, "UTF8_STRING", False), monotonicMs() + kOwnersTextWaitMs);
        if (!answer) return {};
        // No text, or one too large to come in one piece: none we put there.
        if (answer->refused || answer->format != 8) return {true, std::nullopt};
        return {true, answer->bytes};
    }

    // Everything the clipboard's owner offers, each type in one piece, within the wait: what another program
    // put there by itself, which comes back in place of the person's older contents. Nothing where it could
    // not all be had.
    std::optional<ClipboardContents> ownersContents() {
        const double until = monotonicMs() + kOwnersTextWaitMs;
        const auto list = convertOnce(XInternAtom(d_, "TARGETS", False), until);
        if (!list || list->refused || list->format != 32) return std::nullopt;
        ClipboardContents contents;
        const auto* atoms = reinterpret_cast<const long*>(list->bytes.data());
        const std::size_t count = std::min<std::size_t>(list->bytes.size() / sizeof(long), 64);
        for (std::size_t i = 0; i < count; ++i) {
            char* name = XGetAtomName(d_, Atom(atoms[i]));
            if (!name) continue;
            std::string type = name;
            XFree(name);
            // The data types (MIME types and dotted names); plain text under the pasteboard's name.
            const bool text = type == "UTF8_STRING";
            if (!text && type.find('/') == std::string::npos && type.find('.') == std::string::npos) continue;
            if (text) type = std::string(kUtf8TextType);
            if (std::any_of(contents.data.cbegin(), contents.data.cend(),
                            [&](const auto& entry) { return entry.first == type; }))
                continue;
            const auto answer = convertOnce(Atom(atoms[i]), until);
            if (!answer) return std::nullopt;
            if (!answer->refused) contents.data.emplace_back(type, answer->bytes);
        }
        if (contents.data.empty()) return std::nullopt;
        return contents;
    }

    // An ending signal came and nothing is awaited any more: the person's contents go to a clipboard
    // manager where one takes them; else they leave the clipboard with the keeper, said on standard error.
    int finish() {
        if (!server_.owns() || saveToManager(kManagerWaitMs)) return 0;
        if (hurry_) return finishNow();
        // A clipboard manager that takes every copy over rather than answering the convention takes them now
        // (it reads them first): a moment for it, then the word.
        pump(monotonicMs() + kTakeoverWaitMs, [&] { return !server_.owns(); });
        if (hurry_) return finishNow();
        sayWhatEnds();
        return 0;
    }

    // A second signal: a rewrite still served gives way to the person's contents at once (a clipboard manager
    // that puts back the last thing it saw must see theirs), which are served a moment for managers to take,
    // then the keeper ends with its word.
    int finishNow() {
        if (handOver_.later) {
            ClipboardContents person = std::move(handOver_.later->contents);
            handOver_.later.reset();
            holdServer_.release();
            if (person.empty()) {
                if (server_.owns()) server_.release();
            } else {
                person_ = std::move(person);
                ownPerson();
            }
            XSync(d_, False);
        }
        watchUntil_ = 0;
        if (server_.owns()) {
            hurry_ = false;
            const double until = monotonicMs() + kLastServeMs;
            const bool saved = saveToManager(kLastServeMs);
            if (!saved) pump(until, [&] { return !server_.owns() || personRead_; });
            hurry_ = true;
            if (saved) return 0;
        }
        sayWhatEnds();
        return 0;
    }

    // What becomes of the contents still served as the keeper ends: kept in a clipboard manager's history
    // where one runs, else they end here.
    void sayWhatEnds() {
        if (!server_.owns()) return;
        const std::vector<std::string> managers = clipboardManagersRunning();
        if (managers.empty()) {
            std::fputs(
                "quenmar-clipboard-keeper: ended by a signal with no clipboard manager running to keep "
                "the clipboard: its contents end here.\n",
                stderr);
            return;
        }
        std::string names;
        for (const std::string& name : managers) names += (names.empty() ? "" : ", ") + name;
        std::fprintf(
            stderr,
            "quenmar-clipboard-keeper: ended by a signal: the clipboard's contents leave the clipboard "
            "with it, and the clipboard manager that runs (%s) keeps them in its history.\n",
            names.c_str());
    }

    // The freedesktop clipboard-manager convention: asks the manager to copy our contents (SAVE_TARGETS),
    // serving its requests meanwhile, for at most `waitMs`; whether it answered.
    bool saveToManager(double waitMs) {
        const Atom manager = XInternAtom(d_, "CLIPBOARD_MANAGER", False);
        if (XGetSelectionOwner(d_, manager) == None) return false;
        managerAnswered_ = false;
        server_.askToSave(manager, XInternAtom(d_, "SAVE_TARGETS", False),
                          XInternAtom(d_, "_QUENMAR_SAVE_TARGETS", False));
        pump(monotonicMs() + waitMs, [&] { return managerAnswered_; });
        return managerAnswered_;
    }

    Display* d_;
    Window w_;
    Atom clipboard_, hold_;
    SelectionServer server_;
    SelectionServer holdServer_;
    KeeperHandOver handOver_;
    PersonsHand hand_;
    std::vector<XClient> reached_;
    int xfixesEvents_ = 0;
    ClipboardContents person_;
    // Whether another program read the person's contents since they were last put on the clipboard.
    bool personRead_ = false;
    ClipboardContents served_;  // what was handed over to stand there now (the rewrite)
    std::optional<Bytes> personsText_;
    double laterAt_ = 0;
    double watchUntil_ = 0;
    int signals_ = -1;
    bool done_ = false;
    bool ending_ = false;
    bool hurry_ = false;
    bool managerAnswered_ = false;
    // The change before the one being judged was ours (what it served, or a change of ours put right): a
    // clipboard manager's copy of it that does not tell its text in time is ours too.
    bool previousOurs_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    // Nobody's child: the starting program waits for this first process only.
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child > 0) _exit(0);

    const int signals = endingSignals();
    // Its one line on standard error may go to a pipe nobody reads any more (the bridge's): an error, never
    // the keeper's end.
    std::signal(SIGPIPE, SIG_IGN);
    const Window exitingOwner = argc > 1 ? Window(std::strtoul(argv[1], nullptr, 10)) : None;
    const Window standIn = argc > 2 ? Window(std::strtoul(argv[2], nullptr, 10)) : None;
    auto handOver = decodeKeeperHandOver(readAll(0));
    if (!handOver || handOver->now.empty()) return 0;

    Display* d = XOpenDisplay(nullptr);
    if (!d) return 0;
    XSetErrorHandler(ignoreErrors);
    XSetIOErrorHandler(connectionLost);
    Keeper keeper(d, std::move(*handOver));
    const bool started = keeper.start(exitingOwner, standIn);
    if (started) keeper.offerToManager();
    XSync(d, False);
    closeInput();
    const int status = started ? keeper.run(signals) : 0;
    keeper.leave();
    return status;
}
