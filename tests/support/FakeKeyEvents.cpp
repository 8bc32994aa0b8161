/*
 * Answers for the desktop's key posting, input counters and held-key query from fields that a test
 * sets. A press that is not refused is stamped with the time, stored and then handed to the
 * listeners, all before postKeyPress returns. The counters and held keys share no state with the
 * poster; giving the same clock to both sides is what lines their times up.
 */
#include "support/FakeKeyEvents.h"

namespace quenmar::test {

bool FakeKeyEvents::preflightPostEventAccess() {
    return preflightGranted;
}

bool FakeKeyEvents::requestPostEventAccess() {
    ++accessRequests;
    return requestGranted;
}

bool FakeKeyEvents::postKeyPress(std::uint16_t keyCode, std::uint64_t flags,
                                 std::optional<std::int32_t> toProcess) {
    // A refused press leaves no trace: it is neither stored nor told to the listeners.
    if (!canCreateEvents) return false;
    const PostedKey key{keyCode, flags, toProcess, clock_ ? clock_->now() : 0.0};
    posted.append(key);
    // The loop runs over a copy, so a listener may add or remove listeners. One added during the
    // round first hears the next press.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener(key);
    return true;
}

int FakeKeyEvents::addListener(Listener listener) {
    const int id = nextListener_++;
    listeners_.append({id, std::move(listener)});
    return id;
}

void FakeKeyEvents::removeListener(int id) {
    listeners_.removeIf([id](const auto& entry) { return entry.first == id; });
}

std::uint32_t FakeInputCounters::counter(platform::InputEventType type) {
    ++reads;
    switch (type) {
        case platform::InputEventType::keyDown:
            return keyDown;
        case platform::InputEventType::leftMouseDown:
            return leftMouseDown;
        case platform::InputEventType::rightMouseDown:
            return rightMouseDown;
        case platform::InputEventType::otherMouseDown:
            return otherMouseDown;
    }
    return 0;
}

void FakeInputCounters::press(platform::InputEventType type, std::uint32_t times) {
    switch (type) {
        case platform::InputEventType::keyDown:
            keyDown += times;
            break;
        case platform::InputEventType::leftMouseDown:
            leftMouseDown += times;
            break;
        case platform::InputEventType::rightMouseDown:
            rightMouseDown += times;
            break;
        case platform::InputEventType::otherMouseDown:
            otherMouseDown += times;
            break;
    }
}

bool FakeHeldKeys::modifiersHeld(std::optional<std::uint16_t> alsoKey) {
    const double now = clock_ ? clock_->now() : 0.0;
    readings.append(now);
    if (now < modifiersUntil) return true;
    // Two empty optionals compare equal, so without the first test a call naming no key would
    // match an unset key.
    return alsoKey && key == alsoKey && now < keyUntil;
}

}  // namespace quenmar::test
