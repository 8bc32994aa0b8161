// The application's look follows the desktop's dark choice only where Qt's own theme stays light, and goes
// back to the platform's look when the desktop turns light again.
#include "app/ui/views/DesktopScheme.h"
#include "support/FakeAppearance.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

#include <gtest/gtest.h>

namespace quenmar::ui {
namespace {

using platform::ColorScheme;

TEST(DesktopScheme, DarkDesktopOverALightThemeGetsOurDarkLookAndLightGivesThePlatformsBack) {
    const QPalette platformPalette = QApplication::palette();
    const QString platformStyle = QApplication::style()->name();
    ASSERT_EQ(platform::colorSchemeOf(platformPalette), ColorScheme::light) << "the test needs a light theme";

    test::FakeAppearance appearance;
    followDesktopScheme(appearance);
    EXPECT_EQ(QApplication::palette(), platformPalette) << "a light desktop keeps the platform's palette";

    appearance.set(ColorScheme::dark);
    EXPECT_EQ(platform::colorSchemeOf(QApplication::palette()), ColorScheme::dark);
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");

    appearance.set(ColorScheme::light);
    EXPECT_EQ(QApplication::palette(), platformPalette);
    EXPECT_EQ(QApplication::style()->name(), platformStyle);
}

}  // namespace
}  // namespace quenmar::ui
