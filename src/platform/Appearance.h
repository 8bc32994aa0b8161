#pragma once

// Whether the desktop asks for light or dark windows, and its accent colour where it says one.
//
// Views do not read this for their colours directly: they ask the colour roles (app/ui), which combine
// the palette they paint with and this appearance. The shell uses the scheme to decide whether the
// application needs a dark palette of its own. `changed()` is emitted on the main thread whenever the
// scheme or the accent changes.

#include <QColor>
#include <QObject>

#include <optional>

class QPalette;

namespace quenmar::platform {

enum class ColorScheme { unknown, light, dark };

class Appearance : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~Appearance() override = default;

    virtual ColorScheme colorScheme() const = 0;
    // No value when the desktop does not say one.
    virtual std::optional<QColor> accentColor() const = 0;

signals:
    void changed();
};

// Dark or light by what a palette paints: dark when its window background is darker than its text.
ColorScheme colorSchemeOf(const QPalette& palette);

}  // namespace quenmar::platform
