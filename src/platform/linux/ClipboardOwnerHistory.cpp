/*
 * Ties presses to clipboard changes. Presses gather in pendingPresses_ until changed() moves them
 * into the new entry, so press() must be called before the change it may explain. The queries then
 * look for a press and a change that belong to the same program.
 */
#include "platform/linux/ClipboardOwnerHistory.h"

#include "platform/linux/PersonsHand.h"

#include <utility>

namespace quenmar::platform {

void ClipboardOwnerHistory::press(const x11::XClient& reached) {
    pendingPresses_.push_back(reached);
    // At the limit the oldest press goes: the 65th drops the first.
    if (pendingPresses_.size() > kMostPressesKept) pendingPresses_.erase(pendingPresses_.begin());
}

void ClipboardOwnerHistory::changed(std::int64_t count, Window owner, bool ours, const x11::XClient& client) {
    ownerHistory_.push_back({count, owner, ours, client, std::move(pendingPresses_), std::nullopt});
    // A moved-from vector has no promised content, so it is emptied explicitly before it gathers
    // again.
    pendingPresses_.clear();
    if (ownerHistory_.size() > kOwnerHistory) ownerHistory_.pop_front();
}

bool ClipboardOwnerHistory::reachedOwner(std::size_t index, std::int64_t since) const {
    const OwnerChange& change = ownerHistory_[index];
    if (change.ours) return false;
    if (!handTold) return true;
    // Presses filed under earlier changes count too: with `since` 5 and changes 6, 7 and 8, a
    // press filed under 6 can make 8 the person's.
    for (std::size_t i = 0; i <= index; ++i) {
        if (ownerHistory_[i].count <= since) continue;
        for (const x11::XClient& pressed : ownerHistory_[i].reached) {
            if (x11::sameProgram(pressed, change.client)) return true;
        }
    }
    return false;
}

bool ClipboardOwnerHistory::personsChangeSince(std::int64_t since) const {
    for (std::size_t i = 0; i < ownerHistory_.size(); ++i) {
        if (ownerHistory_[i].count > since && reachedOwner(i, since)) return true;
    }
    return false;
}

std::vector<x11::XClient> ClipboardOwnerHistory::reachedSince(std::int64_t since) const {
    std::vector<x11::XClient> reached;
    for (const OwnerChange& change : ownerHistory_) {
        if (change.count > since) reached.insert(reached.end(), change.reached.begin(), change.reached.end());
    }
    reached.insert(reached.end(), pendingPresses_.begin(), pendingPresses_.end());
    return reached;
}

}  // namespace quenmar::platform
