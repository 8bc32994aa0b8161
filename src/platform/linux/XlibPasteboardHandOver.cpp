#include "platform/linux/XlibPasteboardHandOver.h"

#include "platform/linux/ClipboardKeeper.h"

#include <QByteArray>
#include <QtDebug>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include "platform/linux/ClipboardContents.h"
#include "platform/linux/XlibPasteboardItems.h"
#include "platform/linux/XlibPasteboardState.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace quenmar::platform {
namespace {

// How long a clipboard manager may take to save our contents when we exit.
constexpr double kManagerTimeout = 2.0;
// How long the keeper program may take to take the clipboard over.
constexpr double kKeeperTimeout = 2.0;

}  // namespace

void XlibPasteboardHandOver::run() {
    if (state_.handedOver || !state_.display) return;
    state_.handedOver = true;
    state_.sync();
    if (state_.afterEnd && handOverAfterEnd()) return;
    if (!state_.server->owns() || state_.lastWritePrivate || state_.lastWrite.empty()) return;
    if (saveToManager()) return;
    if (const QString failure = keep({state_.lastWrite, std::nullopt, 0, {}, {}, 0}); !failure.isEmpty()) {
        qWarning().noquote()
            << QStringLiteral("The clipboard's contents end with this program: %1.").arg(failure);
    }
}

bool XlibPasteboardHandOver::handOverAfterEnd() {
    const ClipboardAfterEnd plan = std::move(*state_.afterEnd);
    state_.afterEnd.reset();
    const double elapsed = x11::monotonicSeconds() - state_.afterEndAt;
    const double served = plan.servedFor > 0 ? plan.servedFor - elapsed : 0;
    const double watched = plan.watchedFor + std::min(0.0, plan.servedFor - elapsed);
    // The person copied since: their copy stands, and nothing of ours comes back over it.
    if (state_.history.personsChangeSince(plan.since)) return false;
    const PasteboardItem person = plan.person.isEmpty() ? PasteboardItem{} : mergedItem(itemsOf(plan.person));
    const bool personPrivate = plan.person.isEmpty() || isPrivate(person);
    // Someone else holds the clipboard now: a copy of ours nobody's hand made (a clipboard manager's),
    // which still stands for what we left there.
    const Window holder = state_.server->owns() ? None : XGetSelectionOwner(state_.display, state_.clipboard);
    x11::KeeperHandOver keeper;
    keeper.reached = state_.history.reachedSince(plan.since);
    for (const QByteArray& text : plan.ours.mid(0, int(x11::kMostKeeperTexts)))
        keeper.ours.push_back(toBytes(text));
    keeper.target = plan.target;
    keeper.watchMs =
        std::uint64_t(std::clamp(std::ceil(watched * 1000), 0.0, double(x11::kLongestKeeperWaitMs)));
    if (served > 0) {
        // Nothing stands where the rewrite was: the person's contents come back now.
        if (!state_.server->owns() && holder == None) {
            state_.write(person);
            return false;
        }
        // What stands on the clipboard now stays there, with the markers that keep clipboard managers
        // away, until the person's contents are due; never offered to a clipboard manager, which would
        // keep the rewrite for good. Private contents of the person's end with this program, as they
        // would have at once: at the deadline the clipboard is left to nobody.
        keeper.now = state_.server->contentsNow();
        x11::KeeperHandOver::Later later;
        later.afterMs = std::min(x11::kLongestKeeperWaitMs, std::uint64_t(std::ceil(served * 1000)));
        if (!personPrivate) later.contents = contentsOf(person);
        keeper.later = std::move(later);
        const QString failure = keep(keeper, holder);
        if (failure.isEmpty()) return true;
        qWarning().noquote() << QStringLiteral("The clipboard's contents come back now: %1.").arg(failure);
        state_.write(person);
        return false;
    }
    // The person's contents stand on the clipboard (ours, or a copy of them): the keeper serves them and
    // watches the rest of the while. Private ones never leave this process.
    if (keeper.watchMs == 0 || personPrivate) return false;
    keeper.now = contentsOf(person);
    return keep(keeper, holder).isEmpty();
}

bool XlibPasteboardHandOver::saveToManager() {
    if (XGetSelectionOwner(state_.display, state_.manager) == None) return false;
    state_.managerAnswer.reset();
    state_.server->askToSave(state_.manager, state_.saveTargets,
                             XInternAtom(state_.display, "_QUENMAR_SAVE_TARGETS", False));
    return state_.waitFor([&] { return state_.managerAnswer.has_value(); }, kManagerTimeout);
}

QString XlibPasteboardHandOver::keep(const x11::KeeperHandOver& handOver, unsigned long holder) {
    const ClipboardKeeperLaunch keeper = startClipboardKeeper(handOver, state_.window, holder);
    if (keeper.done < 0) return keeper.failure;
    // Serve until the keeper has taken the clipboard (or left it to someone else): it then closes its
    // end of the socket.
    const double deadline = x11::monotonicSeconds() + kKeeperTimeout;
    while (true) {
        state_.drain();
        const double remaining = deadline - x11::monotonicSeconds();
        if (remaining <= 0) break;
        pollfd p[2] = {{keeper.done, POLLIN, 0}, {ConnectionNumber(state_.display), POLLIN, 0}};
        ::poll(p, 2, int(std::ceil(remaining * 1000)));
        if (p[0].revents) {
            char byte;
            if (::recv(keeper.done, &byte, 1, MSG_DONTWAIT) <= 0) break;
        }
    }
    ::close(keeper.done);
    state_.sync();
    return {};
}

}  // namespace quenmar::platform
