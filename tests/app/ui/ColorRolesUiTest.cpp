// Colour roles, the fixed warning and failure colours and the dark palette, against the palettes the
// application paints with.
#include "app/ui/ColorRoles.h"
#include "app/ui/DarkPalette.h"
#include "app/ui/views/AccessibilityRules.h"
#include "support/FakeAppearance.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quenmar::ui {
namespace {

using platform::ColorScheme;

// Relative luminance, from 0 for black to 1 for white; the three weights add up to 1. It ignores
// alpha, so translucent colours have to be blended first.
double luminance(const QColor& color) {
    // Undoes the screen's gamma: a channel of 0.5 counts as about 0.21, not half. Very dark values
    // take the straight part of the curve.
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// The colour as it shows over `background` (roles may be translucent).
QColor over(const QColor& color, const QColor& background) {
    // Alpha is the share of the colour that shows: black at alpha 128 over a grey of 40 lets about
    // half of the grey through and gives about 20.
    const double a = color.alphaF();
    return QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
                            float(color.greenF() * a + background.greenF() * (1 - a)),
                            float(color.blueF() * a + background.blueF() * (1 - a)));
}

// The order of light and dark does not matter: the lighter one is divided by the darker, so the
// ratio runs from 1 to 21, black on white being 1.05 / 0.05. The added 0.05 also keeps the divisor
// above zero. The background is taken as opaque.
double contrast(const QColor& foreground, const QColor& background) {
    const double a = luminance(over(foreground, background)), b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The palette is held as a function, not a value, because the list of parameters is made before
// the tests run; the palette itself is built inside the test.
struct PaletteCase {
    const char* name;
    QPalette (*palette)();
    bool dark;
};

class ColorRolesPalettes : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(ColorRolesPalettes, RolesComeFromThePaletteAndReadWell) {
    const QPalette palette = GetParam().palette();
    const ColorRoles colors(palette);
    EXPECT_EQ(colors.isDark(), GetParam().dark);
    EXPECT_EQ(colors.color(ColorRole::label), palette.color(QPalette::WindowText));
    EXPECT_EQ(colors.color(ColorRole::windowBackground), palette.color(QPalette::Window));
    EXPECT_EQ(colors.color(ColorRole::controlBackground), palette.color(QPalette::Base));
    EXPECT_EQ(colors.color(ColorRole::accent), palette.color(QPalette::Highlight));

    // Less important text is the same hue, fainter, and still readable on both backgrounds.
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    // Contrast with the window stands for the weight of a text, which gives the same scale in a
    // light and a dark palette, where comparing lightness would have to be turned round.
    const double label = contrast(colors.color(ColorRole::label), window);
    const double secondary = contrast(colors.color(ColorRole::secondaryLabel), window);
    const double tertiary = contrast(colors.color(ColorRole::tertiaryLabel), window);
    const double separator = contrast(colors.color(ColorRole::separator), window);
    EXPECT_GT(label, secondary);
    EXPECT_GT(secondary, tertiary);
    EXPECT_GT(tertiary, separator);
    // 7 and 4.5 are the usual accessibility limits for enhanced and for minimum text contrast. The
    // tertiary label has no limit of its own; it only has to lie between the secondary label and
    // the separator.
    EXPECT_GE(label, 7.0);
    EXPECT_GE(secondary, 4.5);
    EXPECT_GE(contrast(colors.color(ColorRole::secondaryLabel), base), 4.5);
    EXPECT_GT(separator, 1.1) << "a separator must still show";

    // Warning and failure texts must be readable where they appear: in windows and in content controls.
    for (const QColor& background : {window, base}) {
        EXPECT_GE(contrast(colors.orange(), background), 4.5) << colors.orange().name().toStdString();
        EXPECT_GE(contrast(colors.red(), background), 4.5) << colors.red().name().toStdString();
    }
    // These two depend on darkness alone, not on any colour of the palette.
    EXPECT_EQ(colors.orange(), fixedOrange(GetParam().dark));
    EXPECT_EQ(colors.red(), fixedRed(GetParam().dark));
}

// The light case comes from the test support and the dark one from the application's own palette.
// The name becomes the end of the test's name, so it must be a plain word without spaces.
INSTANTIATE_TEST_SUITE_P(Palettes, ColorRolesPalettes,
                         ::testing::Values(PaletteCase{"light", &test::lightPalette, false},
                                           PaletteCase{"dark", &darkPalette, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColorRoles, TheDesktopAccentWinsOverTheHighlight) {
    const QPalette palette = test::lightPalette();
    const QColor accent(0x8E, 0x44, 0xAD);
    EXPECT_EQ(ColorRoles(palette, accent).color(ColorRole::accent), accent);

    // A fake with nothing set offers no accent, so the highlight is used until one is set. A null
    // appearance below must fall back in the same way, and the cast says that the pointer is
    // meant.
    test::FakeAppearance appearance;
    EXPECT_EQ(ColorRoles(palette, &appearance).color(ColorRole::accent), palette.color(QPalette::Highlight));
    appearance.set(ColorScheme::light, accent);
    EXPECT_EQ(ColorRoles(palette, &appearance).color(ColorRole::accent), accent);
    EXPECT_EQ(ColorRoles(palette, static_cast<const platform::Appearance*>(nullptr)).color(ColorRole::accent),
              palette.color(QPalette::Highlight));
}

TEST(ColorRoles, DarknessFollowsThePaletteNotTheDesktop) {
    // The colours sit on what the palette paints, whatever the desktop asks for.
    test::FakeAppearance appearance;
    // The two are crossed on purpose, a dark desktop over a light palette and then the reverse, so
    // an answer taken from the desktop would be wrong both times.
    appearance.set(ColorScheme::dark);
    EXPECT_FALSE(ColorRoles(test::lightPalette(), &appearance).isDark());
    appearance.set(ColorScheme::light);
    EXPECT_TRUE(ColorRoles(darkPalette(), &appearance).isDark());
}

TEST(ColorRoles, DisabledTextFollowsTheDisabledGroup) {
    QPalette palette = darkPalette();
    // The roles are read in the palette's current group, so a disabled widget's palette gives
    // disabled text without being told.
    palette.setCurrentColorGroup(QPalette::Disabled);
    EXPECT_EQ(ColorRoles(palette).color(ColorRole::label),
              palette.color(QPalette::Disabled, QPalette::WindowText));
    // Shows that the two groups really differ in this palette; if they were equal, the check above
    // would pass even with the group ignored.
    EXPECT_NE(ColorRoles(palette).color(ColorRole::label), darkPalette().color(QPalette::WindowText));
}

TEST(DarkPalette, OnlyADarkSchemeOverALightPaletteNeedsIt) {
    struct Case {
        ColorScheme scheme;
        QPalette palette;
        bool needed;
    };
    // A desktop that asks for dark and already has a dark palette keeps its own, and an unknown
    // scheme counts as no wish for dark.
    const Case cases[] = {
        {ColorScheme::dark, test::lightPalette(), true},     {ColorScheme::dark, darkPalette(), false},
        {ColorScheme::light, test::lightPalette(), false},   {ColorScheme::light, darkPalette(), false},
        {ColorScheme::unknown, test::lightPalette(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(needsDarkPalette(c.scheme, c.palette), c.needed)
            << int(c.scheme) << " over " << c.palette.color(QPalette::Window).name().toStdString();
}

TEST(DarkPalette, EveryGroupIsDarkAndDisabledTextIsDimmer) {
    const QPalette palette = darkPalette();
    // Qt keeps the colours of the three groups apart, so one left out would show light as soon as
    // a window lost focus or a control was disabled. Lightness runs from 0 to 255.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_LT(palette.color(group, QPalette::Window).lightness(), 80) << group;
        EXPECT_LT(palette.color(group, QPalette::Base).lightness(), 80) << group;
    }
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        EXPECT_GE(contrast(palette.color(group, QPalette::HighlightedText),
                           palette.color(group, QPalette::Highlight)),
                  4.5)
            << group;
    const QColor window = palette.color(QPalette::Window);
    // Both are measured against the same window colour, so the lower ratio means the dimmer text.
    EXPECT_LT(contrast(palette.color(QPalette::Disabled, QPalette::ButtonText), window),
              contrast(palette.color(QPalette::Active, QPalette::ButtonText), window));
    EXPECT_GE(contrast(palette.color(QPalette::Active, QPalette::Text), palette.color(QPalette::Base)), 7.0);
    EXPECT_GE(contrast(palette.color(QPalette::Active, QPalette::Link), palette.color(QPalette::Base)), 4.5);
}

// A dark desktop palette that leaves the placeholder at Qt's default, half-transparent black: on its dark
// fields every format hint vanishes (about 1.2:1).
QPalette darkPaletteWithDefaultPlaceholder() {
    QPalette palette = darkPalette();
    // Set without a group, the colour goes into all three. Black can only darken a field that is
    // already dark, which is why the alpha does not help.
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    return palette;
}

TEST(ReadablePlaceholders, EveryGroupOfEveryPaletteReadsOnItsField) {
    // The first two are palettes as the application may have them; the third has the default
    // placeholder that needs mending.
    const PaletteCase cases[] = {
        {"light", &test::lightPalette, false},
        {"dark", &darkPalette, true},
        {"dark desktop, default placeholder", &darkPaletteWithDefaultPlaceholder, true}};
    for (const PaletteCase& c : cases) {
        const QPalette given = c.palette();
        const QPalette mended = withReadablePlaceholders(given);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            SCOPED_TRACE(std::string(c.name) + " group " + std::to_string(int(group)));
            // Hint and field are read from the same group of the mended palette, since that pair
            // is drawn together.
            const QColor field = mended.color(group, QPalette::Base);
            const QColor hint = mended.color(group, QPalette::PlaceholderText);
            EXPECT_GE(contrast(hint, field), 3.0);
            // The application's own ratio is held against the one worked out here, so an error in
            // the function that the mending may rest on does not go unnoticed.
            EXPECT_NEAR(contrastRatio(hint, field), contrast(hint, field), 0.01);
            // A palette whose placeholder already reads keeps it; a mended one is still quieter than text.
            if (contrast(given.color(group, QPalette::PlaceholderText), field) >= 3.0) {
                EXPECT_EQ(hint, given.color(group, QPalette::PlaceholderText));
            } else {
                // Together with the limit above, a mended hint lies between 3 and the contrast of
                // the text, so it cannot be taken for something already typed.
                EXPECT_LT(contrast(hint, field), contrast(mended.color(group, QPalette::Text), field));
            }
        }
    }
}

TEST(ReadablePlaceholders, TheApplicationsPaletteIsMendedWheneverItChanges) {
    const QPalette original = QApplication::palette();
    // The rules go in before the palette is changed, because it is the change that has to be
    // noticed. Nothing here takes them off again, so the palette set back at the end passes under
    // them too.
    useAccessibilityRules();
    QApplication::setPalette(darkPaletteWithDefaultPlaceholder());
    // Read back from the application, since the palette handed in is a copy and would not show the
    // mending.
    const QPalette now = QApplication::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_GE(contrast(now.color(group, QPalette::PlaceholderText), now.color(group, QPalette::Base)),
                  3.0)
            << group;
    QApplication::setPalette(original);
}

}  // namespace
}  // namespace quenmar::ui
