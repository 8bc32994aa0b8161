// The symbol map: every symbol draws, theme names exist in the theme we install, tinting.
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/SymbolIcons.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

namespace quenmar::ui {
namespace {

// Pixels that are not fully transparent.
int paintedPixels(const QImage& image) {
    // Each comparison adds 0 or 1, so faint antialiased edge pixels count as much as solid ones.
    // An empty image gives 0.
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0;
    return painted;
}

TEST(SymbolIcons, EveryKnownSymbolDrawsSomething) {
    ASSERT_FALSE(knownSymbols().isEmpty());
    // An ASSERT failure ends the whole test, so the first symbol with a null icon hides the
    // results of those after it, while a bad pixel count lets the loop go on.
    for (const QString& symbol : knownSymbols()) {
        const QIcon icon = symbolIcon(symbol);
        ASSERT_FALSE(icon.isNull()) << symbol.toStdString();
        // At size 16 the count must lie between 17 and 255, and at 24 between 25 and 575. The
        // lower bound rules out a blank picture or a few stray dots.
        for (int size : {16, 24}) {
            const QImage image = icon.pixmap(size, size).toImage();
            const int painted = paintedPixels(image);
            // Something, and not a filled square: a picture with a shape.
            EXPECT_GT(painted, size) << symbol.toStdString() << " at " << size;
            EXPECT_LT(painted, size * size) << symbol.toStdString() << " at " << size;
        }
    }
}

TEST(SymbolIcons, ThemeNamesExistInTheInstalledTheme) {
    symbolIcon(knownSymbols().first());  // prepares the lookup
    int themed = 0;
    for (const QString& symbol : knownSymbols()) {
        const QString name = themeIconName(symbol);
        // An empty name means the symbol has no theme icon, so there is nothing to look up. The
        // count at the end keeps the test from passing when each symbol is skipped here.
        if (name.isEmpty()) continue;
        ++themed;
        // Exactly this name: Qt would otherwise settle for a shorter one ("edit-copy" for "edit-copy-x").
        EXPECT_TRUE(QIcon::hasThemeIcon(name)) << symbol.toStdString() << " -> " << name.toStdString();
        EXPECT_TRUE(name.endsWith(QLatin1String("-symbolic")))
            << name.toStdString() << " is tinted: use the symbolic one";
    }
    EXPECT_GT(themed, 0);
}

TEST(SymbolIcons, UnknownSymbolsGiveNoIcon) {
    EXPECT_TRUE(symbolIcon(QStringLiteral("no.such.symbol")).isNull());
    // The tinted overload is tried separately, since wrapping an empty picture in a tinting icon
    // would give one that is not null.
    EXPECT_TRUE(symbolIcon(QStringLiteral("no.such.symbol"), Qt::red).isNull());
    EXPECT_TRUE(symbolIcon(QString()).isNull());
    EXPECT_TRUE(themeIconName(QStringLiteral("no.such.symbol")).isEmpty());
}

TEST(SymbolIcons, TintedSymbolsTakeOneColourAndFadeWhenDisabled) {
    const QColor tint(0x2A, 0x6F, 0xDB);
    for (const QString& symbol : {QStringLiteral("doc.on.doc"), QStringLiteral("cpu")}) {  // themed and ours
        const QIcon icon = symbolIcon(symbol, tint);
        // Both pictures are converted to plain ARGB so that colours compare directly with the
        // tint.
        const QImage normal = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage disabled =
            icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        // The loop below reads both pictures with the same coordinates, so their sizes must match
        // first.
        ASSERT_EQ(normal.size(), disabled.size());
        int opaque = 0;
        for (int y = 0; y < normal.height(); ++y) {
            for (int x = 0; x < normal.width(); ++x) {
                const QColor n = normal.pixelColor(x, y);
                // A disabled pixel may keep at most 40 percent of its opacity, plus 1 for
                // rounding: 255 allows 103, and a fully transparent pixel allows 1.
                EXPECT_LE(disabled.pixelColor(x, y).alpha(), n.alpha() * 0.4 + 1) << x << "," << y;
                // Colour is compared on fully opaque pixels only, because rounding at partial
                // alpha can shift the channels of an edge pixel.
                if (n.alpha() < 255) continue;
                ++opaque;
                EXPECT_EQ(n.rgb(), tint.rgb()) << symbol.toStdString() << " at " << x << "," << y;
            }
        }
        // Without an opaque pixel the colour comparison would never have run.
        EXPECT_GT(opaque, 0) << symbol.toStdString();
    }
}

TEST(SymbolIcons, TintedIconsPaintCentredInTheirRectangle) {
    const QIcon icon = symbolIcon(QStringLiteral("plus"), Qt::black);
    // The canvas is wider than it is high, so a centred icon differs from a left-aligned one. A 24
    // pixel square centred here spans x 8 to 31, with its middle at 19.5; at the left edge the
    // middle would be 11.5, well outside the tolerance of 2 around 20.
    QImage canvas(40, 24, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    icon.paint(&painter, canvas.rect());
    painter.end();
    // The bounds start crossed, left at 40 and right at -1, so a blank canvas fails the ASSERT_GE
    // below.
    int left = canvas.width(), right = -1;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (qAlpha(canvas.pixel(x, y)) > 0) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, left);
    EXPECT_NEAR((left + right) / 2.0, canvas.width() / 2.0, 2.0);
}

// Every symbol with its name, in the label colour of the palette it is painted with.
class SymbolSheet final : public QWidget {
public:
    SymbolSheet() {
        // The row count is rounded up so that a last, partly filled row still fits: 7 symbols in 3
        // columns give (7 + 2) / 3 = 3 rows.
        setFixedSize(columns * cellWidth, int((knownSymbols().size() + columns - 1) / columns) * cellHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The roles are built from the palette on each paint, so one sheet can be painted under
        // different palettes.
        const ColorRoles colors(palette());
        QPainter painter(this);
        painter.fillRect(rect(), colors.color(ColorRole::windowBackground));
        painter.setFont(systemFont(11));
        const QStringList symbols = knownSymbols();
        for (int i = 0; i < symbols.size(); ++i) {
            // Cells fill row by row: index 4 lands in column 1 of row 1, at (300, 36).
            const QPoint at((i % columns) * cellWidth, (i / columns) * cellHeight);
            symbolIcon(symbols[i], colors.color(ColorRole::label))
                .paint(&painter, QRect(at + QPoint(8, 8), QSize(20, 20)));
            painter.setPen(colors.color(ColorRole::secondaryLabel));
            // The text starts at 36, after the 20 pixel icon and 8 pixels on each side of it, and
            // is 260 wide, which leaves 4 pixels before the next column.
            painter.drawText(QRect(at + QPoint(36, 0), QSize(cellWidth - 40, cellHeight)), Qt::AlignVCenter,
                             symbols[i]);
        }
    }

private:
    static constexpr int columns = 3, cellWidth = 300, cellHeight = 36;
};

// Only the presence of the light and dark pictures is checked, not how they look.
TEST(SymbolIcons, Screenshots) {
    SymbolSheet sheet;
    const test::Screenshots shots = test::saveScreenshots(sheet, QStringLiteral("symbols"));
    EXPECT_FALSE(shots.light.isNull());
    EXPECT_FALSE(shots.dark.isNull());
}

}  // namespace
}  // namespace quenmar::ui
