// The Conversations pane's widgets over its model: what the controls show, the questions asked through the
// real alerts (answered by the scripted dialogs), and its picture.

#include "app/conversations/ConversationKeeper.h"
#include "app/conversations/ConversationsSettings.h"
#include "app/conversations/KeychainConversationsKey.h"
#include "app/conversations/views/ConversationsPane.h"
#include "support/FakeKeychain.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/conversations/ConversationsTesting.h"
#include "support/conversations/FakeConversationsEngine.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using namespace ConversationsSettings;

// The starting point is an ordinary one: tabs and keeping on, three saved conversations, and a key
// that can be read, so no notice shows. Tests change this before the first call of pane() or
// refresh afterwards.
class ConversationsPaneTest : public ::testing::Test, protected ConversationsRig {
protected:
    ConversationsPaneTest() {
        defaults.setValue(ConversationKeeper::tabsKey, true);
        defaults.setValue(kKeepKey, true);
        engine->answer("status", FakeConversationsEngine::statusReply(3, true, 1250000));
    }

    // The first call makes the pane, shows it and waits for a reading, so widgets can be checked
    // straight away. Settings and engine replies meant for that reading must be in place before
    // it.
    ConversationsPane& pane() {
        if (!made) {
            made = std::make_unique<ConversationsPane>(defaults, profileManaged, store,
                                                       ConversationsAlerts::real(dialogs), queue);
            made->resize(460, made->sizeHint().height());
            // Needed for the isVisible checks, because a child widget counts as visible only when
            // its parents are shown too.
            made->show();
            made->refresh(true);
            settle();
        }
        return *made;
    }

    void settle() { ASSERT_TRUE(test::settle(queue)); }

    // Declared before the pane so that it outlives it; the pane's alerts ask their questions
    // through it.
    FakeDialogs dialogs;
    std::unique_ptr<ConversationsPane> made;
};

TEST_F(ConversationsPaneTest, ControlsShowTheSettingsAndTheirLocks) {
    // Forced before pane() is first called, so the widgets are filled from the locked settings
    // without a further refresh.
    defaults.force(kRetentionKey, "forever");
    defaults.force(kParallelQuestionsKey, 2);
    auto* retention = child<QComboBox>(&pane(), "retentionPopup");
    ASSERT_EQ(retention->count(), 1);
    EXPECT_EQ(retention->currentText(), "Until I delete them");
    EXPECT_FALSE(retention->isEnabled());
    EXPECT_TRUE(child<QLabel>(&pane(), "retentionLocked")->isVisible());
    auto* parallel = child<QComboBox>(&pane(), "parallelPopup");
    EXPECT_EQ(parallel->count(), 1);
    EXPECT_EQ(parallel->currentText(), "2");
    EXPECT_FALSE(parallel->isEnabled());
    EXPECT_TRUE(child<QLabel>(&pane(), "parallelLimited")->isVisible());
    EXPECT_FALSE(child<QLabel>(&pane(), "tabsOffNote")->isVisible());
    EXPECT_FALSE(child<QLabel>(&pane(), "notice")->isVisible());
    EXPECT_TRUE(child<QLabel>(&pane(), "storage")->text().startsWith("3 conversations kept, "));

    // A choice in an unlocked pop-up is stored.
    defaults.unforce(kRetentionKey);
    pane().refresh(false);
    // Setting the index in code does not emit activated, which Qt keeps for a choice by the user,
    // so the signal is sent by hand. Position 0 of the full list is "7". The same combo box is
    // used after the refresh, which refills it.
    retention->setCurrentIndex(0);
    emit retention->activated(0);
    EXPECT_EQ(defaults.value(kRetentionKey), "7");
}

TEST_F(ConversationsPaneTest, TurningKeepingOffAsksFirst) {
    auto* keep = child<QCheckBox>(&pane(), "keepCheckbox");
    ASSERT_TRUE(keep->isChecked());
    // The answer is queued before the click, since the question comes up while the queue settles
    // and nobody is there to press a button.
    dialogs.answerNextAlert("Cancel");
    keep->click();
    settle();
    ASSERT_EQ(dialogs.asked.size(), 1);
    // Refers into the list of questions, so it is used up before the second click adds another.
    const ui::Alert& asked = dialogs.asked[0].alert;
    EXPECT_FALSE(dialogs.asked[0].sheet);
    EXPECT_EQ(asked.title, "Stop keeping conversations?");
    EXPECT_EQ(asked.text,
              "3 conversations are saved on this computer. Delete them, or keep them in the file: they are "
              "not shown "
              "or added to until keeping is turned on again.");
    EXPECT_EQ(asked.buttonTitles(), (QStringList{"Delete Them", "Keep Them", "Cancel"}));
    // Cancelled: the box is held on.
    EXPECT_TRUE(keep->isChecked());
    EXPECT_TRUE(ConversationsSettings::keep(defaults));

    dialogs.answerNextAlert("Keep Them");
    keep->click();
    settle();
    EXPECT_FALSE(keep->isChecked());
    EXPECT_FALSE(child<QComboBox>(&pane(), "retentionPopup")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&pane(), "keepFilesCheckbox")->isEnabled());
    // Covers both rounds: neither Cancel nor Keep Them may delete anything.
    EXPECT_TRUE(engine->runs("delete-all").isEmpty());
}

