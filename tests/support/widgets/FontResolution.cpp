/*
 * Reads the primary screen's vertical logical dpi and changes the dpi of all configured screens by
 * rewriting the offscreen platform's JSON configuration. A change goes full circle: read the
 * configuration, put the new value into each screen's entry, write it back, deliver the events,
 * then read the screen again to see that it took.
 */
#include "support/widgets/FontResolution.h"

#include <qpa/qplatformnativeinterface.h>
#include <qpa/qwindowsysteminterface.h>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>

namespace quenmar::test {

int screenFontResolution() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? int(std::lround(screen->logicalDotsPerInchY())) : 96;
}

void setScreenFontResolution(int dpi) {
    // Nothing to change, so this passes on other platforms too: setting 96 on a 96 dpi screen
    // never asks for the platform's functions.
    if (dpi == screenFontResolution()) return;
    // The offscreen platform's configuration, read and written through the functions it hands out by name.
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    using Read = QJsonObject (*)(QPlatformNativeInterface*);
    using Write = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    const auto read =
        reinterpret_cast<Read>(native ? native->nativeResourceForIntegration("configuration") : nullptr);
    const auto write =
        reinterpret_cast<Write>(native ? native->nativeResourceForIntegration("setConfiguration") : nullptr);
    if (!read || !write) {
        ADD_FAILURE() << "the font resolution can be changed only on the offscreen platform, not on "
                      << QGuiApplication::platformName().toStdString();
        return;
    }
    QJsonObject configuration = read(native);
    QJsonArray screens = configuration.value(QStringLiteral("screens")).toArray();
    // toArray gives a copy, so the changed entries count only once the array is put back into the
    // configuration below.
    for (auto screen = screens.begin(); screen != screens.end(); ++screen) {
        QJsonObject changed = screen->toObject();
        changed.insert(QStringLiteral("logicalDpi"), dpi);
        *screen = changed;
    }
    configuration.insert(QStringLiteral("screens"), screens);
    write(configuration, native);
    // The change reaches the screens as a window-system event.
    QWindowSystemInterface::flushWindowSystemEvents();
    EXPECT_EQ(screenFontResolution(), dpi)
        << "the screens did not take the new font resolution (is Qt's own scaling on?)";
}

}  // namespace quenmar::test
