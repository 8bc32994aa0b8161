#include "selection/LatePasteLook.h"

#include "selection/ClipboardHold.h"
#include "selection/MacOSAccessibilityAdapter.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <thread>

namespace quenmar {

using platform::AXSelectionContext;
using platform::kAXErrorCannotComplete;
using platform::kAXErrorSuccess;
using Found = LatePaste::Found;

namespace {

// Someone's copy as the look reads it: its owner is another program that may answer late or offer much.
constexpr platform::PasteboardReadLimits kNewerCopyRead{0.4, 256 * 1024, 0.4};
constexpr double kAnswerRetry = 0.25;

bool arrived(Found found) {
    return found == Found::inPlace || found == Found::beside;
}

}  // namespace

LatePasteLook::LatePasteLook(platform::Desktop desktop, Bearings bearings, QString selected,
                             QString replacement)
    : desktop_(desktop),
      bearings_(std::move(bearings)),
      selected_(std::move(selected)),
      replacement_(std::move(replacement)) {}

std::shared_ptr<LatePasteLook> LatePasteLook::after(platform::Desktop desktop,
                                                    const std::shared_ptr<ClipboardHold>& hold,
                                                    Bearings bearings, const QString& selected,
                                                    const QString& replacement) {
    auto look = std::make_shared<LatePasteLook>(desktop, std::move(bearings), selected, replacement);
    look->hold_ = hold;
    if (hold && look->bearings_.anchors) hold->lookForLatePaste([look] { return look->seenArriving(); });
    return look;
}

TextAround LatePasteLook::reachFor(const QString& replacement, AXSelectionContext around) {
    // After a paste the caret stands after the replacement: it is read in full before the caret.
    const qsizetype reach = kPasteAnchorLength + kPasteMovedBy;
    return TextAround{std::move(around), replacement.size() + reach, reach};
}

std::optional<TextAround> LatePasteLook::readNow(bool& unanswered) const {
    unanswered = false;
    // At the program's end nothing more is asked of other programs.
    if (MacOSAccessibilityAdapter::programEnding() || !bearings_.element) return std::nullopt;
    TextAround now = reachFor(replacement_);
    const platform::AXError read =
        bearings_.element->copySelectionContext(now.beforeLimit, now.afterLimit, now.around);
    if (read == kAXErrorSuccess) return now;
    unanswered = read == kAXErrorCannotComplete;
    return std::nullopt;
}

bool LatePasteLook::seenArriving() {
    const double at = desktop_.clock->now();
    {
        std::lock_guard lock(mutex_);
        if (seenArriving_) return true;
        if (lookedAt_ && at - *lookedAt_ < kLookPause) return false;
        lookedAt_ = at;
    }
    bool unanswered = false;
    const std::optional<TextAround> now = readNow(unanswered);
    if (!now || !bearings_.anchors) return false;
    const Found seen = found(*now, bearings_.before, *bearings_.anchors, selected_, replacement_, true);
    if (!arrived(seen)) return false;
    std::lock_guard lock(mutex_);
    seenArriving_ = seen;
    return true;
}

bool LatePasteLook::onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

double LatePasteLook::waitedNow(bool mainThread) const {
    if (mainThread) return desktop_.clock->now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void LatePasteLook::pause(bool mainThread, double seconds) const {
    // On the main thread its events go on meanwhile (the bridge waits there); elsewhere it is a wait for
    // another program, in real time.
    if (mainThread) {
        desktop_.clock->runEventLoop(seconds);
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

LatePaste LatePasteLook::lookAgain(LatePaste late) const {
    {
        std::lock_guard lock(mutex_);
        if (seenArriving_) {
            late.found = *seenArriving_;
            return late;
        }
    }
    if (!bearings_.anchors) {
        late.found = bearings_.unread ? Found::unread : Found::unseen;
        return late;
    }
    // The program may still be busy (the paste keys are what it handles first): it is asked until it
    // answers, within a bound.
    const bool mainThread = onMainThread();
    const double until = waitedNow(mainThread) + kAnswerWait;
    bool unanswered = false;
    std::optional<TextAround> now = readNow(unanswered);
    while (!now && unanswered && waitedNow(mainThread) < until) {
        pause(mainThread, kAnswerRetry);
        now = readNow(unanswered);
    }
    if (!now) {
        late.found = Found::unread;
        return late;
    }
    late.found = found(*now, bearings_.before, *bearings_.anchors, selected_, replacement_, late.targetRead);
    if (late.ending == LatePaste::Ending::newerCopyKept && late.found == Found::absent) {
        // The person copied while the program still owed the paste keys: it pastes that copy once it gets to
        // them. What the text shows then is what is told.
        const auto hold = hold_.lock();
        const double pasteUntil = waitedNow(mainThread) + (hold ? hold->leftOfLongestHold() : 0.0);
        while (late.found == Found::absent && waitedNow(mainThread) < pasteUntil &&
               !MacOSAccessibilityAdapter::programEnding()) {
            pause(mainThread, kLookPause);
            if (const auto again = readNow(unanswered))
                late.found = found(*again, bearings_.before, *bearings_.anchors, selected_, replacement_,
                                   late.targetRead);
            if (late.found != Found::absent) now = readNow(unanswered).value_or(*now);
        }
    }
    if (late.found == Found::changed && late.ending == LatePaste::Ending::newerCopyKept &&
        newerCopyInPlace(*now))
        late.found = Found::copyInPlace;
    return late;
}

bool LatePasteLook::newerCopyInPlace(const TextAround& now) const {
    if (!desktop_.pasteboard || MacOSAccessibilityAdapter::programEnding()) return false;
    const auto items = desktop_.pasteboard->readAll(kNewerCopyRead);
    if (!items || items->isEmpty()) return false;
    for (const auto& [type, data] : items->first()) {
        if (type != platform::pasteboard::StringType) continue;
        const QString copy = QString::fromUtf8(data);
        return !copy.isEmpty() && holdsPastedReplacement(now, *bearings_.anchors, copy);
    }
    return false;
}

LatePaste::Found LatePasteLook::found(const TextAround& now, const TextAround& before,
                                      const PasteAnchors& anchors, const QString& selected,
                                      const QString& replacement, bool targetRead) {
    if (holdsPastedReplacement(now, anchors, replacement, targetRead, before.around)) return Found::inPlace;
    // A program that lost the selection meanwhile pastes at its caret: right before or right after the
    // person's text, which stays.
    if (holdsPastedReplacement(now, anchors, selected + replacement) ||
        holdsPastedReplacement(now, anchors, replacement + selected))
        return Found::beside;
    // The person's text as it was, with its own text around it: the rewrite arrived nearby, or nowhere near.
    if (holdsPastedReplacement(now, anchors, selected)) {
        return holdsReplacementElsewhere(now, before, replacement) ? Found::beside : Found::absent;
    }
    return Found::changed;
}

}  // namespace quenmar
