// The extension glyphs: words select drawings exactly, other words draw the cylinder, colours are read
// when painted, and the picture of all of them.
#include "app/ui/DarkPalette.h"
#include "app/ui/ExtensionGlyph.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QGridLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace quenmar::ui {
namespace {

// Glyphs are painted into images off screen and judged by their pixels: equality tells drawings
// apart, counts measure colour and line width, and contrast is taken against the window colour.
// The tests share this list, whose first eleven words are paired by index with drawings in
// useDrawings, while the last, "other", is left unregistered and so yields the cylinder.
// Registration is static in ExtensionGlyph, so each test calls useDrawings before it paints.
// Palettes are passed in explicitly, except where the icon has to pick up the application's own.
const QStringList kWords{QStringLiteral("pg"),       QStringLiteral("mysql"),     QStringLiteral("es"),
                         QStringLiteral("prom"),     QStringLiteral("splunk"),    QStringLiteral("influx"),
                         QStringLiteral("mssql"),    QStringLiteral("redis"),     QStringLiteral("k8s"),
                         QStringLiteral("security"), QStringLiteral("knowledge"), QStringLiteral("other")};

// The drawings the extensions' registry hands over at start-up, one of each.
void useDrawings() {
    using D = ExtensionGlyph::Drawing;
    // The order must follow kWords: elephant at 0 belongs to "pg", book at 10 to "knowledge".
    // Reordering one list alone would register the wrong pairs.
    const D drawings[] = {D::elephant, D::dolphin, D::searchIndex, D::flame,  D::logPage, D::timeSeries,
                          D::table,    D::key,     D::helm,        D::shield, D::book};
    QHash<QString, D> byWord;
    // Stopping at 11 keeps index 11, "other", out of the map, so it can serve as the reference for
    // an unknown word.
    for (qsizetype i = 0; i < 11; ++i) byWord.insert(kWords.at(i), drawings[i]);
    ExtensionGlyph::useDrawings(byWord);
}

// The background starts transparent, so alpha alone shows where the glyph put ink, and two images
// are equal only if their drawings are.
QImage painted(const QString& word, int size, const QPalette& palette) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ExtensionGlyph::paint(painter, QRectF(0, 0, size, size), word, palette);
    return image;
}

// Only the highlight role changes, because the glyph's stroke is derived from it. The
// application's palette is copied and stays as it was until a test sets the result.
QPalette accented(const QColor& accent) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Highlight, accent);
    return palette;
}

TEST(ExtensionGlyph, OtherWordsAndWordsInAnotherCaseDrawTheCylinder) {
    useDrawings();
    const QPalette palette = QApplication::palette();
    const QImage cylinder = painted(QStringLiteral("other"), 44, palette);
    // The lookup is exact: another case, an empty word and a trailing space each miss the map and
    // must match the cylinder pixel for pixel.
    for (const QString& word :
         {QStringLiteral("PG"), QString(), QStringLiteral("Knowledge"), QStringLiteral("pg ")})
        EXPECT_EQ(painted(word, 44, palette), cylinder) << word.toStdString();
    // Every named word has a drawing of its own.
    QList<QImage> seen{cylinder};
    // The list starts with the cylinder and grows by each image, so every word is compared with
    // the cylinder and with all words before it.
    for (const QString& word : kWords.mid(0, 11)) {
        const QImage image = painted(word, 44, palette);
        EXPECT_FALSE(seen.contains(image)) << word.toStdString();
        seen.append(image);
    }
}

TEST(ExtensionGlyph, TheIconTakesItsColoursWhenPaintedAndScalesItsLines) {
    useDrawings();
    const QPalette original = QApplication::palette();
    // The icon is made once, before either palette is set. Both pixmaps below come from it, so a
    // colour fixed at creation would show up as a failure.
    const QIcon icon = ExtensionGlyph::image(QStringLiteral("knowledge"), 24);
    EXPECT_EQ(icon.actualSize(QSize(24, 24)), QSize(24, 24));
    // Counts nearly opaque pixels within 40 of the colour in each channel, which leaves out faint
    // antialiased edges. The two accents cannot be confused: their red channels are 208 and 32, so
    // 176 apart.
    const auto countNear = [](const QImage& image, const QColor& colour) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                count += pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < 40 &&
                         std::abs(pixel.green() - colour.green()) < 40 &&
                         std::abs(pixel.blue() - colour.blue()) < 40;
            }
        return count;
    };
    QApplication::setPalette(accented(QColor(0xD0, 0x20, 0x20)));
    const QImage red = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    QApplication::setPalette(accented(QColor(0x20, 0xA0, 0x30)));
    const QImage green = icon.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    // The palette belongs to the whole application, so it is put back before the checks and later
    // tests start from the original.
    QApplication::setPalette(original);
    EXPECT_GT(countNear(red, QColor(0xD0, 0x20, 0x20)), 10);
    EXPECT_EQ(countNear(green, QColor(0xD0, 0x20, 0x20)), 0) << "an icon made before the change follows it";
    EXPECT_GT(countNear(green, QColor(0x20, 0xA0, 0x30)), 10);

    // Lines grow with the size, except the cylinder's.
    const auto inked = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128;
        return count;
    };
    const QPalette clear = accented(Qt::black);
    // From 24 to 96 pixels the side grows four times. Lines that also widen four times cover about
    // 16 times the area, lines of fixed width only about 4 times, so the limits of 10 and 8
    // separate the two. The cast to double keeps the division from truncating.
    const double bookGrowth = double(inked(painted(QStringLiteral("knowledge"), 96, clear))) /
                              inked(painted(QStringLiteral("knowledge"), 24, clear));
    const double cylinderGrowth = double(inked(painted(QStringLiteral("other"), 96, clear))) /
                                  inked(painted(QStringLiteral("other"), 24, clear));
    EXPECT_GT(bookGrowth, 10) << "four times the size, lines four times as wide";
    EXPECT_LT(cylinderGrowth, 8) << "1.6-pixel lines at every size";
}

