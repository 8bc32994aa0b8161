#pragma once

// The small picture of an extension, drawn in code for its command word: the drawing its registration
// chose (the extensions' registry hands every word's drawing over at start-up), a cylinder for every other
// word. Line drawings in the accent colour (the palette's highlight, kept legible: see strokeColour) over a
// light tint of it, so they follow the accent and light or dark palettes. The Extensions view shows them at
// 44 pixels, the Assist chips at 24.
//
//   chip->setIcon(ExtensionGlyph::image(u"pg"_s, 24));   // drawn in the palette of the moment it is shown
//   ExtensionGlyph::paint(painter, rect, u"pg"_s, palette());

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QRectF>
#include <QString>

namespace quenmar::ui::ExtensionGlyph {

enum class Drawing {
    cylinder,
    elephant,
    dolphin,
    searchIndex,
    flame,
    logPage,
    timeSeries,
    table,
    key,
    helm,
    shield,
    book,
};

// The drawing of each command word, replacing any given before; from the registry, on the main thread.
void useDrawings(QHash<QString, Drawing> byWord);
// The drawing of `word` (compared exactly, case included): the cylinder for a word without one.
Drawing drawingOf(const QString& word);

// The colour the glyph's lines are drawn in: the palette's highlight, made lighter over a dark window or
// darker over a light one until it stands at least 3:1 against the window colour (the contrast a graphic
// needs to be made out), keeping its hue.
QColor strokeColour(const QPalette& palette);

// The contrast ratio of two colours, 1 to 21, by their relative luminance.
double contrastRatio(const QColor& a, const QColor& b);

// Draws the glyph of `word` (compared exactly, case included) into `rect`: strokes in the palette's
// highlight, fills in the highlight at 16%, shapes that hide what lies under them first in the window
// colour. Line widths follow the rect's width.
void paint(QPainter& painter, const QRectF& rect, const QString& word, const QPalette& palette);

// A square icon of `size` pixels that draws the glyph whenever it is painted, with the application's
// palette of that moment: a palette change recolours icons made before it.
QIcon image(const QString& word, int size);

}  // namespace quenmar::ui::ExtensionGlyph
