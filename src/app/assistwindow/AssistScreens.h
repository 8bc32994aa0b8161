#pragma once

// The screens an Assist window may be placed on, as placement reads them: each screen's frame and usable
// area in the system's order, the main screen, and where the pointer is. Qt's coordinates, y growing
// downwards. Tests give fake screens.

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace quenmar {

class AssistScreens {
public:
    struct Screen {
        QRect frame;
        // Without panels and docks.
        QRect available;

        bool operator==(const Screen&) const = default;
    };

    virtual ~AssistScreens() = default;
    virtual QList<Screen> screens() const = 0;
    virtual std::optional<Screen> mainScreen() const = 0;
    virtual QPoint pointer() const = 0;

    // The desktop's screens (the primary screen as main screen) and the pointer's position.
    static const AssistScreens& desktop();
};

}  // namespace quenmar
