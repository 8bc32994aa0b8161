// Every form of the settings window, as a person meets it: its tabs, the Extensions page, every pane its
// registry opens, the knowledge sheets and the questions that hold controls, and the dialogs of a pane.
// Tab follows the rows on screen in each (a person who types where the screen says must land in that
// field: Tab going elsewhere put a token into a field shown in clear), every field for a secret says
// where the secret is kept, a pane opened by keyboard starts where typing does something, and at 1.5 times
// the font every placeholder fits its field and nothing is reached only by sliding the page sideways.

#include "SettingsWindowRig.h"
#include "app/extensions/ExtensionsViewController.h"
#include "app/extensions/views/ConnectionsPane.h"
#include "app/extensions/views/ExtensionTile.h"
#include "app/extensions/views/ExtensionsPage.h"
#include "app/extensions/views/HardwareCapacityDialog.h"
#include "app/extensions/views/PlaceholderNote.h"
#include "app/knowledge/KnowledgeConfluenceSession.h"
#include "app/knowledge/KnowledgeWebsiteSession.h"
#include "app/knowledge/core/KnowledgeRebuildPlan.h"
#include "app/knowledge/views/KnowledgeConfluenceSheet.h"
#include "app/knowledge/views/KnowledgeDialogsReal.h"
#include "app/knowledge/views/KnowledgeSheetWindow.h"
#include "app/knowledge/views/KnowledgeWebsiteSheet.h"
#include "app/settings/views/ExtensionPaneTable.h"
#include "app/ui/views/AlertBox.h"
#include "support/FakeClock.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakePreferences.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WindowChecks.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocumentFragment>

namespace quenmar::test::every_form_ui_test {
namespace {

using testing::FakeExtensionRuns;

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The engine's catalogue with one entry per registered pane.
QString catalogueOfEveryPane() {
    QJsonArray extensions;
    for (const ExtensionRegistration& entry : registeredExtensions()) {
        extensions << QJsonObject{{"command", entry.word},
                                  {"label", entry.word},
                                  {"argument", "<name>"},
                                  {"summary", entry.word},
                                  {"sources", QJsonArray()}};
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"extensions", extensions}}).toJson());
}

class FormsTabOrderUiTest : public SettingsWindowRig {};

TEST_F(FormsTabOrderUiTest, TheSettingsTabs) {
    defaults.setValue("assistTabs", true);
    defaults.setValue("conversationsKeep", true);
    build();
    for (const SettingsTab tab : {SettingsTab::general, SettingsTab::conversations}) {
        controller().show(tab);
        settle();
        EXPECT_EQ(tabOrderAgainstRows(*window), QStringList()) << rawValue(tab).toStdString();
    }
}

// The Extensions page over the fakes, every registered word in its catalogue.
struct EveryPane {
    EveryPane() {
        registerExtensionPanes(page, {runs, clock, dialogs, [](const QUrl&) {}}, defaults);
        runs->replies.insert_or_assign(QStringList{QStringLiteral("extensions")},
                                       Result<QString, ExtensionRunError>(catalogueOfEveryPane()));
        page.resize(640, 700);
        page.show();
        controller.reload();
        settle();
    }

    // Opens each registered pane from its tile, hands the page showing it to `visit`, and goes back.
    void visit(const std::function<void(const QString& word, QWidget& pane)>& visit) {
        for (const ExtensionRegistration& entry : registeredExtensions()) {
            SCOPED_TRACE(entry.word.toStdString());
            auto* tile = page.findChild<ExtensionTile*>(QStringLiteral("tile-") + entry.word);
            ASSERT_NE(tile, nullptr);
            QTest::mouseClick(tile, Qt::LeftButton);
            settle();
            QWidget* pane = page.paneWidget(entry.word);
            ASSERT_NE(pane, nullptr);
            // As tall as the pane needs, as the settings window's scrolled page lets it be.
            page.resize(page.width(), std::max(page.height(), page.minimumSizeHint().height()));
            settle();
            visit(entry.word, *pane);
            controller.showPicker();
            settle();
        }
    }

    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    FakePreferences defaults;
    FakeClock clock;
    FakeDialogs dialogs;
    ExtensionsViewController controller{runs, defaults};
    ExtensionsPage page{controller};
};

