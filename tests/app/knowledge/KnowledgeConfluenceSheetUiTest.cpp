// The Confluence sheet over a session on scripted extension runs: rows, fields and buttons as the session
// stands, edits read back into the form, closing, the consent question, and its pictures.

#include "app/knowledge/views/KnowledgeConfluenceSheet.h"
#include "app/knowledge/views/KnowledgeConfluenceSheetView.h"

#include "ConfluenceSessionFixture.h"
#include "app/knowledge/views/KnowledgeReportView.h"
#include "app/knowledge/views/KnowledgeSheetWindow.h"
#include "app/ui/views/AccessibilityRules.h"
#include "app/ui/views/SpinningIndicator.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"
#include "support/widgets/WindowChecks.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace quenmar::test {
namespace {

using Session = KnowledgeConfluenceSession;
using Form = KnowledgeConfluenceForm;

const QString twoSpaces = QStringLiteral(
    R"({"type":"test","url":"https://wiki.example/confluence","spaces":[{"key":"OPS","name":"Operations"},
    {"key":"DEV","name":"Development","type":"personal"},{"key":"ARCH","name":"Archive","status":"archived"}]})");

class KnowledgeConfluenceSheetUiTest : public ::testing::Test, protected ConfluenceSessionFixture {
protected:
    // As the program has them: a label greys with the field it names.
    KnowledgeConfluenceSheetUiTest() { ui::useAccessibilityRules(); }
    ~KnowledgeConfluenceSheetUiTest() override {
        if (sheet) sheet->window()->deleteLater();
        settle();
    }

    KnowledgeConfluenceSheetView& open(Kind kind, Form form, QWidget* parent = nullptr) {
        auto shared = std::make_shared<Session>(std::move(kind), runs, std::move(form));
        shared->onFinished = [this](bool installed) { finished.push_back(installed); };
        held = shared;
        sheet = KnowledgeConfluenceSheet::present(shared, parent, dialogs, [this] {
                    ++closes;
                })->findChild<KnowledgeConfluenceSheetView*>();
        settle();
        return *sheet;
    }

