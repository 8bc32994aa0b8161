#pragma once

// FakeKeyEvents and FakeInputCounters.
//
// FakeKeyEvents records every posted key press (code, flags, target process, time when a clock is given)
// and tells its listeners, so that a fake target application can react. Access and event creation can be
// refused:
//   keys.preflightGranted = false; keys.requestGranted = false;   // no permission, even after asking
//   keys.canCreateEvents = false;                                  // postKeyPress answers false
//
// FakeInputCounters holds the four desktop counters; press(type) simulates a key press or click.
//
// FakeHeldKeys says which keys are held, by the clock's time:
//   held.modifiersUntil = 1.0;              // Shift, Control, Alt or Super down until 1 s
//   held.key = keycode::R; held.keyUntil = 0.2;   // the shortcut's own key down until 0.2 s

#include "platform/Clock.h"
#include "platform/KeyEvents.h"

#include <QList>
#include <QPair>

#include <functional>
#include <optional>

namespace quenmar::test {

struct PostedKey {
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    std::optional<std::int32_t> toProcess;
    double time = 0;
};

class FakeKeyEvents final : public platform::KeyEventPoster {
public:
    explicit FakeKeyEvents(platform::Clock* clock = nullptr) : clock_(clock) {}

    bool preflightPostEventAccess() override;
    bool requestPostEventAccess() override;
    bool postKeyPress(std::uint16_t keyCode, std::uint64_t flags,
                      std::optional<std::int32_t> toProcess) override;

    using Listener = std::function<void(const PostedKey&)>;
    // Returns an id for removeListener; a listener must be removed before what it captures is gone.
    int addListener(Listener listener);
    void removeListener(int id);

    bool preflightGranted = true;
    bool requestGranted = true;
    bool canCreateEvents = true;
    int accessRequests = 0;
    QList<PostedKey> posted;

private:
    platform::Clock* clock_;
    QList<QPair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

class FakeInputCounters final : public platform::InputCounters {
public:
    std::uint32_t counter(platform::InputEventType type) override;
    void press(platform::InputEventType type, std::uint32_t times = 1);

    std::uint32_t keyDown = 0;
    std::uint32_t leftMouseDown = 0;
    std::uint32_t rightMouseDown = 0;
    std::uint32_t otherMouseDown = 0;
    int reads = 0;
};

class FakeHeldKeys final : public platform::HeldKeys {
public:
    explicit FakeHeldKeys(platform::Clock* clock = nullptr) : clock_(clock) {}
    bool modifiersHeld(std::optional<std::uint16_t> alsoKey = std::nullopt) override;

    double modifiersUntil = -1;  // held while the clock is below this time
    std::optional<std::uint16_t> key;
    double keyUntil = -1;
    QList<double> readings;  // the clock's time at each question

private:
    platform::Clock* clock_;
};

}  // namespace quenmar::test