// The page with its tiles, then each registered pane opened from its tile (the page around it: its back
// button first).
TEST(FormsTabOrder, TheExtensionsPageAndEveryPane) {
    EveryPane every;
    EXPECT_EQ(tabOrderAgainstRows(every.page), QStringList()) << "the tiles";
    every.visit([&](const QString&, QWidget&) { EXPECT_EQ(tabOrderAgainstRows(every.page), QStringList()); });
}

TEST(FormsTabOrder, TheKnowledgeSheets) {
    auto runs = std::make_shared<FakeExtensionRuns>();
    FakeDialogs dialogs;
    using Website = KnowledgeWebsiteSession;
    using Confluence = KnowledgeConfluenceSession;
    const std::pair<const char*, std::function<KnowledgeSheetWindow*()>> sheets[] = {
        {"add a website",
         [&] {
             return KnowledgeWebsiteSheet::present(
                 std::make_shared<Website>(Website::Kind::add(), runs, KnowledgeWebsiteForm{}, false),
                 nullptr, dialogs, {});
         }},
        {"update a website",
         [&] {
             return KnowledgeWebsiteSheet::present(
                 std::make_shared<Website>(
                     Website::Kind::refresh(QStringLiteral("docs")), runs,
                     KnowledgeWebsiteForm::fromStatus(QStringLiteral("docs"), std::nullopt), true),
                 nullptr, dialogs, {});
         }},
        {"add a Confluence wiki",
         [&] {
             return KnowledgeConfluenceSheet::present(
                 std::make_shared<Confluence>(Confluence::Kind::add(), runs, KnowledgeConfluenceForm{}),
                 nullptr, dialogs, {});
         }},
        {"update a Confluence wiki",
         [&] {
             return KnowledgeConfluenceSheet::present(
                 std::make_shared<Confluence>(
                     Confluence::Kind::refresh(QStringLiteral("wiki")), runs,
                     KnowledgeConfluenceForm::forSource(QStringLiteral("wiki"), std::nullopt)),
                 nullptr, dialogs, {});
         }},
    };
    for (const auto& [what, present] : sheets) {
        QPointer<KnowledgeSheetWindow> window = present();
        settle();
        EXPECT_EQ(tabOrderAgainstRows(*window), QStringList()) << what;
        window->dismiss();
        settle();
    }
}

// The questions that hold controls, each walked as it is asked, and a pane's own dialog.
TEST(FormsTabOrder, TheQuestionsAndDialogs) {
    FakeDialogs dialogs;
    QStringList asked;
    KnowledgeDialogs real = realKnowledgeDialogs(dialogs, [&](ui::AlertBox& box) {
        const QStringList problems = tabOrderAgainstRows(box);
        EXPECT_EQ(problems, QStringList()) << box.windowTitle().toStdString();
        asked << box.windowTitle();
        box.hide();
        return ui::noButton;
    });
    real.askName(QStringLiteral("docs"), QStringLiteral("Name the source"), QStringLiteral("A name."));
    real.chooseVersions({QStringLiteral("16")});
    KnowledgeQuestions::StoreSheetValues draft;
    real.centralStore(draft);
    real.confirmDocumentUpdate(QStringLiteral("notes"), KnowledgeDocumentRoots{{"/k/notes"}, {}}, true);
    KnowledgeRebuildPlan plan;
    plan.from = "built-in";
    plan.to = "org/m";
    real.confirmRebuild(plan, QStringLiteral("docs"));
    EXPECT_EQ(asked.size(), 5);

    HardwareCapacityDialog capacity(HardwareCapacityEditor::Fields{});
    EXPECT_EQ(tabOrderAgainstRows(capacity), QStringList()) << "hardware capacity";
}

