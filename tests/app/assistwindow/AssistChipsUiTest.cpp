// The chip row's controls: chip widths, floors and tool tips, the usage ring's fraction and drawing, the
// round buttons' fading, the logo, and their picture.
#include "app/assistwindow/AssistViewTesting.h"
#include "app/assistwindow/core/AssistAccent.h"
#include "app/assistwindow/views/AssistChipButton.h"
#include "app/assistwindow/views/AssistCircleButton.h"
#include "app/assistwindow/views/AssistLogo.h"
#include "app/assistwindow/views/AssistUsageRing.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/ExtensionGlyph.h"
#include "app/ui/SymbolIcons.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeTextMeasurer.h"
#include "support/widgets/WidgetTesting.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

// Fixes the accent to teal, so that the resulting style varies only with the palette passed in.
AssistAccentPalette::Style styleFor(const QPalette& palette) {
    test::FakePreferences defaults;
    defaults.setValue(AssistAccentSettings::key, QStringLiteral("teal"));
    return AssistAccentPalette::resolve(palette, defaults);
}

TEST(AssistChipButton, IsAsWideAsItsTitleWithinItsBoundsAndShowsACutTitleInTheToolTip) {
    test::FakeTextMeasurer measurer;
    measurer.setUnitWidth(11, 10);  // a title of n characters is 10 n wide
    struct Case {
        const char* what;
        QString title;
        QString base;
        qreal natural;
        qreal floor;
        bool cut;
        QString toolTip;
    };
    const QString base = QStringLiteral("The model that answers.");
    const QString wide(30, QLatin1Char('m'));  // 300 wide
    // The width is 38 plus the title, capped at 220: 18 characters give 38 + 180 = 218, while 19
    // would need 228 and are cut. The floor is 56, or the natural width where that is smaller, as
    // with 48 for one letter. Only a cut title joins the tool tip, on a line after the base text
    // or alone when there is none.
    const Case cases[] = {
        {"empty title", QString(), base, 38, 38, false, base},
        {"one letter", QStringLiteral("a"), QString(), 48, 48, false, QString()},
        {"five letters", QStringLiteral("gpt-4"), base, 88, 56, false, base},
        {"exactly the widest", QString(18, QLatin1Char('x')), base, 218, 56, false, base},
        {"just too wide", QString(19, QLatin1Char('x')), base, 220, 56, true,
         base + QLatin1Char('\n') + QString(19, QLatin1Char('x'))},
        {"300 wide", wide, base, 220, 56, true, base + QLatin1Char('\n') + wide},
        {"300 wide without a base", wide, QString(), 220, 56, true, wide},
    };
    for (const Case& c : cases) {
        AssistChipButton chip(QStringLiteral("cpu"), c.title, nullptr, &measurer);
        chip.setBaseToolTip(c.base);
        EXPECT_EQ(chip.naturalWidth(), c.natural) << c.what;
        EXPECT_EQ(chip.sizeHint(), QSize(static_cast<int>(c.natural), 22)) << c.what;
        EXPECT_EQ(chip.floorWidth(), c.floor) << c.what;
        EXPECT_EQ(chip.minimumSizeHint().width(), static_cast<int>(c.floor)) << c.what;
        EXPECT_EQ(chip.isCut(), c.cut) << c.what;
        EXPECT_EQ(chip.toolTip(), c.toolTip) << c.what;
        // Screen readers get the whole title even when the drawn one is cut.
        EXPECT_EQ(chip.accessibleName(), c.title) << c.what;
    }
}

// One chip is switched between both kinds of icon. A template icon takes the chip's tint, whereas
// a glyph brings its own colours, so the flag has to change with every switch.
TEST(AssistChipButton, SymbolsAreTemplatesGlyphsAreNotAndStylesColourIt) {
    AssistChipButton chip(QStringLiteral("cylinder.split.1x2"), QStringLiteral("Nothing attached"));
    EXPECT_FALSE(chip.chipIcon().isNull());
    EXPECT_TRUE(chip.iconIsTemplate());
    chip.configureGlyph(QStringLiteral("pg"), QStringLiteral("orders-db"));
    EXPECT_FALSE(chip.iconIsTemplate());
    EXPECT_EQ(chip.title(), QStringLiteral("orders-db"));
    chip.configure(QStringLiteral("no.such.symbol"), QStringLiteral("orders-db"));
    EXPECT_TRUE(chip.chipIcon().isNull()) << "an unknown symbol leaves the chip without icon";

    // Taken from the chip's own palette, so the expected colour holds in a light or a dark theme.
    const ui::ColorRoles colours(chip.palette());
    EXPECT_FALSE(chip.isAccented());
    EXPECT_EQ(chip.tint(), colours.color(ui::ColorRole::secondaryLabel));
    const AssistAccentPalette::Style style = styleFor(chip.palette());
    chip.apply(style);
    EXPECT_TRUE(chip.isAccented());
    EXPECT_EQ(chip.tint(), style.chipText.toColor());
    // An empty style takes the accent away again.
    chip.apply(std::nullopt);
    EXPECT_FALSE(chip.isAccented());
}

