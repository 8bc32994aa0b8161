#pragma once

// FakeHotKeys: the global shortcuts a test registers, with presses it makes.
//
//   hotKeys.taken = {{15, 0x0300}};        // another application holds Super+Shift+R: registering it fails
//   hotKeys.press(15, 0x0300);             // the user presses it: handlers run, newest first
//   hotKeys.pressId(2);                    // a press of a combination registered under id 2
//
// installStatus and registerStatus force a status for the next calls (0: behave normally).

#include "platform/HotKeys.h"

#include <QList>
#include <QPair>

#include <map>

namespace quenmar::test {

class FakeHotKeys final : public platform::HotKeys {
public:
    struct Registration {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        std::uint32_t id;
        bool operator==(const Registration&) const = default;
    };

    std::int32_t installHandler(Handler handler, Reference* reference) override;
    void removeHandler(Reference reference) override;
    std::int32_t registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t id,
                                Reference* reference) override;
    void unregisterHotKey(Reference reference) override;

    // Presses a registered combination; whether a handler handled it.
    bool press(std::uint32_t keyCode, std::uint32_t modifiers);
    bool pressId(std::uint32_t id);

    // What is registered now, in the order it was registered.
    QList<Registration> registered() const;
    int handlerCount() const { return int(handlers_.size()); }

    QList<QPair<std::uint32_t, std::uint32_t>> taken;  // key code and modifiers held by others
    std::int32_t installStatus = 0;
    std::int32_t registerStatus = 0;
    int registerCalls = 0;

private:
    Reference next_ = 1;
    std::map<Reference, Handler> handlers_;
    std::map<Reference, Registration> registrations_;
};

}  // namespace quenmar::test