TEST(ExtensionGlyph, LinesStandAtLeastThreeToOneAgainstTheWindowInBothPalettes) {
    useDrawings();
    struct Case {
        const char* what;
        QPalette palette;
    };
    const auto with = [](QPalette palette, const QColor& accent) {
        palette.setColor(QPalette::Highlight, accent);
        return palette;
    };
    const QPalette light = QApplication::palette();
    const QPalette dark = darkPalette();
    // Besides each palette's own accent, the cases use accents near the window's brightness, such
    // as white on light or black on dark, where the raw accent would be too faint as a line.
    const Case cases[] = {
        {"light, its own accent", light},
        {"dark, its own accent", dark},
        {"dark, a deep blue accent", with(dark, QColor(0x12, 0x60, 0x8A))},
        {"dark, a black accent", with(dark, Qt::black)},
        {"light, a pale yellow accent", with(light, QColor(0xF5, 0xE0, 0x70))},
        {"light, a white accent", with(light, Qt::white)},
    };
    for (const Case& c : cases) {
        const QColor window = c.palette.color(QPalette::Window);
        const QColor stroke = ExtensionGlyph::strokeColour(c.palette);
        EXPECT_GE(ExtensionGlyph::contrastRatio(stroke, window), 3.0) << c.what;
        // What is drawn: the strongest pixel of the glyph over the window.
        QImage image(44, 44, QImage::Format_ARGB32);
        // Filling with the window colour makes partly covered pixels blend as they would on
        // screen, so the measured contrast is the visible one.
        image.fill(window);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        ExtensionGlyph::paint(painter, QRectF(0, 0, 44, 44), QStringLiteral("pg"), c.palette);
        painter.end();
        // A colour against itself has ratio 1, the lowest possible, so the search starts there.
        // Only the maximum counts, because antialiased edges are weaker than the core of a line.
        double strongest = 1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                strongest =
                    std::max(strongest, ExtensionGlyph::contrastRatio(image.pixelColor(x, y), window));
        EXPECT_GE(strongest, 3.0) << c.what;
    }
    // An accent that is already legible is kept as it is.
    const QPalette legible = with(light, QColor(0x10, 0x40, 0xA0));
    EXPECT_EQ(ExtensionGlyph::strokeColour(legible), QColor(0x10, 0x40, 0xA0));
}

TEST(ExtensionGlyph, Screenshots) {
    useDrawings();
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    auto* grid = new QGridLayout(&sheet);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(6);
    // Each word takes one column: the large glyph in row 0, the small one in row 1 and the word in
    // row 2.
    for (int i = 0; i < kWords.size(); ++i) {
        const QIcon icon = ExtensionGlyph::image(kWords[i], 44);
        auto* large = new QLabel;
        large->setFixedSize(44, 44);
        auto* small = new QLabel;
        small->setFixedSize(24, 24);
        auto* name = new QLabel(kWords[i]);
        name->setAlignment(Qt::AlignHCenter);
        grid->addWidget(large, 0, i, Qt::AlignHCenter | Qt::AlignBottom);
        grid->addWidget(small, 1, i, Qt::AlignHCenter);
        grid->addWidget(name, 2, i, Qt::AlignHCenter);
        // Drawn when shown: QLabel keeps a pixmap, so the labels repaint from the icon on every palette.
        class Repaint final : public QObject {
        public:
            QIcon icon;
            QLabel* large;
            QLabel* small;
            void apply() {
                large->setPixmap(icon.pixmap(44, 44));
                small->setPixmap(icon.pixmap(24, 24));
            }
            // Returning false lets the label handle the event as well; the filter only adds the
            // new pixmaps.
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::PaletteChange) apply();
                return false;
            }
        };
        auto* repaint = new Repaint;
        // The large label owns the filter object, so both go away together with the sheet.
        repaint->setParent(large);
        repaint->icon = icon;
        repaint->large = large;
        repaint->small = small;
        // The filter reacts only to changes, so the first pixmaps have to be set by hand.
        repaint->apply();
        // Watching one label is enough: a palette change on the sheet reaches its children, and
        // apply redraws both sizes.
        large->installEventFilter(repaint);
    }
    test::saveScreenshots(sheet, QStringLiteral("extension-glyphs"));
}

}  // namespace
}  // namespace quenmar::ui