    template <class T>
    T* find(const char* name) {
        return child<T>(sheet->window(), QString::fromUtf8(name));
    }
    bool rowShown(const char* field) {
        auto* grid = sheet->findChild<QFormLayout*>();
        QWidget* control = find<QWidget>(field);
        return grid && !control->isHidden() && grid->labelForField(control) &&
               !grid->labelForField(control)->isHidden();
    }
    void type(const char* field, const QString& text) {
        auto* edit = find<QLineEdit>(field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    void choose(const char* popUp, int index) {
        auto* combo = find<QComboBox>(popUp);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        settle();
    }
    void click(const char* button) {
        find<QPushButton>(button)->click();
        settle();
    }
    QStringList boxTitles() {
        QStringList titles;
        for (QCheckBox* box : sheet->findChildren<QCheckBox*>()) titles << box->text();
        return titles;
    }

    FakeDialogs dialogs;
    std::shared_ptr<Session> held;
    QPointer<KnowledgeConfluenceSheetView> sheet;
    int closes = 0;
};

TEST_F(KnowledgeConfluenceSheetUiTest, AnUpdateShowsOnlyTheSignIn) {
    Form form = Form::forSource(QStringLiteral("docs"), std::nullopt);
    form.auth = Form::Auth::password;
    form.user = QStringLiteral("ann");
    open(Kind::refresh(QStringLiteral("docs")), form);
    EXPECT_EQ(sheet->window()->windowTitle(), "Update docs");
    for (const char* field : {"nameField", "addressField", "caField", "scopePopUp", "spacesScroll",
                              "treeField", "pagesField", "spacesButton", "countButton"})
        EXPECT_TRUE(find<QWidget>(field)->isHidden()) << field;
    EXPECT_TRUE(rowShown("authPopUp"));
    EXPECT_TRUE(rowShown("userField"));
    EXPECT_TRUE(rowShown("secretField"));
    auto* auth = find<QComboBox>("authPopUp");
    EXPECT_FALSE(auth->isEnabled());
    EXPECT_EQ(auth->currentText(), "User name and password");
    EXPECT_EQ(find<QPushButton>("indexButton")->text(), "Refresh");
    EXPECT_TRUE(find<QPushButton>("continueButton")->isHidden());
    EXPECT_TRUE(find<QPushButton>("stopButton")->isHidden());
    EXPECT_EQ(find<QLineEdit>("secretField")->placeholderText(),
              "only if the saved password no longer works");
    EXPECT_EQ(find<QLabel>("keptNote")->text(),
              "This computer keeps no sign-in for this source: type it above.");
}

TEST_F(KnowledgeConfluenceSheetUiTest, ScopeAndSignInChoicesShowTheirRows) {
    open(Kind::add(), Form{});
    EXPECT_EQ(sheet->window()->windowTitle(), "Add a Confluence wiki");
    EXPECT_TRUE(rowShown("spacesScroll"));
    EXPECT_FALSE(rowShown("treeField"));
    EXPECT_FALSE(rowShown("userField"));
    choose("scopePopUp", 1);
    EXPECT_EQ(held->form().scope, Form::Scope::tree);
    EXPECT_FALSE(rowShown("spacesScroll"));
    EXPECT_TRUE(rowShown("treeField"));
    EXPECT_TRUE(find<QLineEdit>("treeField")->isEnabled());
    choose("scopePopUp", 0);
    EXPECT_TRUE(rowShown("spacesScroll"));
    EXPECT_FALSE(rowShown("treeField"));
    choose("authPopUp", 1);
    EXPECT_TRUE(rowShown("userField"));
    auto* grid = sheet->findChild<QFormLayout*>();
    EXPECT_EQ(qobject_cast<QLabel*>(grid->labelForField(find<QWidget>("secretField")))->text(), "Password");
    EXPECT_EQ(find<QLineEdit>("secretField")->placeholderText(), "kept in the keyring");
}

TEST_F(KnowledgeConfluenceSheetUiTest, EditsAreReadBackIntoTheForm) {
    open(Kind::add(), Form{});
    type("nameField", QStringLiteral("  team-wiki "));
    type("addressField", QStringLiteral(" https://wiki.example/confluence "));
    type("secretField", QStringLiteral("tok"));
    type("pagesField", QStringLiteral(" 12 "));
    EXPECT_EQ(held->form().name, "team-wiki");
    EXPECT_EQ(held->form().url, " https://wiki.example/confluence ");
    EXPECT_EQ(held->form().secret, "tok");
    EXPECT_EQ(held->form().maxPages, " 12 ");
}

// A space's title is the wiki's text: "R&D" reads "R&D", and its "&" marks no shortcut letter (it was
// shown as "RD", ticked by Alt+D).
TEST_F(KnowledgeConfluenceSheetUiTest, ASpaceTitleIsShownAsTheWikiWritesIt) {
    open(Kind::add(), addForm());
    type("secretField", QStringLiteral("tok"));
    click("spacesButton");
    succeed({R"({"type":"test","spaces":[{"key":"RD","name":"R&D"},{"key":"OPS","name":"Ops &\tRuns"}]})"});
    for (const auto& [name, shown] :
         {std::pair{"spaceBox0", "RD  R&D"}, std::pair{"spaceBox1", "OPS  Ops & Runs"}}) {
        auto* box = find<QCheckBox>(name);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(box);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(QAccessible::Name), QString::fromUtf8(shown)) << name;
        EXPECT_TRUE(QKeySequence::mnemonic(box->text()).isEmpty()) << name;
    }
}

TEST_F(KnowledgeConfluenceSheetUiTest, SpaceBoxesAreRebuiltOnlyForAnotherListing) {
    open(Kind::add(), addForm());
    type("secretField", QStringLiteral("tok"));
    click("spacesButton");
    succeed({twoSpaces});
    EXPECT_EQ(boxTitles(),
              (QStringList{"OPS  Operations", "DEV  Development, personal", "ARCH  Archive, archived"}));
    QPointer<QCheckBox> dev = find<QCheckBox>("spaceBox1");
    EXPECT_FALSE(dev->isChecked()) << "nothing was ticked before the first listing";
    dev->click();
    find<QCheckBox>("spaceBox2")->click();
    settle();
    EXPECT_EQ(held->form().chosenSpaces, (QStringList{"DEV", "ARCH"}));
    click("spacesButton");
    EXPECT_EQ(find<QCheckBox>("spaceBox1"), dev.data()) << "the boxes stay while the listing runs";
    EXPECT_FALSE(dev->isEnabled());
    succeed({twoSpaces});
    ASSERT_TRUE(dev) << "the same listing keeps the boxes and their ticks";
    EXPECT_EQ(find<QCheckBox>("spaceBox1"), dev.data());
    EXPECT_TRUE(dev->isChecked() && dev->isEnabled());
    click("spacesButton");
    succeed({R"({"type":"test","spaces":[{"key":"ARCH","name":"Archive"},{"key":"NEW"}]})"});
    EXPECT_FALSE(dev);
    EXPECT_EQ(boxTitles(), (QStringList{"ARCH  Archive", "NEW  "}));
    EXPECT_TRUE(find<QCheckBox>("spaceBox0")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("spaceBox1")->isChecked());
    EXPECT_EQ(held->form().chosenSpaces, QStringList{"ARCH"});
}

TEST_F(KnowledgeConfluenceSheetUiTest, ARunDisablesTheFormUntilItEnds) {
    open(Kind::add(), addForm());
    type("secretField", QStringLiteral("tok"));
    click("spacesButton");
    succeed({twoSpaces});
    find<QCheckBox>("spaceBox0")->click();
    click("countButton");
    for (const char* name :
         {"nameField", "addressField", "secretField", "caField", "pagesField", "authPopUp", "scopePopUp",
          "spaceBox0", "spacesButton", "countButton", "indexButton", "closeButton"})
        EXPECT_FALSE(find<QWidget>(name)->isEnabled()) << name;
    // A label is greyed with the field it names.
    const auto labelOf = [this](const char* field) {
        return sheet->findChild<QFormLayout*>()->labelForField(find<QWidget>(field));
    };
    for (const char* name : {"nameField", "addressField", "secretField", "pagesField"})
        EXPECT_FALSE(labelOf(name)->isEnabled()) << name;
    EXPECT_TRUE(find<ui::SpinningIndicator>("spinner")->isSpinning());
    auto* stop = find<QPushButton>("stopButton");
    EXPECT_TRUE(stop->isVisible() && stop->isEnabled());
    click("stopButton");
    EXPECT_EQ(find<QLabel>("messageLabel")->text(), "Stopping…");
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(stop->isEnabled());
    // A window-manager close or Escape during the run does nothing.
    sheet->window()->close();
    QTest::keyClick(sheet->window(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(sheet->window()->isVisible());
    EXPECT_EQ(closes, 0);
    fail({}, QStringLiteral("terminated"));
    EXPECT_TRUE(find<QWidget>("nameField")->isEnabled());
    EXPECT_TRUE(labelOf("nameField")->isEnabled());
    EXPECT_TRUE(stop->isHidden());
    EXPECT_FALSE(find<ui::SpinningIndicator>("spinner")->isSpinning());
    EXPECT_EQ(find<QLabel>("messageLabel")->text(), "Stopped.");
}

TEST_F(KnowledgeConfluenceSheetUiTest, AFinishedAddWipesTheSecretAndOffersContinue) {
    open(Kind::add(), addForm());
    type("secretField", QStringLiteral("tok"));
    choose("scopePopUp", 1);
    type("treeField", QStringLiteral("42"));
    EXPECT_TRUE(find<QPushButton>("continueButton")->isHidden());
    click("indexButton");
    EXPECT_EQ(lastRun().arguments.mid(6, 2), (QStringList{"--under", "42"}));
    succeed({R"({"type":"result","outcome":"partial","installed":true,"stillNotRead":{"pages":2}})"});
    EXPECT_TRUE(find<QLineEdit>("secretField")->text().isEmpty());
    EXPECT_TRUE(find<QPushButton>("continueButton")->isVisible());
    EXPECT_TRUE(find<KnowledgeReportView>("output")->report().startsWith("docs is partly done"));
    EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST_F(KnowledgeConfluenceSheetUiTest, CloseClosesAFreeSheetAndInvalidatesItsSession) {
    open(Kind::add(), addForm());
    QPointer<QWidget> window = sheet->window();
    EXPECT_FALSE(window->isModal());
    type("secretField", QStringLiteral("tok"));
    // Asked first (what was typed is not added), then discarded.
    dialogs.answerNextAlert(QStringLiteral("Discard"));
    click("closeButton");
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(held->form().secret.isEmpty());
    EXPECT_TRUE(!window || !window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << "a closed sheet goes";
}

// Escape closes the sheet only where that loses nothing. Over what was typed and not taken it stays, and
// its message line says why, at every press (told to a reader: KnowledgeSheetEscapeDesktopTest); blanks
// alone are nothing typed. The person's next edit brings the session's own message back. Close and the
// window manager's close ask first: Cancel keeps the sheet as it was, Discard closes it.
TEST_F(KnowledgeConfluenceSheetUiTest, EveryWayOutOverWhatWasTypedKeepsItOrAsks) {
    const QString addWhy =
        QStringLiteral("The wiki typed here is not added yet: Add and Index adds it, Close discards it.");
    const QString updateWhy =
        QStringLiteral("The sign-in typed here is not kept yet: Refresh keeps it, Close discards it.");
    struct Case {
        const char* name;
        Kind kind;
        Form form;
        const char* field;
        QString typed;
        std::optional<QString> why;  // none: Escape closes the sheet
    };
    const Case cases[] = {
        {"a new sheet, nothing typed", Kind::add(), Form{}, nullptr, {}, std::nullopt},
        {"a new sheet, a name typed", Kind::add(), Form{}, "nameField", "team-wiki", addWhy},
        {"a new sheet, blanks alone", Kind::add(), Form{}, "addressField", "   ", std::nullopt},
        {"an update, a token typed", Kind::refresh("docs"), Form::forSource("docs", std::nullopt),
         "secretField", "s3cret", updateWhy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closes = 0;
        open(c.kind, c.form);
        QPointer<QWidget> window = sheet->window();
        if (c.field) type(c.field, c.typed);
        auto* message = find<QLabel>("messageLabel");
        for (int press = 1; press <= 2; ++press) {
            QTest::keyClick(window, Qt::Key_Escape);
            settle();
            if (!c.why) break;
            EXPECT_EQ(closes, 0) << "press " << press;
            ASSERT_TRUE(window && window->isVisible()) << "press " << press;
            EXPECT_TRUE(message->isVisible());
            EXPECT_EQ(message->text(), *c.why);
        }
        if (!c.why) {
            EXPECT_EQ(closes, 1) << "Escape left a sheet that holds nothing";
            continue;
        }
        EXPECT_EQ(find<QLineEdit>(c.field)->text(), c.typed) << "what was typed went";
        QTest::keyClicks(find<QLineEdit>(c.field), "x");
        EXPECT_TRUE(message->isHidden())
            << "the note outlived the next edit: " << message->text().toStdString();
        const qsizetype asked = dialogs.asked.size();
        dialogs.answerNextAlert(QStringLiteral("Cancel"));
        click("closeButton");
        ASSERT_EQ(dialogs.asked.size(), asked + 1) << "Close asked nothing";
        EXPECT_TRUE(dialogs.asked.last().alert.title.startsWith(QStringLiteral("Discard the ")))
            << dialogs.asked.last().alert.title.toStdString();
        EXPECT_EQ(dialogs.asked.last().alert.defaultButton(), 1) << "the keyboard is not on Cancel";
        EXPECT_EQ(closes, 0) << "Cancel closed the sheet";
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(find<QLineEdit>(c.field)->text(), c.typed + "x") << "Cancel lost what was typed";
        dialogs.answerNextAlert(QStringLiteral("Discard"));
        window->close();
        settle();
        ASSERT_EQ(dialogs.asked.size(), asked + 2) << "the window manager's close asked nothing";
        EXPECT_EQ(closes, 1) << "Discard did not close";
        if (window) window->deleteLater();
        settle();
    }
}

// While a run goes on Escape leaves the sheet, and says so; once the run is stopped it says what is typed.
TEST_F(KnowledgeConfluenceSheetUiTest, EscapeDuringARunSaysTheRunGoesOn) {
    open(Kind::add(), addForm());
    type("secretField", QStringLiteral("tok"));
    click("spacesButton");
    QTest::keyClick(sheet->window(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(find<QLabel>("messageLabel")->text(),
              "The run is still going: Stop ends it, and Close then closes the sheet.");
    click("stopButton");
    EXPECT_EQ(find<QLabel>("messageLabel")->text(), "Stopping…") << "the note stands over Stop's word";
    fail({}, QStringLiteral("terminated"));
    // A listing added nothing: what was typed is still not taken.
    QTest::keyClick(sheet->window(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(find<QLabel>("messageLabel")->text(),
              "The wiki typed here is not added yet: Add and Index adds it, Close discards it.");
    dialogs.answerNextAlert(QStringLiteral("Discard"));
    click("closeButton");
    EXPECT_EQ(closes, 1);
}

TEST_F(KnowledgeConfluenceSheetUiTest, ASheetOnAParentIsModalToItsWindow) {
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    open(Kind::add(), addForm(), &parent);
    EXPECT_EQ(sheet->window()->parentWidget(), &parent);
    EXPECT_EQ(sheet->window()->windowModality(), Qt::WindowModal);
    click("closeButton");
    EXPECT_EQ(closes, 1);
}

// Tab follows the rows on screen, also through the space boxes a listing adds: a person who types the
// token where the screen says puts it into the token field, not the CA file's.
TEST_F(KnowledgeConfluenceSheetUiTest, TabFollowsTheRowsOnScreen) {
    open(Kind::add(), addForm());
    EXPECT_EQ(tabOrderAgainstRows(*sheet->window()), QStringList());
    type("secretField", QStringLiteral("tok"));
    click("spacesButton");
    succeed({twoSpaces});
    EXPECT_EQ(tabOrderAgainstRows(*sheet->window()), QStringList());
    auto* name = find<QLineEdit>("nameField");
    name->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(reached, (QStringList{"addressField", "authPopUp", "secretField"}));
}

// The button pressed holds the focus through its run (on the spinner meanwhile), instead of handing it to
// whatever the disabled form leaves enabled.
TEST_F(KnowledgeConfluenceSheetUiTest, APressedButtonHasTheFocusBackWhenItsRunEnds) {
    open(Kind::add(), addForm());
    sheet->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet->window()));
    type("secretField", QStringLiteral("tok"));
    auto* list = find<QPushButton>("spacesButton");
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Space);
    settle();
    ASSERT_FALSE(list->isEnabled()) << "no run started";
    EXPECT_EQ(QApplication::focusWidget(), find<ui::SpinningIndicator>("spinner"));
    fail({}, QStringLiteral("the wiki did not answer"));
    EXPECT_EQ(QApplication::focusWidget(), list);
}

// Taller than the screen (a large font on a small screen), the sheet keeps to the screen's free area,
// centred over its window, and its content scrolls under Close, which stays in sight at the window's foot.
TEST_F(KnowledgeConfluenceSheetUiTest, TheSheetOpensOverItsWindowWithinTheScreen) {
    const ScaledApplicationFont large(2.0);
    QWidget parent;
    parent.setGeometry(500, 40, 560, 700);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    open(Kind::add(), addForm(), &parent);
    QWidget* window = sheet->window();
    const QRect area = window->screen()->availableGeometry();
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    };
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << text(window->frameGeometry()) << " in " << text(area);
    // Centred over its window as far as the screen lets it.
    const int half = window->frameGeometry().width() / 2;
    EXPECT_NEAR(window->frameGeometry().center().x(),
                std::clamp(parent.frameGeometry().center().x(), area.left() + half, area.right() - half), 1);
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("sheetScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the content scrolls";
    // Tab brings what it reaches into sight.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    find<QLineEdit>("nameField")->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 30 && QApplication::focusWidget() != find<QPushButton>("closeButton"); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* close = find<QPushButton>("closeButton");
    ASSERT_EQ(QApplication::focusWidget(), close);
    // Close stands at the window's foot, below what scrolls.
    EXPECT_FALSE(scroll->isAncestorOf(close));
    EXPECT_TRUE(window->rect().contains(QRect(close->mapTo(window, QPoint()), close->size())));
    saveScreenshots(*window, QStringLiteral("knowledge-confluence-sheet-twice-the-font"));
}

TEST_F(KnowledgeConfluenceSheetUiTest, APlainHttpAddressAsksBeforeTheSignInGoesOut) {
    Form form = addForm();
    form.url = QStringLiteral("http://wiki.lan/confluence");
    open(Kind::add(), form);
    type("secretField", QStringLiteral("tok"));
    dialogs.answerNextAlert(QStringLiteral("Cancel"));
    click("spacesButton");
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].alert.title, "Send the sign-in over http://?");
    EXPECT_EQ(dialogs.asked[0].window.data(), static_cast<QObject*>(sheet.data()));
    EXPECT_TRUE(runs->runs.empty());
    dialogs.answerNextAlert(QStringLiteral("Send"));
    click("spacesButton");
    EXPECT_EQ(runs->runs.size(), 1u);
}

TEST_F(KnowledgeConfluenceSheetUiTest, PictureOfAnAdd) {
    Form form = addForm();
    form.chosenSpaces = {QStringLiteral("OPS"), QStringLiteral("DEV")};
    open(Kind::add(), form);
    type("secretField", QStringLiteral("secret-token"));
    click("spacesButton");
    succeed({twoSpaces});
    find<QCheckBox>("spaceBox0")->click();
    find<QCheckBox>("spaceBox1")->click();
    click("indexButton");
    succeed({R"({"type":"result","outcome":"partial","installed":true,"isNew":true,"sections":1480,
        "pages":{"added":212,"failed":2},"failedPages":[{"title":"Deploy runbook","reason":"HTTP 500"}],
        "notRead":[{"title":"On-call rota","retryAfterSeconds":30}],"stillNotRead":{"pages":28},
        "warnings":["The wiki answered slowly."]})"});
    EXPECT_EQ(find<QLabel>("messageLabel")->text().left(21), "docs is partly done: ");
    EXPECT_EQ(find<KnowledgeReportView>("output")->report(), held->outputText());
    // The window is as tall as its wrapping notes and message need: no row overlaps the spaces list.
    settle();
    EXPECT_GE(find<QWidget>("pagesField")->y(), find<QWidget>("spacesScroll")->geometry().bottom());
    saveScreenshots(*sheet->window(), QStringLiteral("knowledge-confluence-sheet-add"));
}

TEST_F(KnowledgeConfluenceSheetUiTest, PictureOfARunningUpdate) {
    keyring->values.insert(QStringLiteral("kbwiki/team-wiki"), QStringLiteral("kept"));
    KnowledgeConfluenceInfo info;
    info.baseUrl = QStringLiteral("https://wiki.example/confluence");
    info.auth = KnowledgeConfluenceInfo::Auth{QStringLiteral("token"), std::nullopt};
    open(Kind::refresh(QStringLiteral("team-wiki")), Form::forSource(QStringLiteral("team-wiki"), info));
    EXPECT_EQ(find<QLabel>("keptNote")->text(), "The sign-in for this source is kept in the keyring.");
    click("indexButton");
    runs->emitLine(lastIndex(), QStringLiteral(R"({"type":"progress","stage":"confluence","phase":"pages",
        "done":128,"of":1240,"current":"Operations / Runbooks / Restarting the billing service"})"));
    settle();
    EXPECT_EQ(find<QLabel>("messageLabel")->text(), "Reading pages: 128 of 1,240");
    saveScreenshots(*sheet->window(), QStringLiteral("knowledge-confluence-sheet-update"));
}

}  // namespace
}  // namespace quenmar::test
