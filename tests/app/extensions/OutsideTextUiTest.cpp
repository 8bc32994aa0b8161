// Text from the engine shown as written on the Extensions page and in the security review: markup in a
// catalogue entry, an engine failure or a reply is never rendered, and an image it names is never opened
// (hovering a tile whose summary named a FIFO used to block the whole application).

#include "app/extensions/ExtensionsViewController.h"
#include "app/extensions/views/ExtensionTile.h"
#include "app/extensions/views/ExtensionsPage.h"
#include "app/extensions/views/SecurityReviewPane.h"
#include "support/FakeClock.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakePreferences.h"
#include "support/knowledge/LiteralTextProbe.h"
#include "support/knowledge/UnnamedControls.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace outside_text_ui_test {
namespace {

using testing::FakeExtensionRuns;

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

QString catalogueOf(const QString& text) {
    const QJsonObject entry{{"command", "pg"}, {"label", text},           {"argument", "<c>"},
                            {"summary", text}, {"sources", QJsonArray{}}, {"tips", QJsonArray{text}}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"extensions", QJsonArray{entry}}}).toJson());
}

TEST(OutsideTextOnTheExtensionsPage, TilesHeadingsAndFailuresShowTheEnginesTextAsWritten) {
    LiteralTextProbe probe;
    for (const QString& text : probe.texts()) {
        SCOPED_TRACE(text.toStdString());
        auto runs = std::make_shared<FakeExtensionRuns>();
        FakePreferences defaults;
        ExtensionsViewController controller{runs, defaults};
        ExtensionsPage page{controller};
        page.setPaneFactory(QStringLiteral("pg"), [](QWidget* parent) {
            return ExtensionsPage::Pane{new QWidget(parent), nullptr};
        });
        page.resize(560, 600);
        page.show();
        controller.reload();
        runs->finish(0, catalogueOf(text));
        settle();

        auto* tile = child<ExtensionTile>(&page, QStringLiteral("tile-pg"));
        // Its title and its tool tip.
        probe.expectLiteral(&page, text, 2);
        // Hovering shows the tool tip as it is drawn, which is where an image would be loaded.
        QHelpEvent hover(QEvent::ToolTip, QPoint(20, 20), tile->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(tile, &hover);
        EXPECT_TRUE(QToolTip::isVisible());
        QToolTip::hideText();

        QTest::mouseClick(tile, Qt::LeftButton);
        settle();
        // The heading of the open pane is the entry's label.
        probe.expectLiteral(&page, text, 1);

        // A failed read of the catalogue says what the engine said.
        child<QPushButton>(&page, QStringLiteral("extensionsBackButton"))->click();
        runs->finish(1, ExtensionRunError(ExtensionFailure::failed(text)));
        settle();
        probe.expectLiteral(&page, text, 1);
    }
    probe.expectFifoUntouched();
}

TEST(OutsideTextInTheSecurityReview, RepliesAndFailuresAreShownAsWritten) {
    LiteralTextProbe probe;
    for (const QString& text : probe.texts()) {
        SCOPED_TRACE(text.toStdString());
        auto runs = std::make_shared<FakeExtensionRuns>();
        FakeClock clock;
        FakeDialogs dialogs;
        SecurityReviewPane pane{{runs, clock, dialogs, [](const QUrl&) {}}};
        pane.show();

        child<QPushButton>(&pane, QStringLiteral("runButton"))->click();
        runs->finish(0, text);
        settle();
        probe.expectLiteral(&pane, text, 1);  // the review itself

        child<QPushButton>(&pane, QStringLiteral("verifyButton"))->click();
        runs->finish(1, text);
        settle();
        probe.expectLiteral(&pane, text, 2);  // and the status line

        child<QPushButton>(&pane, QStringLiteral("verifyButton"))->click();
        runs->finish(2, ExtensionRunError(ExtensionFailure::failed(text)));
        settle();
        probe.expectLiteral(&pane, text, 2);
    }
    probe.expectFifoUntouched();
}

TEST(ExtensionsAccessibleNames, ThePageAndTheSecurityReviewNameEveryControl) {
    auto runs = std::make_shared<FakeExtensionRuns>();
    FakePreferences defaults;
    ExtensionsViewController controller{runs, defaults};
    ExtensionsPage page{controller};
    page.setPaneFactory(QStringLiteral("pg"), [](QWidget* parent) {
        return ExtensionsPage::Pane{new QWidget(parent), nullptr};
    });
    controller.reload();
    runs->finish(0, catalogueOf(QStringLiteral("PostgreSQL")));
    settle();
    EXPECT_EQ(unnamedControls(&page), QStringList());
    FakeClock clock;
    FakeDialogs dialogs;
    SecurityReviewPane pane{{runs, clock, dialogs, [](const QUrl&) {}}};
    EXPECT_EQ(unnamedControls(&pane), QStringList());
}

}  // namespace
}  // namespace outside_text_ui_test
}  // namespace quenmar::test