TEST(AssistChipButton, AGlyphIsItsTwentyFourPixelPictureScaledIntoTheIconSquare) {
    // The cylinder's lines have a fixed width: drawn at 12 pixels instead of scaled, they come out twice
    // as heavy.
    for (const char* word : {"other", "pg"}) {
        AssistChipButton chip(QStringLiteral("cpu"), QStringLiteral("orders-db"));
        chip.configureGlyph(QString::fromLatin1(word), QStringLiteral("orders-db"));
        chip.resize(chip.sizeHint());
        QImage drawn(chip.size(), QImage::Format_ARGB32_Premultiplied);
        // Starting from full transparency leaves alpha only where something was painted, which the
        // comparison below relies on.
        drawn.fill(Qt::transparent);
        // Empty render flags leave out the window background that a default render would paint; it
        // would make every pixel opaque.
        chip.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());

        QImage expected(12, 12, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        // Halves the coordinates, so the 24 pixel drawing fills the 12 pixel image and its lines
        // become thinner along with it.
        painter.scale(0.5, 0.5);
        ui::ExtensionGlyph::paint(painter, QRectF(0, 0, 24, 24), QString::fromLatin1(word),
                                  QGuiApplication::palette());
        painter.end();
        // Keeps the largest difference of any pixel, not an average, so one misplaced line is
        // enough to fail. The icon is looked for at x 10, y 5, which centres 12 pixels in a chip
        // 22 high. Only alpha is compared, leaving room for slight differences in edge smoothing.
        int worst = 0;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x)
                worst = std::max(worst, std::abs(drawn.pixelColor(10 + x, 5 + y).alpha() -
                                                 expected.pixelColor(x, y).alpha()));
        }
        EXPECT_LE(worst, 24) << word;
    }
}

TEST(AssistUsageRing, ShowsTheFractionHeldToAWholeRingAndRoundsHalvesUp) {
    struct Case {
        std::optional<double> fraction;
        bool visible;
        double held;
        int percent;
        QString shown;  // what the ring says, and readers with it
    };
    // Values outside 0 to 1 are held to the nearer end, so 1.7 becomes a full ring. 0.125 is 12.5
    // percent and rounds up to 13. No value hides the ring and leaves it at zero. For 0.004 the
    // number stays 0 while the text says "<1".
    const Case cases[] = {
        {1.7, true, 1.0, 100, "100"},
        {-0.2, true, 0.0, 0, "0"},
        {std::nullopt, false, 0.0, 0, "0"},
        {0.125, true, 0.125, 13, "13"},
        {0.5, true, 0.5, 50, "50"},
        // Some of the window is used after any answer: too little to round to 1 is not "0%".
        {0.004, true, 0.004, 0, "<1"},
    };
    QWidget parent;
    // The parent has to be on screen, because a child of a hidden widget never reports itself
    // visible. A ring added to a parent already shown starts hidden, so it is setUsage that shows
    // it.
    parent.show();
    for (const Case& c : cases) {
        auto* ring = new AssistUsageRing(&parent);
        ring->setUsage(c.fraction, styleFor(ring->palette()));
        const std::string what = c.fraction ? std::to_string(*c.fraction) : "none";
        EXPECT_EQ(ring->isVisible(), c.visible) << what;
        EXPECT_DOUBLE_EQ(ring->fraction(), c.held) << what;
        EXPECT_EQ(ring->percent(), c.percent) << what;
        EXPECT_EQ(ring->shownText(), c.shown + "%") << what;
        // The description for screen readers spells out the sign, and the tool tip does the same
        // with a capital letter.
        const QString said = c.shown == "<1" ? QStringLiteral("less than 1") : c.shown;
        EXPECT_EQ(ring->accessibleDescription(), said + " percent") << what;
        EXPECT_EQ(ring->toolTip(), (c.shown == "<1" ? QStringLiteral("Less than 1") : c.shown) +
                                       "% of the model's context window is used by this conversation.")
            << what;
        EXPECT_EQ(ring->size(), QSize(50, 22));
    }
}

TEST(AssistUsageRing, TheArcStartsAtTheTopAndRunsClockwise) {
    QWidget parent;
    auto* ring = new AssistUsageRing(&parent);
    // A quarter of the circle, clockwise from the top, ends at three o'clock. Run the other way it
    // would end at nine o'clock, so the two sampled pixels together settle the direction.
    ring->setUsage(0.25, styleFor(ring->palette()));
    const QImage image = ring->grab().toImage();
    const QColor arc = ring->stroke();
    // The circle is 16 across at x 2, centred: just above its right end, and its left end.
    const QColor right = image.pixelColor(17, 9);
    const QColor left = image.pixelColor(2, 11);
    // Adds up the differences of the three channels, so a pixel that edge smoothing has blended
    // slightly still counts: 20 + 20 + 19 = 59 passes, 60 does not.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               60;
    };
    EXPECT_TRUE(near(right, arc)) << "a quarter reaches three o'clock";
    EXPECT_FALSE(near(left, arc)) << "and not nine o'clock";
}

