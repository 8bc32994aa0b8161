/*
 * Keeps handlers and key registrations in two maps keyed by references from one rising counter, so
 * map order is the order of creation. A press looks up the combination's id and offers it to the
 * handlers until one returns true.
 */
#include "support/FakeHotKeys.h"

namespace quenmar::test {

std::int32_t FakeHotKeys::installHandler(Handler handler, Reference* reference) {
    // A forced status returns before anything is stored and leaves the reference untouched.
    if (installStatus != 0) return installStatus;
    const Reference made = next_++;
    handlers_[made] = std::move(handler);
    if (reference) *reference = made;
    return platform::hotKeyStatus::noError;
}

void FakeHotKeys::removeHandler(Reference reference) {
    handlers_.erase(reference);
}

std::int32_t FakeHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id,
                                         Reference* reference) {
    ++registerCalls;
    if (registerStatus != 0) return registerStatus;
    if (taken.contains({keyCode, modifiers})) return platform::hotKeyStatus::alreadyTaken;
    for (const auto& [existing, registration] : registrations_) {
        if (registration.keyCode == keyCode && registration.modifiers == modifiers)
            return platform::hotKeyStatus::alreadyTaken;
    }
    const Reference made = next_++;
    registrations_[made] = {keyCode, modifiers, id};
    if (reference) *reference = made;
    return platform::hotKeyStatus::noError;
}

void FakeHotKeys::unregisterHotKey(Reference reference) {
    registrations_.erase(reference);
}

bool FakeHotKeys::press(std::uint32_t keyCode, std::uint32_t modifiers) {
    for (const auto& [reference, registration] : registrations_) {
        if (registration.keyCode == keyCode && registration.modifiers == modifiers)
            return pressId(registration.id);
    }
    return false;
}

// The id is not checked against the registrations, so an unregistered one reaches the handlers
// too.
bool FakeHotKeys::pressId(std::uint32_t id) {
    // Iterates over a copy, so a handler may install or remove handlers during the press; such
    // changes count from the next press on.
    const auto handlers = handlers_;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        if (it->second(id)) return true;
    }
    return false;
}

QList<FakeHotKeys::Registration> FakeHotKeys::registered() const {
    QList<Registration> list;
    for (const auto& [reference, registration] : registrations_) list << registration;
    return list;
}

}  // namespace quenmar::test
