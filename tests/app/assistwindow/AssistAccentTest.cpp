/*
 * Follows an accent colour from the stored choice to the colours drawn with it. A choice under
 * "assistAccentColour" and a light or dark palette go into resolve(), which gives a Style, or into
 * color(), which gives one role's colour. The arithmetic beneath, luminance, contrast and the push
 * towards a readable colour, is tested by itself with known numbers. The tests share just the two
 * constant palettes; each makes its own preferences.
 */
#include "app/assistwindow/core/AssistAccent.h"
#include "support/FakePreferences.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using namespace AssistAccentPalette;

// Sets four roles and leaves the others at Qt's defaults. QColor::fromRgb ignores the alpha byte,
// so six-digit values come out opaque.
QPalette palette(QRgb window, QRgb base, QRgb highlight, QRgb link) {
    QPalette p;
    p.setColor(QPalette::Window, QColor::fromRgb(window));
    p.setColor(QPalette::Base, QColor::fromRgb(base));
    p.setColor(QPalette::Highlight, QColor::fromRgb(highlight));
    p.setColor(QPalette::Link, QColor::fromRgb(link));
    return p;
}

const QPalette kLight = palette(0xECECEC, 0xFFFFFF, 0x3A7BD5, 0x0B5CD5);
// Nothing but the palette separates the light and dark checks below: resolve() gets no other sign
// of which one is meant.
const QPalette kDark = palette(0x2B2B2B, 0x1E1E1E, 0x2A82DA, 0x6BA6FF);

AccentRGB rgb(QRgb value) {
    return AccentRGB(QColor::fromRgb(value));
}