TEST(AssistCircleButton, FadesWhenDisabledAndKeepsItsFill) {
    AssistCircleButton send(QStringLiteral("Ask"));
    EXPECT_EQ(send.size(), QSize(30, 30));
    EXPECT_EQ(send.alpha(), 1.0);
    const AssistAccentPalette::Style style = styleFor(send.palette());
    send.applyFill(style);
    EXPECT_EQ(send.style(), std::optional(style));
    send.setEnabled(false);
    EXPECT_EQ(send.alpha(), 0.4);
    // Applying a fill again must not bring back full opacity, since a restyle can reach a button
    // while it is disabled.
    send.applyFill(style);
    EXPECT_EQ(send.alpha(), 0.4) << "the fill keeps the disabled look";
    send.setEnabled(true);
    EXPECT_EQ(send.alpha(), 1.0);
    // An opacity set directly applies to an enabled button as well, so a faded look does not imply
    // a disabled one.
    send.setAlpha(0.45);  // the window's look while sending is blocked
    EXPECT_EQ(send.alpha(), 0.45);
}

TEST(AssistLogo, DrawsTheApplicationsGlyphWithoutAnIcon) {
    const QImage image = AssistLogo::image().pixmap(20, 20).toImage();
    // Counts pixels with any paint at all. Of the 400 in a 20 by 20 picture, more than 20 means
    // that something was drawn, and fewer than 300 that it is a shape and not a filled square.
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(painted, 20);
    EXPECT_LT(painted, 300);
}

// An unknown name gives a null icon and no error, so a misspelt symbol would otherwise show only
// as a gap in the window.
TEST(AssistChips, EverySymbolTheWindowShowsIsKnown) {
    for (const char* symbol :
         {"plus", "arrow.up", "stop.fill", "cylinder.split.1x2", "cpu", "doc.on.doc", "doc.badge.plus",
          "xmark.circle", "xmark", "chevron.right", "globe", "network.slash"})
        EXPECT_FALSE(ui::symbolIcon(QString::fromLatin1(symbol)).isNull()) << symbol;
}

TEST(AssistChips, Screenshots) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* system = new AssistChipButton(QStringLiteral("cylinder.split.1x2"), QString());
    system->configureGlyph(QStringLiteral("pg"), QStringLiteral("orders-db +1"));
    auto* plain =
        new AssistChipButton(QStringLiteral("cylinder.split.1x2"), QStringLiteral("Nothing attached"));
    auto* model = new AssistChipButton(QStringLiteral("cpu"), QStringLiteral("llama-3.1-70b-instruct"));
    auto* files =
        new AssistChipButton(QStringLiteral("doc.on.doc"),
                             QStringLiteral("Attached: quarterly-revenue-by-region-and-product-line.xlsx"));
    auto* ring = new AssistUsageRing;
    auto* send = new AssistCircleButton(QStringLiteral("Ask"));
    send->setIcon(ui::symbolIcon(QStringLiteral("arrow.up")));
    auto* stop = new AssistCircleButton(QStringLiteral("Stop"));
    stop->setIcon(ui::symbolIcon(QStringLiteral("stop.fill")));
    auto* blocked = new AssistCircleButton(QStringLiteral("Ask"));
    blocked->setIcon(ui::symbolIcon(QStringLiteral("arrow.up")));
    // The casts give the list a single element type, which the loop needs in order to deduce it.
    // Adding the views here also gives the ring a parent before setUsage shows it; without one it
    // would open as a window of its own.
    for (QWidget* view :
         {static_cast<QWidget*>(system), static_cast<QWidget*>(plain), static_cast<QWidget*>(model),
          static_cast<QWidget*>(files), static_cast<QWidget*>(ring), static_cast<QWidget*>(send),
          static_cast<QWidget*>(stop), static_cast<QWidget*>(blocked)})
        layout->addWidget(view);
    layout->addStretch(1);
    // Styled as the window styles them, again when the palette changes.
    test::restyleOnPaletteChange(*row, [=] {
        // Resolved anew on each run from the row's current palette; a style captured once would
        // keep the old theme's colours.
        const AssistAccentPalette::Style style = styleFor(row->palette());
        system->apply(style);
        files->apply(style);
        ring->setUsage(0.62, style);
        send->applyFill(style);
        stop->applyFill(style);
        blocked->applyFill(style);
        blocked->setEnabled(false);
    });
    auto window = test::hostWindow(row, 900, 12);
    test::fitWindow(*window);
    test::saveScreenshots(*window, QStringLiteral("assist-chips"));
}

}  // namespace
}  // namespace quenmar
