#pragma once

// Which road the last selection capture took, as small integer codes (never any of the user's text), so
// that the application can write it into its diagnostic log.

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace quenmar {

class SelectionCaptureTrace {
public:
    enum class Key { route, error, copyItem, keyPresses, menuPresses, web };
    static constexpr std::array<Key, 6> allCases{Key::route,      Key::error,       Key::copyItem,
                                                 Key::keyPresses, Key::menuPresses, Key::web};
    static QString keyText(Key key);
    static std::optional<Key> keyFromText(const QString& text);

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

}  // namespace quenmar
