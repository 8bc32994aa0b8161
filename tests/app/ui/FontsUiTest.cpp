// Fonts at pixel sizes, and the two measurers.
#include "app/ui/Fonts.h"
#include "app/ui/TextMeasurer.h"
#include "support/ui/FakeTextMeasurer.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace quenmar::ui {
namespace {

TEST(Fonts, PixelSizesAreKeptWholeOrFractional) {
    for (qreal size : {9.0, 10.0, 11.0, 12.5, 13.0, 13.5, 17.25, 28.0}) {
        EXPECT_DOUBLE_EQ(pixelSize(systemFont(size)), size);
        EXPECT_DOUBLE_EQ(pixelSize(monospacedFont(size)), size);
    }
    // A whole size is set as pixels, so it does not depend on the screen's resolution.
    EXPECT_EQ(systemFont(13).pixelSize(), 13);
    // A size of nothing leaves the font as it was.
    QFont font = systemFont(12);
    setPixelSize(font, 0);
    EXPECT_DOUBLE_EQ(pixelSize(font), 12.0);
}

TEST(Fonts, SystemAndMonospacedFontsAreTheDesktopsWithTheWeightAsked) {
    const QFont system = systemFont(12, QFont::Medium);
    EXPECT_EQ(system.family(), QApplication::font().family());
    EXPECT_EQ(system.weight(), QFont::Medium);
    EXPECT_EQ(systemFont(12).weight(), QFont::Normal);
    const QFont mono = monospacedFont(11, QFont::Bold);
    EXPECT_TRUE(test::drawsFixedPitch(mono)) << QFontInfo(mono).family().toStdString();
    EXPECT_FALSE(test::drawsFixedPitch(system)) << QFontInfo(system).family().toStdString();
    EXPECT_EQ(mono.weight(), QFont::Bold);
}

TEST(TextMeasurer, RealWidthsGrowWithTheTextAndTheSize) {
    const FontMetricsMeasurer measurer;
    const QString text = QStringLiteral("Fix grammar");
    const qreal at13 = measurer.lineWidth(text, systemFont(13));
    const qreal at13half = measurer.lineWidth(text, systemFont(13.5));
    const qreal at14 = measurer.lineWidth(text, systemFont(14));
    EXPECT_GT(at13, 0);
    EXPECT_LE(at13, at13half);
    EXPECT_LE(at13half, at14);
    EXPECT_LT(at13, at14);
    EXPECT_EQ(measurer.lineWidth(QString(), systemFont(13)), 0);
    EXPECT_LT(measurer.lineWidth(QStringLiteral("Fix"), systemFont(13)), at13);
}

TEST(TextMeasurer, TheFakeGivesExactWidthsPerSize) {
    test::FakeTextMeasurer measurer;
    EXPECT_DOUBLE_EQ(measurer.lineWidth(QStringLiteral("abcd"), systemFont(13)), 26.0);
    measurer.setUnitWidth(11, 5);
    measurer.setUnitWidth(13.5, 7.25);
    EXPECT_DOUBLE_EQ(measurer.lineWidth(QStringLiteral("abc"), systemFont(11)), 15.0);
    EXPECT_DOUBLE_EQ(measurer.lineWidth(QStringLiteral("abc"), monospacedFont(13.5, QFont::Bold)), 21.75);
    EXPECT_DOUBLE_EQ(measurer.lineWidth(QString(), systemFont(11)), 0.0);
}

}  // namespace
}  // namespace quenmar::ui