TEST(AssistAccent, RawValuesAndStoredChoice) {
    EXPECT_EQ(fromRawValue<AssistAccent>("teal"), AssistAccent::teal);
    EXPECT_EQ(settingsTitle(AssistAccent::system), "System (default)");
    EXPECT_EQ(settingsTitle(AssistAccent::graphite), "Graphite");

    struct Case {
        const char* name;
        std::optional<QJsonValue> stored;
        AssistAccent expected;
    };
    // Matching is exact, so a capital letter, an empty string or a value that is not text all fall
    // back to the system accent instead of failing.
    const Case cases[] = {
        {"missing", std::nullopt, AssistAccent::system},
        {"capitalised", QJsonValue("Blue"), AssistAccent::system},
        {"empty", QJsonValue(""), AssistAccent::system},
        {"not text", QJsonValue(true), AssistAccent::system},
        {"orange", QJsonValue("orange"), AssistAccent::orange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakePreferences defaults;
        if (c.stored) defaults.setValue("assistAccentColour", *c.stored);
        EXPECT_EQ(AssistAccentSettings::accent(defaults), c.expected);
        if (c.expected == AssistAccent::system) {
            // The system accent has no colour of its own: its fill is the palette's highlight.
            EXPECT_EQ(resolve(kLight, defaults).fill, AccentRGB(kLight.color(QPalette::Highlight)));
        }
    }
}

TEST(AssistAccentPalette, LuminanceAndContrast) {
    const double blue = rgb(0x2563EB).luminance();
    // Contrast is the lighter luminance plus 0.05 over the darker plus 0.05. For this blue that is
    // 1.05 / 0.203 = 5.17 against white and 0.203 / 0.05 = 4.06 against black; black against white
    // gives 1.05 / 0.05 = 21.
    EXPECT_NEAR(blue, 0.153, 0.001);
    EXPECT_NEAR(contrast(blue, 1), 5.17, 0.01);
    EXPECT_NEAR(contrast(blue, 0), 4.06, 0.01);
    EXPECT_DOUBLE_EQ(contrast(0, 1), 21);
    // The threshold is 0.03928: 0.04 is on the curved side already.
    EXPECT_DOUBLE_EQ(linear(0.039), 0.039 / 12.92);
    EXPECT_NEAR(linear(0.04), 0.0030954, 1e-7);
    // An invalid QColor turns into the system blue, not into black.
    EXPECT_EQ(AccentRGB(QColor()), AccentRGB(systemBlue()));
}

TEST(AssistAccentPalette, OnFillIsWhiteInLightAndBlackInDark) {
    for (AssistAccent accent : allCases<AssistAccent>()) {
        // The system accent takes its colours from the palette, so the fixed expectations below do
        // not hold for it.
        if (accent == AssistAccent::system) continue;
        SCOPED_TRACE(rawValue(accent).toStdString());
        test::FakePreferences defaults;
        defaults.setValue("assistAccentColour", rawValue(accent));
        const Style light = resolve(kLight, defaults);
        const Style dark = resolve(kDark, defaults);
        EXPECT_EQ(light.onFill, AccentRGB(1, 1, 1));
        EXPECT_EQ(dark.onFill, AccentRGB(0, 0, 0));
        EXPECT_EQ(light.fill, base(accent, false, {}));
        EXPECT_EQ(dark.fill, base(accent, true, {}));
        // Every derived text colour meets its minimum on its backgrounds.
        const double chipBackground = light.chipFill.luminance();
        // 4.5 is the WCAG AA minimum for body text.
        EXPECT_GE(contrast(light.chipText.luminance(), chipBackground), 4.5);
        // Dark text has to read on both the base and the window colour of kDark, so each is
        // checked.
        EXPECT_GE(contrast(dark.text.luminance(), rgb(0x1E1E1E).luminance()), 4.5);
        EXPECT_GE(contrast(dark.text.luminance(), rgb(0x2B2B2B).luminance()), 4.5);
        EXPECT_EQ(light.onSelection, light.onFill);
        EXPECT_EQ(light.barAlpha, 1.0);
    }
}

TEST(AssistAccentPalette, ReadableKeepsOrPushesTheColour) {
    const AccentRGB white(1, 1, 1);
    const AccentRGB black(0, 0, 0);

    // The odd tail on the green part would be lost in a trip through 8-bit channels, so equality
    // shows that a colour which already reads comes back untouched.
    const AccentRGB dark(0.1, 0.2000000001, 0.3);
    EXPECT_EQ(readable(dark, {white}, 4.5), dark);  // bit for bit

    // #60A5FA on white needs a few steps towards black; the first step that reads is taken.
    const AccentRGB light = rgb(0x60A5FA);
    const AccentRGB pushed = readable(light, {white}, 4.5);
    EXPECT_GE(contrast(pushed.luminance(), 1), 4.5);
    int firstReadingStep = 0;
    // Repeats the search separately: step k blends k/20 of the way to black. Step 5 reaches a
    // contrast of about 4.3 and step 6 about 4.8, so the result should be the colour at t = 0.3.
    for (int k = 1; k <= 20 && firstReadingStep == 0; ++k) {
        const double t = k / 20.0;
        const AccentRGB candidate{light.r * (1 - t), light.g * (1 - t), light.b * (1 - t)};
        if (contrast(candidate.luminance(), 1) >= 4.5) {
            firstReadingStep = k;
            EXPECT_NEAR(pushed.r, candidate.r, 1e-12);
            EXPECT_NEAR(pushed.g, candidate.g, 1e-12);
            EXPECT_NEAR(pushed.b, candidate.b, 1e-12);
        }
    }
    // Zero would mean that no step was found and the comparisons in the loop never ran.
    EXPECT_GT(firstReadingStep, 1);

    // On a dark background the push is towards white.
    EXPECT_GT(readable(rgb(0x0F766E), {black}, 7).luminance(), rgb(0x0F766E).luminance());

    // Only the pure target reaches 21:1 on white; nothing reaches 22:1, and the target is returned anyway.
    EXPECT_EQ(readable(light, {white}, 21), black);
    EXPECT_EQ(readable(light, {white}, 22), black);
    EXPECT_EQ(readable(rgb(0x1F1F1F), {black}, 22), white);
}

TEST(AssistAccentPalette, DarkestBackgroundAtPointFourPushesTowardsWhite) {
    // The limit itself still counts as dark; the next line goes just above it and the target flips
    // to black.
    EXPECT_EQ(pushTarget(0.4), AccentRGB(1, 1, 1));
    EXPECT_EQ(pushTarget(0.4000001), AccentRGB(0, 0, 0));
    EXPECT_EQ(pushTarget(0.0), AccentRGB(1, 1, 1));
}

TEST(AssistAccentPalette, RoleColoursFollowAccentAndPalette) {
    test::FakePreferences defaults;
    // With no accent stored, the bubble is the palette's highlight at 14% opacity.
    EXPECT_EQ(color(Role::bubble, defaults, kLight),
              QColor::fromRgbF(0x3A / 255.f, 0x7B / 255.f, 0xD5 / 255.f, 0.14f));
    EXPECT_EQ(color(Role::link, defaults, kDark), QColor::fromRgb(0x6BA6FF));
    // White here even on the dark palette; once teal is chosen, the last check expects black.
    EXPECT_EQ(color(Role::onSelection, defaults, kDark), QColor(Qt::white));

    defaults.setValue("assistAccentColour", "teal");
    QColor bubble = color(Role::bubble, defaults, kLight);
    // rgb() reports the colour as opaque, so the alpha is compared separately, with room for the
    // rounding of QColor's integer channels.
    EXPECT_EQ(bubble.rgb(), QColor::fromRgb(0x0F766E).rgb());
    EXPECT_NEAR(bubble.alphaF(), 0.14, 0.001);
    bubble = color(Role::bubble, defaults, kDark);
    EXPECT_EQ(bubble.rgb(), QColor::fromRgb(0x2DD4BF).rgb());
    EXPECT_NEAR(bubble.alphaF(), 0.14, 0.001);
    EXPECT_EQ(color(Role::fill, defaults, kDark).rgb(), QColor::fromRgb(0x2DD4BF).rgb());
    // With an accent chosen, links leave the palette's link colour and take the accent's readable
    // text colour.
    EXPECT_EQ(color(Role::link, defaults, kLight), color(Role::text, defaults, kLight));
    EXPECT_EQ(color(Role::onSelection, defaults, kDark), QColor(Qt::black));
}

}  // namespace
}  // namespace quenmar
