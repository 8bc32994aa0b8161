#pragma once

// The desktop's appearance as the desktop portal tells it: org.freedesktop.appearance "color-scheme"
// (1 dark, 2 light, 0 no preference) and "accent-color" (red, green and blue from 0 to 1), followed
// through the portal's SettingChanged signal.
//
// Where the portal is missing, has no preference or no accent, the application palette decides: dark when
// its window is darker than its text, the accent its highlight; a change of the palette is followed too.
// Without a GUI application and without an answer from the portal the scheme is unknown. The portal is
// only ever asked asynchronously; until it answers, the palette decides. Lives on the main thread.
//
// What the portal says is outside input. Its replies and signals are received and decoded on a thread of
// their own, so that a large one is taken apart and freed there; a value of another type than the key's (a
// text or a list of any length) is dropped unread, and only a scheme or a colour reaches the main thread.
// Changes are taken together, at most one `changed()` per kSettleInterval, so that a flood of signals costs
// a few repaints.

#include "platform/Appearance.h"

#include <QString>

#include <chrono>
#include <memory>

class QThread;
class QTimer;

namespace quenmar::platform {

class PortalAppearance final : public Appearance {
    Q_OBJECT

public:
    static constexpr const char* portalService = "org.freedesktop.portal.Desktop";
    static constexpr std::chrono::milliseconds kSettleInterval{100};

    // Asks the portal on the session bus.
    explicit PortalAppearance(QObject* parent = nullptr);
    // Asks the portal at another bus name of the session bus (tests).
    PortalAppearance(const QString& service, QObject* parent);
    ~PortalAppearance() override;

    ColorScheme colorScheme() const override { return scheme_; }
    std::optional<QColor> accentColor() const override { return accent_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Listener;
    friend class Listener;

    // What the portal said, decoded by the listener; reported with the others of the same moment (see
    // kSettleInterval).
    void takeScheme(std::optional<uint> scheme);
    void takeAccent(std::optional<QColor> accent);
    void settle();
    // Recomputes what is reported; emits `changed()` when it differs.
    void update();

    QTimer* settle_ = nullptr;
    std::unique_ptr<QThread> thread_;
    // 1 dark, 2 light; absent while the portal has said nothing or no preference.
    std::optional<uint> portalScheme_;
    std::optional<QColor> portalAccent_;
    ColorScheme scheme_ = ColorScheme::unknown;
    std::optional<QColor> accent_;
};

}  // namespace quenmar::platform
