// A chip's title and tool tip come from outside (a model's name, a source's, an extension's label): shown
// as written, never rendered, and an image they name never opened.

#include "app/assistwindow/views/AssistChipButton.h"
#include "support/knowledge/LiteralTextProbe.h"
#include "support/ui/FakeTextMeasurer.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace assist_chip_outside_text_ui_test {
namespace {

TEST(AssistChipOutsideText, CutTitlesAndToolTipsAreShownAsWritten) {
    LiteralTextProbe probe;
    FakeTextMeasurer measurer;
    measurer.setUnitWidth(11, 20);  // any hostile text here is wider than a chip: its title is cut
    for (const QString& text : probe.texts()) {
        SCOPED_TRACE(text.toStdString());
        struct Case {
            const char* what;
            QString title;
            QString base;
        };
        const Case cases[] = {
            {"the title alone", text, QString()},
            {"the title under a plain tool tip", text, QStringLiteral("The model that answers.")},
            {"the tool tip and the title", text, text},
            {"a short title under the tool tip", QStringLiteral("a"), text},
        };
        for (const Case& c : cases) {
            AssistChipButton chip(QStringLiteral("cpu"), c.title, nullptr, &measurer);
            chip.setBaseToolTip(c.base);
            chip.show();
            probe.expectLiteral(&chip, text, 1);
            QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), chip.mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(&chip, &hover);
            QToolTip::hideText();
        }
    }
    probe.expectFifoUntouched();
}

}  // namespace
}  // namespace assist_chip_outside_text_ui_test
}  // namespace quenmar::test
