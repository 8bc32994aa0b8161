// Text from the engine or a documentation server shown as written in the knowledge pane and both sheets:
// markup in a source's label, an engine failure or a server's reply is never rendered, and an image it
// names is never opened.

#include "app/knowledge/views/KnowledgeConfluenceSheet.h"
#include "app/knowledge/views/KnowledgeConfluenceSheetView.h"
#include "app/knowledge/views/KnowledgePane.h"
#include "app/knowledge/views/KnowledgeSheetWindow.h"
#include "app/knowledge/views/KnowledgeWebsiteSheetView.h"

#include "ConfluenceSessionFixture.h"
#include "app/knowledge/KnowledgeWebsiteSession.h"
#include "support/FakeClock.h"
#include "support/FakePreferences.h"
#include "support/knowledge/LiteralTextProbe.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace knowledge_outside_text_ui_test {
namespace {

using testing::FakeExtensionRuns;

// Feeds hostile text into the knowledge pane and the two add-source sheets and checks that it
// shows up unrendered. The texts come from LiteralTextProbe. For every text a test builds fresh
// widgets over fake extension runs, starts a read or a button's run, and ends that run with the
// text inside. Once the events have settled, the probe compares what the widgets show. The check
// that no image was opened comes once, after the loop, so it covers all the texts together.
ExtensionRunError failure(const QString& text) {
    return ExtensionRunError(ExtensionFailure::failed(text));
}

// Ends the newest unfinished run with these arguments.
void reply(FakeExtensionRuns& runs, const QStringList& arguments, Result<QString, ExtensionRunError> result) {
    // The index is unsigned, so it is tested before it is lowered: with three runs the loop visits
    // 2, 1 and 0 and then stops without wrapping.
    for (size_t i = runs.runs.size(); i-- > 0;) {
        if (runs.runs[i].arguments == arguments && !runs.runs[i].finished) {
            runs.finish(i, std::move(result));
            settle();
            return;
        }
    }
    // This does not end the test: the caller goes on, and its later checks may fail as well.
    ADD_FAILURE() << "no run of " << arguments.join(' ').toStdString();
}

TEST(KnowledgeOutsideText, ThePaneShowsLabelsAndFailuresAsWritten) {
    LiteralTextProbe probe;
    for (const QString& text : probe.texts()) {
        SCOPED_TRACE(text.toStdString());
        auto runs = std::make_shared<FakeExtensionRuns>();
        FakeClock clock;
        FakePreferences preferences;
        FakeDialogs dialogs;
        // Declared after the fakes, so it is destroyed before them, together with the pane's
        // widget it is the parent of.
        QWidget page;
        const ExtensionsPage::Pane pane =
            knowledgePaneFactory({runs, clock, dialogs, {}}, preferences)(&page);
        page.show();
        // Starts the reads that the three replies below end; without it they would find no run.
        pane.panel->refreshIfStale(30);
        // The text goes in as a JSON value and is written out by QJsonDocument, so quotes and
        // backslashes in it are escaped and reach the pane unchanged.
        const QJsonObject source{{"name", "docs"}, {"label", text}, {"chunks", 3}, {"documents", 1}};
        reply(*runs, {"knowledge", "embedding", "show", "--json"}, QStringLiteral(R"({"mode":"bundled"})"));
        // Only the status read fails. The list read still succeeds, so the label and the failure
        // are on screen together.
        reply(*runs, {"knowledge", "status", "--json"}, failure(text));
        reply(*runs, {"knowledge", "list", "--json"},
              QString::fromUtf8(QJsonDocument(QJsonObject{{"sources", QJsonArray{source}}}).toJson()));
        auto* list = pane.widget->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        // Selecting the row fills the detail, one of the places where the label must appear.
        list->setCurrentRow(0);
        settle();
        // The row, its tool tip, the detail and the status line's failure.
        probe.expectLiteral(pane.widget, text, 3);
    }
    probe.expectFifoUntouched();
}

TEST(KnowledgeOutsideText, TheConfluenceSheetShowsTheServersWordsAsWritten) {
    LiteralTextProbe probe;
    for (const QString& text : probe.texts()) {
        SCOPED_TRACE(text.toStdString());
        ConfluenceSessionFixture f;
        FakeDialogs dialogs;
        auto session = std::make_shared<KnowledgeConfluenceSession>(
            ConfluenceSessionFixture::Kind::add(), f.runs, ConfluenceSessionFixture::addForm());
        // The sheet is a window without a parent, so the test has to delete it. The QPointer turns
        // null if the sheet goes first, and deleting null does nothing.
        QPointer<QWidget> window = KnowledgeConfluenceSheet::present(session, nullptr, dialogs, [] {});
        settle();
        // The sheet reads its secret from the field.
        QTest::keyClicks(child<QLineEdit>(window, QStringLiteral("secretField")), QStringLiteral("tok"));
        child<QPushButton>(window, QStringLiteral("spacesButton"))->click();
        settle();
        f.fail({}, text);
        probe.expectLiteral(window, text, 1);
        delete window.data();
        settle();
    }
    probe.expectFifoUntouched();
}

TEST(KnowledgeOutsideText, TheWebsiteSheetShowsTheEnginesWordsAsWritten) {
    LiteralTextProbe probe;
    for (const QString& text : probe.texts()) {
        SCOPED_TRACE(text.toStdString());
        auto runs = std::make_shared<FakeExtensionRuns>();
        auto session = std::make_shared<KnowledgeWebsiteSession>(
            KnowledgeWebsiteSession::Kind::add(), runs,
            KnowledgeWebsiteForm{.name = "docs", .url = "https://docs.example.com/guide/", .maxPages = "5"},
            false);
        FakeDialogs dialogs;
        KnowledgeWebsiteSheetView view(session, dialogs);
        view.show();
        child<QPushButton>(&view, QStringLiteral("previewButton"))->click();
        // Guards the index below: with no runs, size() - 1 would wrap to the largest size_t.
        ASSERT_FALSE(runs->runs.empty());
        // Takes the newest run as the one the click started, without comparing its arguments.
        runs->finish(runs->runs.size() - 1, failure(text));
        settle();
        probe.expectLiteral(&view, text, 1);
    }
    probe.expectFifoUntouched();
}

}  // namespace
}  // namespace knowledge_outside_text_ui_test
}  // namespace quenmar::test
