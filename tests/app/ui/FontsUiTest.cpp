// Fonts at pixel sizes, the tests' larger fonts, and the two measurers.
#include "app/ui/Fonts.h"
#include "app/ui/TextMeasurer.h"
#include "support/ui/FakeTextMeasurer.h"
#include "support/widgets/WidgetTesting.h"
#include "support/widgets/WindowChecks.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QStyle>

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

// The tests' larger font is the one a desktop set to larger text gives the program: every size the program
// grows by the font scale, the fonts given in points and the style's metrics grow with it, and all of it
// returns to the default afterwards.
TEST(Fonts, ATestsLargerFontGrowsWhatTheDesktopsWould) {
    const auto sizes = [] {
        QLabel label(QStringLiteral("Aa"));
        QFont points = label.font();
        points.setPointSizeF(9);
        return QList<qreal>{fontScale(),
                            QFontInfo(QApplication::font()).pixelSize() * 1.0,
                            pixelSize(systemFont(11)),
                            pixelSize(monospacedFont(12)),
                            QFontInfo(points).pixelSize() * 1.0,
                            qreal(QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth)),
                            qreal(scaled(20))};
    };
    const QList<qreal> normal = sizes();
    ASSERT_DOUBLE_EQ(normal.first(), 1.0);
    for (const double scale : {1.5, 2.0}) {
        SCOPED_TRACE(scale);
        {
            const test::ScaledApplicationFont large(scale);
            const QList<qreal> grown = sizes();
            for (qsizetype i = 0; i < normal.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_NEAR(grown.at(i), normal.at(i) * scale, 1.0);
            }
        }
        EXPECT_EQ(sizes(), normal);
    }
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
