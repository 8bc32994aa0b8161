/*
 * Carries out the pasteboard's calls on a shared State, whose mutex guards the connection, the
 * change count and the selection server. Contents this process owns are answered from the
 * selection server under that lock. Another owner's contents are read through the foreign reader
 * after the lock is let go, with the change count passed along as the epoch of the read. Live
 * states also stand in a process-wide registry, through which a Qt post routine hands their
 * contents over when the application object goes away.
 */
#include "platform/linux/XlibPasteboard.h"

#include <QCoreApplication>

// Xlib's macros (Bool, Status, ...) must come after every Qt header.
#include "platform/linux/ForeignSelectionReader.h"
#include "platform/linux/X11Display.h"
#include "platform/linux/XlibHoldSelection.h"
#include "platform/linux/XlibPasteboardHandOver.h"
#include "platform/linux/XlibPasteboardItems.h"
#include "platform/linux/XlibPasteboardState.h"

#include <X11/Xatom.h>

#include <unistd.h>

#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace quenmar::platform {
namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<XlibPasteboard::State*>& livePasteboards() {
    static std::set<XlibPasteboard::State*> live;
    return live;
}

// Collects shared pointers under the registry lock and lets that lock go before it takes a state's
// mutex. A hand-over can take seconds, and constructors and destructors of other pasteboards need
// the registry meanwhile. The shared pointer keeps a state alive even if its pasteboard is
// destroyed during the loop.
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
        XlibPasteboardHandOver(*state).run();
    }
}

}  // namespace

XlibPasteboard::XlibPasteboard() : state_(std::make_shared<State>()) {
    // The registry holds raw pointers; this link back lets the post routine turn one into an
    // owning pointer, or skip a state that is already going away.
    state_->self = state_;
    {
        std::lock_guard lock(registryMutex());
        livePasteboards().insert(state_.get());
    }
    // The routine covers all live pasteboards, so it is registered once per process, however many
    // are made.
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(handOverFromPostRoutine); });
}

// Leaves the registry first, so that a post routine starting later does not find this state. If
// one has already picked it up, the state's mutex puts the two hand-overs in order and the second
// returns at once, because handedOver is set.
XlibPasteboard::~XlibPasteboard() {
    {
        std::lock_guard lock(registryMutex());
        livePasteboards().erase(state_.get());
    }
    std::lock_guard lock(state_->mutex);
    XlibPasteboardHandOver(*state_).run();
}

void XlibPasteboard::handOver() {
    std::lock_guard lock(state_->mutex);
    XlibPasteboardHandOver(*state_).run();
}

std::int64_t XlibPasteboard::changeCount() {
    std::lock_guard lock(state_->mutex);
    if (state_->open()) state_->sync();
    return state_->count;
}

std::int64_t XlibPasteboard::clearContents() {
    std::lock_guard lock(state_->mutex);
    // Without a display there is nothing to clear, but the count still moves, so a caller that
    // compares counts sees its own call.
    if (!state_->open()) return ++state_->count;
    // Clearing is a write of an item without types: this process takes the clipboard and has no
    // data to offer on it.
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
        // A read that gives no result counts as an owner without targets.
        targets = reader
                      ->run(epoch,
                            [](ForeignSelectionReader& r) {
                                Budget budget = oneTypeBudget();
                                return r.clipboardOffer(budget).targets;
                            })
                      .value_or(QStringList());
    }
    const QStringList types = typesOfTargets(targets);
    // No usable type means no item at all, not one item with an empty type list.
    if (types.isEmpty()) return {};
    return {types};
}

std::optional<QByteArray> XlibPasteboard::data(int item, const QString& type) {
    ForeignSelectionReader* reader = nullptr;
    std::int64_t epoch = 0;
    {
        std::lock_guard lock(state_->mutex);
        // X11 has a single item here, so any index but 0 has no data.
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
        // Plain text may stand under several targets, so it has a read of its own that is given
        // the whole offer; another type is converted from the atom the offer has for it.
        return type == pasteboard::StringType ? r.clipboardText(offer, budget)
                                              : r.convert(r.clipboard(), r.atomOf(offer, type), budget);
    });
    if (!reply || reply->outcome != Outcome::answered) return std::nullopt;
    return reply->property.bytes;
}

std::optional<QList<PasteboardItemData>> XlibPasteboard::readAll(const PasteboardReadLimits& limits) {
    // The deadline is fixed before the lock is taken, so time spent waiting for the mutex counts
    // against the timeout.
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
            // Gives nullopt when our own contents exceed the byte budget, which ends below as a
            // read that failed.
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
    // The sync counts changes that came in during the read. If countBefore was 7 and another
    // program copied meanwhile, the count is now 8 and the result is nullopt. An empty list, by
    // contrast, means that the clipboard was read and held nothing, or that there is no display.
    state_->sync();
    if (!item || state_->count != countBefore) return std::nullopt;
    if (item->isEmpty()) return QList<PasteboardItemData>{};
    return QList<PasteboardItemData>{*item};
}

void XlibPasteboard::offerHeldContents(HeldContentsOffer offer) {
    std::lock_guard lock(state_->mutex);
    // After the hand-over a new offer is ignored.
    if (!state_->open() || state_->handedOver) return;
    state_->hold->offer(*state_, std::move(offer));
}

std::optional<QByteArray> XlibPasteboard::heldContentsElsewhere(const PasteboardReadLimits& limits) {
    ForeignSelectionReader* reader = nullptr;
    std::int64_t epoch = 0;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->open()) return std::nullopt;
        state_->sync();
        if (!state_->hold->heldElsewhere()) return std::nullopt;
        reader = state_->foreignReader();
        epoch = state_->count;
    }
    if (!reader) return std::nullopt;
    return XlibHoldSelection::ask(*reader, epoch, limits);
}

bool XlibPasteboard::writeItems(const QList<PasteboardItem>& items) {
    // Writing no items succeeds and leaves the clipboard and the count alone; mergedItem also
    // needs at least one item.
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
            // The hand-over subtracts the time passed since this moment from the plan's durations,
            // so they run from this call and not from the end of the process.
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
    auto& history = state_->history.changes();
    for (std::size_t i = 0; i < history.size(); ++i) {
        auto& change = history[i];
        // The caller already knows the changes up to its own count: with 5 passed in, the entries
        // 6 and 7 are reported.
        if (change.count <= changeCount) continue;
        // The processes are looked up when a change is first asked about and then kept in the
        // history entry, so later calls give the same answer even if the owner's window is gone by
        // then.
        if (!change.processes) {
            change.processes = change.ours            ? QList<std::int32_t>{std::int32_t(::getpid())}
                               : change.owner == None ? QList<std::int32_t>{}
                                                      : state_->processesOfWindow(change.owner);
        }
        changes.append(
            {change.count, *change.processes, change.ours, state_->history.reachedOwner(i, changeCount)});
    }
    return changes;
}

std::optional<QString> XlibPasteboard::primaryText(double timeout) {
    // The limit is 64 * 2^20 = 67,108,864 bytes, and the timeout bounds both the whole read and
    // the wait for a single answer.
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
    // Text comes as 8-bit units; a property in another format is not taken for UTF-8.
    if (!reply || reply->outcome != Outcome::answered || reply->property.format != 8) return std::nullopt;
    return QString::fromUtf8(reply->property.bytes);
}

std::optional<QString> XlibPasteboard::string() {
    auto bytes = data(0, pasteboard::StringType);
    if (!bytes) return std::nullopt;
    return QString::fromUtf8(*bytes);
}

}  // namespace quenmar::platform