// What a field for a secret says of where the secret goes: the keyring, never a file of Quenmar's; and
// for a Splunk token also the engine's own copy, which the tool tip once called its only place.
QString plainToolTip(const QWidget& field) {
    return QTextDocumentFragment::fromHtml(field.toolTip()).toPlainText().simplified();
}

TEST(SecretFields, EveryOneSaysWhereItsSecretIsKept) {
    const QString keyring = QStringLiteral("Kept in your keyring (the desktop's Secret Service");
    const auto secretFields = [](QWidget& within) {
        QList<QLineEdit*> found;
        for (QLineEdit* field : within.findChildren<QLineEdit*>())
            if (field->echoMode() != QLineEdit::Normal) found << field;
        return found;
    };
    EveryPane every;
    QStringList seen;
    every.visit([&](const QString& word, QWidget& pane) {
        for (QLineEdit* field : secretFields(pane)) {
            seen << word + QLatin1Char('/') + field->objectName();
            EXPECT_TRUE(plainToolTip(*field).startsWith(keyring)) << plainToolTip(*field).toStdString();
        }
    });
    for (const char* expected :
         {"pg/passwordField", "pg/passphraseField", "k8s/tokenField", "splunk/secretField", "knowledge/key"})
        EXPECT_TRUE(seen.contains(QLatin1String(expected)))
            << expected << " not found among " << seen.join(", ").toStdString();

    auto* splunk =
        every.page.paneWidget(QStringLiteral("splunk"))->findChild<QLineEdit*>(QStringLiteral("secretField"));
    ASSERT_NE(splunk, nullptr);
    EXPECT_TRUE(plainToolTip(*splunk).contains(QStringLiteral(
        "the engine, which keeps its own copy with this deployment's settings, in a file only you "
        "can read, in plain text")))
        << plainToolTip(*splunk).toStdString();

    // The central store's password, in its question.
    FakeDialogs dialogs;
    QString storeTip;
    KnowledgeDialogs real = realKnowledgeDialogs(dialogs, [&](ui::AlertBox& box) {
        for (QLineEdit* field : secretFields(box)) storeTip = plainToolTip(*field);
        return ui::noButton;
    });
    KnowledgeQuestions::StoreSheetValues storeDraft;
    real.centralStore(storeDraft);
    EXPECT_TRUE(storeTip.startsWith(keyring)) << storeTip.toStdString();
}

// The shown fields of `within` whose placeholder is wider than the room the field gives its text, each
// as "name: what it says", and the notes under fields (where a placeholder goes that does not fit) that are
// lower than their text.
QStringList cutPlaceholders(QWidget& within) {
    QStringList cut;
    for (QLabel* note : within.findChildren<QLabel*>()) {
        if (note->isVisibleTo(&within) && note->objectName().endsWith(QStringLiteral("Note")) &&
            note->height() < note->heightForWidth(note->width()))
            cut << note->objectName() + QStringLiteral(": lower than its text");
    }
    for (QLineEdit* field : within.findChildren<QLineEdit*>()) {
        if (!field->isVisibleTo(&within) || field->placeholderText().isEmpty()) continue;
        const int room = PlaceholderNote::textRoom(*field);
        const int needed = field->fontMetrics().horizontalAdvance(field->placeholderText());
        if (needed > room)
            cut << QStringLiteral("%1: \"%2\" needs %3 of %4")
                       .arg(field->objectName(), field->placeholderText())
                       .arg(needed)
                       .arg(room);
    }
    return cut;
}

