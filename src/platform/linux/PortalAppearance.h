#pragma once

// The desktop's appearance as the desktop portal tells it: org.freedesktop.appearance "color-scheme"
// (1 dark, 2 light, 0 no preference) and "accent-color" (red, green and blue from 0 to 1), followed
// through the portal's SettingChanged signal.
//
// Where the portal is missing, has no preference or no accent, the application palette decides: dark when
// its window is darker than its text, the accent its highlight; a change of the palette is followed too.
// Without a GUI application and without an answer from the portal the scheme is unknown. The portal is
// only ever asked asynchronously; until it answers, the palette decides. Lives on the main thread.

#include "platform/Appearance.h"

#include <QString>

#include <memory>

namespace quenmar::platform {

class PortalAppearance final : public Appearance {
    Q_OBJECT

public:
    static constexpr const char* portalService = "org.freedesktop.portal.Desktop";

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

    // A value of the appearance namespace, from a reply or a change signal.
    void take(const QString& key, const QVariant& value);
    // Recomputes what is reported; emits `changed()` when it differs.
    void update();

    std::unique_ptr<Listener> listener_;
    // 1 dark, 2 light; absent while the portal has said nothing or no preference.
    std::optional<uint> portalScheme_;
    std::optional<QColor> portalAccent_;
    ColorScheme scheme_ = ColorScheme::unknown;
    std::optional<QColor> accent_;
};

}  // namespace quenmar::platform