TEST_F(ConversationsPaneTest, ALabelGreysWithItsBoxAndEachBoxIsNamedByItsLabel) {
    defaults.setValue(ConversationKeeper::tabsKey, false);
    defaults.setValue(kKeepKey, false);
    auto* parallel = child<QComboBox>(&pane(), "parallelPopup");
    auto* retention = child<QComboBox>(&pane(), "retentionPopup");
    // Looks for a label under the box's parent, which works because each box shares a parent with
    // its own label. The buddy check fails if another label is found first.
    const auto labelOf = [](QComboBox* box) {
        auto* label = qobject_cast<QLabel*>(box->parentWidget()->findChild<QLabel*>());
        EXPECT_EQ(label->buddy(), box);
        return label;
    };
    EXPECT_EQ(parallel->accessibleName(), "Questions at the same time");
    EXPECT_EQ(retention->accessibleName(), "Keep for");
    // Tabs off: the questions cannot be set, and their label says so; keeping stays the user's to set.
    EXPECT_FALSE(parallel->isEnabled());
    EXPECT_FALSE(labelOf(parallel)->isEnabled());
    // A disabled label must also look disabled: if both palette groups had the same colour, the
    // user would see no difference.
    EXPECT_NE(labelOf(parallel)->palette().color(QPalette::Disabled, QPalette::WindowText),
              labelOf(parallel)->palette().color(QPalette::Active, QPalette::WindowText));
    EXPECT_TRUE(child<QCheckBox>(&pane(), "keepCheckbox")->isEnabled());
    // Keeping off: what goes with it is greyed, the label with its box.
    EXPECT_FALSE(retention->isEnabled());
    EXPECT_FALSE(labelOf(retention)->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(&pane(), "keepFilesCheckbox")->isEnabled());
    EXPECT_TRUE(child<QLabel>(&pane(), "tabsOffNote")->isVisible());
    saveScreenshots(pane(), QStringLiteral("conversations-pane-tabs-off"));

    // Keeping on, tabs still off: the retention and the files are set as whenever keeping is on.
    defaults.setValue(kKeepKey, true);
    // The settings were changed behind the pane's back, so it has to be told to take them in. No
    // reading is needed for that.
    pane().refresh(false);
    EXPECT_TRUE(retention->isEnabled());
    EXPECT_TRUE(labelOf(retention)->isEnabled());
    EXPECT_TRUE(child<QCheckBox>(&pane(), "keepFilesCheckbox")->isEnabled());
    // The two switches are independent: turning keeping on must not free the questions box, which
    // waits for Tabs in Ask.
    EXPECT_FALSE(labelOf(parallel)->isEnabled());

    defaults.setValue(ConversationKeeper::tabsKey, true);
    pane().refresh(false);
    EXPECT_TRUE(labelOf(parallel)->isEnabled());
}

TEST_F(ConversationsPaneTest, DeleteAllAsksWithTheCount) {
    // Replaces the fixture's reply of 3 before the pane exists, so its first reading finds one
    // conversation and the question takes the singular.
    engine->answer("status", FakeConversationsEngine::statusReply(1, true, 2048));
    auto* deleteAll = child<QPushButton>(&pane(), "deleteAllButton");
    EXPECT_EQ(deleteAll->text(), "Delete All Conversations…");
    ASSERT_TRUE(deleteAll->isEnabled());
    dialogs.answerNextAlert("Delete All");
    // Meant for the reading after the deletion. The question still says 1, so it is asked with the
    // count already read and not with a new one.
    engine->answer("status", FakeConversationsEngine::statusReply(0, true, 0));
    deleteAll->click();
    settle();
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].alert.title, "Delete all saved conversations?");
    EXPECT_EQ(dialogs.asked[0].alert.text,
              "This removes 1 saved conversation from this computer. It cannot be undone.");
    EXPECT_EQ(dialogs.asked[0].alert.style, ui::AlertStyle::warning);
    EXPECT_EQ(engine->runs("delete-all").size(), 1);
    // The reading after the deletion found nothing, so there is nothing left to delete.
    EXPECT_FALSE(deleteAll->isEnabled());
    EXPECT_EQ(child<QLabel>(&pane(), "storage")->text(), "No conversations are kept.");
}

// Builds the pane itself instead of calling pane(), because the picture needs a window with
// margins around it.
TEST_F(ConversationsPaneTest, Screenshots) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 20, 20, 20);
    made = std::make_unique<ConversationsPane>(defaults, profileManaged, store,
                                               ConversationsAlerts::real(dialogs), queue);
    // Makes the window the pane's parent, while the unique pointer goes on owning it.
    layout->addWidget(made.get());
    window.resize(520, 10);
    window.show();
    made->refresh(true);
    settle();
    // The height is taken only now, as the reading fills in the storage line and may change how
    // much room the pane needs. The 10 above merely gives the window a width to start from.
    window.resize(520, window.sizeHint().height());
    const Screenshots shots = saveScreenshots(window, QStringLiteral("conversations-pane"));
    ASSERT_FALSE(shots.light.isNull());
    layout->removeWidget(made.get());
    // The window is destroyed at the end of this body and deletes its children. Without a parent
    // the pane is left to its unique pointer, so it is not deleted twice.
    made->setParent(nullptr);
}

}  // namespace
}  // namespace quenmar::test