TEST(Placeholders, EveryOneFitsItsFieldAtOneAndAHalfTimesTheFont) {
    const ScaledApplicationFont font(1.5);
    EveryPane every;
    every.visit([&](const QString&, QWidget& pane) { EXPECT_EQ(cutPlaceholders(pane), QStringList()); });

    auto runs = std::make_shared<FakeExtensionRuns>();
    FakeDialogs dialogs;
    const std::pair<const char*, std::function<KnowledgeSheetWindow*()>> sheets[] = {
        {"add a website",
         [&] {
             return KnowledgeWebsiteSheet::present(
                 std::make_shared<KnowledgeWebsiteSession>(KnowledgeWebsiteSession::Kind::add(), runs,
                                                           KnowledgeWebsiteForm{}, false),
                 nullptr, dialogs, {});
         }},
        {"add a Confluence wiki",
         [&] {
             return KnowledgeConfluenceSheet::present(
                 std::make_shared<KnowledgeConfluenceSession>(KnowledgeConfluenceSession::Kind::add(), runs,
                                                              KnowledgeConfluenceForm{}),
                 nullptr, dialogs, {});
         }},
    };
    for (const auto& [what, present] : sheets) {
        QPointer<KnowledgeSheetWindow> window = present();
        settle();
        EXPECT_EQ(cutPlaceholders(*window), QStringList()) << what;
        window->dismiss();
        settle();
    }
    HardwareCapacityDialog capacity(HardwareCapacityEditor::Fields{});
    capacity.show();
    settle();
    EXPECT_EQ(cutPlaceholders(capacity), QStringList()) << "hardware capacity";
}

// A connection pane opened from its tile by keyboard, with no saved connection in its list, gives the
// keyboard to the first field of its form: letters typed into the empty list went nowhere.
TEST(FirstFocus, EachConnectionPaneOpenedByKeyboardStartsAtItsFirstField) {
    EveryPane every;
    every.page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&every.page));
    for (const ExtensionRegistration& entry : registeredExtensions()) {
        SCOPED_TRACE(entry.word.toStdString());
        auto* tile = every.page.findChild<ExtensionTile*>(QStringLiteral("tile-") + entry.word);
        ASSERT_NE(tile, nullptr);
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, Qt::Key_Space);
        settle();
        if (qobject_cast<ConnectionsPane*>(every.page.paneWidget(entry.word))) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("nameField"));
        }
        every.controller.showPicker();
        settle();
    }
}

class EveryFormLargeFontUiTest : public SettingsWindowRig {};

// The settings window at 1.5 times the font on a 1366 by 768 screen: Tab from tile to tile never slides
// the Extensions page sideways and shows every tile whole, and no pane it opens is wider than the page.
TEST_F(EveryFormLargeFontUiTest, NothingIsReachedOnlyBySlidingTheExtensionsPage) {
    const ScaledApplicationFont font(1.5);
    runner->replies.insert_or_assign(QStringList{QStringLiteral("extensions")},
                                     Result<QString, ExtensionRunError>(catalogueOfEveryPane()));
    screens.all = {{QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 740)}};
    screens.at = QPoint(683, 370);
    build(true);
    controller().show(SettingsTab::extensions);
    settle();
    auto* scroll = qobject_cast<QScrollArea*>(window->page(SettingsTab::extensions));
    ASSERT_NE(scroll, nullptr);
    ExtensionsPage* page = window->extensionsView();
    ASSERT_NE(page, nullptr);
    const QList<ExtensionTile*> tiles = page->findChildren<ExtensionTile*>();
    ASSERT_EQ(tiles.size(), registeredExtensions().size());
    for (ExtensionTile* tile : tiles) {
        tile->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_EQ(scroll->horizontalScrollBar()->value(), 0) << tile->objectName().toStdString();
        EXPECT_TRUE(scroll->viewport()->rect().contains(
            QRect(tile->mapTo(scroll->viewport(), QPoint()), tile->size())))
            << tile->objectName().toStdString();
    }
    for (const ExtensionRegistration& entry : registeredExtensions()) {
        SCOPED_TRACE(entry.word.toStdString());
        auto* tile = page->findChild<ExtensionTile*>(QStringLiteral("tile-") + entry.word);
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
        settle();
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        controller().extensionsView()->showPicker();
        settle();
    }
}

}  // namespace
}  // namespace quenmar::test::every_form_ui_test
