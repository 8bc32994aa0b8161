#pragma once

// The colours the tray host asks its icons to draw in, where it says them. A tray sits on a panel whose
// colours need not be the application's: an icon drawn in the application's text colour can vanish on it.
// `changed()` is emitted on the main thread whenever the colours are published, changed or withdrawn
// (also when another tray host takes over).

#include <QColor>
#include <QObject>
#include <QRect>

#include <optional>

namespace quenmar::platform {

class TrayColors : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~TrayColors() override = default;

    // The colour for an icon's ordinary drawing; none when there is no tray host or it publishes no colours.
    virtual std::optional<QColor> foreground() const = 0;
    // The colour of the tray's own background around an icon placed at `icon` (screen coordinates): what
    // most of the window holding the icon shows beside it. None where that cannot be read (no place known
    // yet, the icon not docked, no display). A tray drawing itself again emits nothing: look again.
    virtual std::optional<QColor> backgroundAround(const QRect& icon) const = 0;

    // Q_SIGNALS: the GLib-based backends undefine the "signals" keyword before their headers.
Q_SIGNALS:
    void changed();
};

}  // namespace quenmar::platform
