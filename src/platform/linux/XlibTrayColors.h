#pragma once

// The tray host's colours on X11: the _NET_SYSTEM_TRAY_COLORS property a system tray's manager window may
// carry (foreground, error, warning and success colours, 16 bits a channel, as twelve CARDINALs). The
// manager is the owner of the _NET_SYSTEM_TRAY_S<screen> selection; a new one announces itself with a
// MANAGER message to the root window, and a leaving one is seen by its window's destruction. Over an X
// connection of its own, whose events the main thread's event loop reads. Without an X display there are
// no colours. A tray that publishes none is seen instead: the screen's pixels of the tray's panel beside a
// docked icon.

#include "platform/TrayColors.h"

#include <QProcessEnvironment>

#include <memory>

namespace quenmar::platform {

class XlibTrayColors final : public TrayColors {
    Q_OBJECT

public:
    // Connects to the display the environment names and reads the colours of the tray there now.
    explicit XlibTrayColors(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                            QObject* parent = nullptr);
    ~XlibTrayColors() override;

    std::optional<QColor> foreground() const override { return foreground_; }
    std::optional<QColor> backgroundAround(const QRect& icon) const override;

    // The foreground of the property's values; none unless there are at least the three of it.
    static std::optional<QColor> foregroundOf(const QList<unsigned long>& values);

private:
    struct State;
    // Finds the tray's manager, watches its window and reads its colours.
    void followManager();
    // Both true when `changed()` was emitted.
    bool readColours();
    void readEvents();
    void readEventsLater();
    bool take(std::optional<QColor> foreground);

    std::unique_ptr<State> state_;
    std::optional<QColor> foreground_;
};

}  // namespace quenmar::platform
