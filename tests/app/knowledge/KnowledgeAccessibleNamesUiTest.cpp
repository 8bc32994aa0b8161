// Every control of the knowledge pane and of both sheets that Tab reaches is named for screen readers.

#include "app/knowledge/views/KnowledgeConfluenceSheet.h"
#include "app/knowledge/views/KnowledgePane.h"
#include "app/knowledge/views/KnowledgeSheetWindow.h"
#include "app/knowledge/views/KnowledgeWebsiteSheetView.h"

#include "ConfluenceSessionFixture.h"
#include "app/knowledge/KnowledgeWebsiteSession.h"
#include "support/FakeClock.h"
#include "support/FakePreferences.h"
#include "support/knowledge/UnnamedControls.h"
#include "support/ui/FakeDialogs.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace knowledge_accessible_names_ui_test {
namespace {

TEST(KnowledgeAccessibleNames, ThePaneAndBothSheetsNameEveryControl) {
    auto runs = std::make_shared<testing::FakeExtensionRuns>();
    FakeClock clock;
    FakePreferences preferences;
    FakeDialogs dialogs;
    QWidget page;
    const ExtensionsPage::Pane pane = knowledgePaneFactory({runs, clock, dialogs, {}}, preferences)(&page);
    EXPECT_EQ(unnamedControls(pane.widget), QStringList());

    KnowledgeWebsiteSheetView website(
        std::make_shared<KnowledgeWebsiteSession>(KnowledgeWebsiteSession::Kind::add(), runs,
                                                  KnowledgeWebsiteForm{}, false),
        dialogs);
    EXPECT_EQ(unnamedControls(&website), QStringList());

    ConfluenceSessionFixture f;
    auto session = std::make_shared<KnowledgeConfluenceSession>(ConfluenceSessionFixture::Kind::add(), f.runs,
                                                                ConfluenceSessionFixture::addForm());
    QPointer<QWidget> confluence = KnowledgeConfluenceSheet::present(session, nullptr, dialogs, [] {});
    settle();
    EXPECT_EQ(unnamedControls(confluence), QStringList());
    delete confluence.data();
    settle();
}

}  // namespace
}  // namespace knowledge_accessible_names_ui_test
}  // namespace quenmar::test
