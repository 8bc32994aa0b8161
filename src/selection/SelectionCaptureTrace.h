#pragma once

// Which road the last selection capture took, as small integer codes (never any of the user's text), so
// that the application can write it into its diagnostic log.

#include "common/RawValues.h"

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <map>
#include <mutex>

namespace quenmar {

class SelectionCaptureTrace {
public:
    // Written to the log as their raw values (rawValueTable below).
    enum class Key { route, error, copyItem, keyPresses, menuPresses, web };

    // Values of "route".
    static constexpr std::int64_t routeDirect = 1;
    static constexpr std::int64_t routeWebClipboard = 2;
    static constexpr std::int64_t routeFallbackAfterDirectFailure = 3;
    // Values of "copy_item".
    static constexpr std::int64_t copyItemNotFound = 1;
    static constexpr std::int64_t copyItemEnabled = 2;
    static constexpr std::int64_t copyItemDisabled = 3;

    static SelectionCaptureTrace& shared();

    void set(Key key, std::int64_t value);
    void increment(Key key);
    std::int64_t value(Key key) const;
    // Six pairs, one per key in declared order; keys never written read 0.
    QList<QPair<QString, std::int64_t>> snapshot() const;
    void reset();

private:
    SelectionCaptureTrace() = default;
    mutable std::mutex lock_;
    std::map<Key, std::int64_t> values_;
};

constexpr RawValueTable<SelectionCaptureTrace::Key, 6> rawValueTable(SelectionCaptureTrace::Key) {
    using Key = SelectionCaptureTrace::Key;
    return {{{Key::route, "route"},
             {Key::error, "error"},
             {Key::copyItem, "copy_item"},
             {Key::keyPresses, "key_presses"},
             {Key::menuPresses, "menu_presses"},
             {Key::web, "web"}}};
}

}  // namespace quenmar
