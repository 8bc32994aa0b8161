/*
 * Makes a text's width its UTF-16 length times the unit width of the font's pixel size.
 */
#include "support/ui/FakeTextMeasurer.h"

#include "app/ui/Fonts.h"

namespace quenmar::test {

qreal FakeTextMeasurer::lineWidth(const QString& text, const QFont& font) const {
    return qreal(text.size()) * unitWidth(ui::pixelSize(font));
}

}  // namespace quenmar::test
