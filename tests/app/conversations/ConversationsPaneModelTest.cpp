// What the Conversations pane shows and does, without widgets: the controls under every mix of forced and
// stored settings, the storage line and the key notice, turning keeping on and off, Delete All.

#include "app/conversations/ConversationKeeper.h"
#include "app/conversations/ConversationsNotifier.h"
#include "app/conversations/ConversationsPaneModel.h"
#include "app/conversations/ConversationsSettings.h"
#include "app/conversations/KeychainConversationsKey.h"
#include "app/conversations/LocaleTexts.h"
#include "support/FakeKeychain.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/conversations/ConversationsTesting.h"
#include "support/conversations/FakeConversationsEngine.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace conversations_pane_model_test {
namespace {

using namespace ConversationsSettings;
using Choice = ConversationsPaneState::Choice;

// The adjacent literals join into one sentence. Two tests compare it in full: one reaches it
// through a reading, the other by turning keeping on without a key.
const QString kMissing = QStringLiteral(
    "The saved conversations cannot be read on this computer because their key is missing. Delete them to "
    "start "
    "again.");

// One preference for a table row. The same shape serves stored and forced values, and QJsonValue
// lets a row hold a Boolean, a number or text.
struct Setting {
    QString key;
    QJsonValue value;
};

// The model runs here against fake preferences, a fake keychain and a scripted engine. Readings
// and deletions finish on the queue, so a test calls settle() before it checks their results; what
// depends on the settings alone can be checked at once.
class ConversationsPaneModelTest : public ::testing::Test, protected ConversationsRig {
protected:
    // Built with false, the rig starts these tests without a conversations key: a reading of 3
    // conversations gives the missing-key notice until storeConversationsKey is called. Tabs in
    // Ask is switched on so that the questions box starts enabled.
    ConversationsPaneModelTest() : ConversationsRig(false) {
        defaults.setValue(ConversationKeeper::tabsKey, true);
    }

    // A pane over the settings as they are now.
    ConversationsPaneModel& pane() {
        // Made on first use, so a test can store or force settings before the model reads them.
        // Later calls give the same model, which needs a refresh to take in settings the test has
        // changed directly.
        if (!model) {
            model = std::make_unique<ConversationsPaneModel>(defaults, profileManaged, store, alerts, queue);
            // The lambda reads the flag each time it is called, so a test can hide or show the
            // pane by setting shown, without making a new model.
            model->setShownTest([this] { return shown; });
        }
        return *model;
    }

    // The qualifier is needed because this member hides the free function of the same name.
    // ASSERT_TRUE returns from this helper only: a queue that does not settle fails the test, but
    // the calling body runs on.
    void settle() { ASSERT_TRUE(test::settle(queue)); }

    // Passing true starts a reading of the store, and its result is in the state only after the
    // queue has settled. Callers finish with the returned reference before they refresh again.
    const ConversationsPaneState& refreshed() {
        pane().refresh(true);
        settle();
        return pane().state();
    }

    // Each question adds the count it was given, so an empty list means that the user was not
    // asked, and a list of 0 means asked about no conversations.
    QList<qint64> turnOffAsked;
    QList<qint64> deleteAllAsked;
    ConversationsTurnOffChoice turnOffAnswer = ConversationsTurnOffChoice::cancel;
    bool deleteAllAnswer = true;
    ConversationsAlerts alerts{.turnOff =
                                   [this](qint64 saved) {
                                       turnOffAsked << saved;
                                       return turnOffAnswer;
                                   },
                               .confirmDeleteAll =
                                   [this](qint64 saved) {
                                       deleteAllAsked << saved;
                                       return deleteAllAnswer;
                                   }};
    bool shown = true;
    // Declared last so that it is destroyed first, while the alerts, the answers and the rig's
    // members it was given still exist.
    std::unique_ptr<ConversationsPaneModel> model;
};

// Pairs the lists by position. The loop runs over the titles, so values must be at least as long.
QList<Choice> choices(const QStringList& titles, const QStringList& values) {
    QList<Choice> list;
    for (qsizetype i = 0; i < titles.size(); ++i) list.append({titles[i], values[i]});
    return list;
}

const QList<Choice> kAllQuestions = choices({"1", "2", "3", "4"}, {"1", "2", "3", "4"});
const QList<Choice> kAllRetentions =
    choices({"7 days", "30 days", "90 days", "Until I delete them"}, {"7", "30", "90", "forever"});

// Whole states are compared, so a field that a case does not mention must still have its base
// value. This catches a setting that changes a control it should leave alone.
TEST_F(ConversationsPaneModelTest, ControlsUnderStoredAndForcedSettings) {
    // The state of nothing stored, nothing forced, Tabs in Ask on; each case names what differs.
    ConversationsPaneState base;
    base.parallelChoices = kAllQuestions;
    // Selections are positions in the list of choices, not values: 0 here is one question, and
    // retentionSelected 1 is "30 days", the retention when nothing is stored.
    base.parallelSelected = 0;
    base.parallelEnabled = true;
    base.keepInfo = ConversationsPaneModel::kKeepInfo;
    base.retentionChoices = kAllRetentions;
    base.retentionSelected = 1;
    struct Case {
        const char* name;
        QList<Setting> stored;
        QList<Setting> forced;
        // Edits a copy of the base state, so each case writes down only its differences.
        std::function<void(ConversationsPaneState&)> expect;
    };
    const Case cases[] = {
        {"nothing stored", {}, {}, [](ConversationsPaneState&) {}},
        // Tabs off holds the questions box only; keeping and what goes with it stay the user's to set.
        {"Tabs in Ask off",
         {{ConversationKeeper::tabsKey, false}},
         {},
         [](ConversationsPaneState& s) {
             s.parallelEnabled = false;
             s.tabsOffNoteShown = true;
         }},
        {"Tabs in Ask off while keeping",
         {{ConversationKeeper::tabsKey, false}, {kKeepKey, true}, {kKeepFilesKey, true}},
         {},
         [](ConversationsPaneState& s) {
             s.parallelEnabled = false;
             s.tabsOffNoteShown = true;
             s.keep = true;
             s.retentionEnabled = true;
             s.keepFiles = true;
             s.keepFilesEnabled = true;
         }},
        {"keeping on with files",
         {{kKeepKey, true}, {kKeepFilesKey, true}, {kRetentionKey, "90"}, {kParallelQuestionsKey, 3}},
         {},
         [](ConversationsPaneState& s) {
             // The stored 3 is the third of the choices 1 to 4, so its position is 2. The stored
             // "90" is likewise third among the retentions.
             s.parallelSelected = 2;
             s.keep = true;
             s.retentionSelected = 2;
             s.retentionEnabled = true;
             s.keepFiles = true;
             s.keepFilesEnabled = true;
         }},
        {"questions forced to 2",
         {},
         {{kParallelQuestionsKey, 2}},
         [](ConversationsPaneState& s) {
             // A forced number leaves one choice, so the selected position stays 0 although the
             // value is 2. The box is disabled and the limit note explains why.
             s.parallelChoices = choices({"2"}, {"2"});
             s.parallelEnabled = false;
             s.parallelLimitedShown = true;
         }},
        {"retention forced to 7",
         {{kKeepKey, true}},
         {{kRetentionKey, "7"}},
         [](ConversationsPaneState& s) {
             s.keep = true;
             // Files can be set because keeping is on, but retentionEnabled stays false as in the
             // base: keeping alone does not unlock a forced retention.
             s.keepFilesEnabled = true;
             s.retentionChoices = choices({"7 days"}, {"7"});
             s.retentionSelected = 0;
             s.retentionLockedShown = true;
         }},
        // A forced "forever" sets no cap; offering the other choices would store nothing.
        {"retention forced to forever",
         {{kKeepKey, true}, {kRetentionKey, "30"}},
         {{kRetentionKey, "forever"}},
         [](ConversationsPaneState& s) {
             s.keep = true;
             s.keepFilesEnabled = true;
             // The stored "30" plays no part while a value is forced, so the list holds the forced
             // choice alone.
             s.retentionChoices = choices({"Until I delete them"}, {"forever"});
             s.retentionSelected = 0;
             s.retentionLockedShown = true;
         }},
        {"keeping forced off",
         {{kKeepFilesKey, true}},
         {{kKeepKey, false}},
         [](ConversationsPaneState& s) {
             s.keepEnabled = false;
             s.keepToolTip = ConversationsPaneModel::kForcedOff;
             s.keepInfo = ConversationsPaneModel::kForcedOff;
             // The stored files choice still shows as ticked, but its box stays disabled because
             // keeping is off. The retention stays disabled for the same reason.
             s.keepFiles = true;
         }},
        {"keeping and files forced on",
         {},
         {{kKeepKey, true}, {kKeepFilesKey, true}},
         [](ConversationsPaneState& s) {
             s.keep = true;
             s.keepEnabled = false;
             s.keepToolTip = ConversationsPaneModel::kForcedOn;
             // Only keeping and files are forced, so the retention remains the user's to set.
             // keepFilesEnabled stays false although keeping is on, because its own key is forced.
             s.retentionEnabled = true;
             s.keepFiles = true;
             s.keepFilesToolTip = ConversationsPaneModel::kForcedOn;
         }},
        {"files forced off while keeping",
         {{kKeepKey, true}},
         {{kKeepFilesKey, false}},
         [](ConversationsPaneState& s) {
             s.keep = true;
             s.retentionEnabled = true;
             // Keeping is on, yet the files box stays disabled and unticked, and only its tooltip
             // gives the reason.
             s.keepFilesToolTip = ConversationsPaneModel::kForcedOff;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New preferences for each case, so a forced or stored value cannot leak into the next
        // one.
        FakePreferences settings;
        settings.setValue(ConversationKeeper::tabsKey, true);
        for (const Setting& s : c.stored) settings.setValue(s.key, s.value);
        for (const Setting& s : c.forced) settings.force(s.key, s.value);
        // This local model hides the fixture's. It is never refreshed, so the state compared is
        // what the constructor alone takes from the settings, with no storage line or notice from
        // a reading.
        ConversationsPaneModel model(settings, profileManaged, store, alerts, queue);
        ConversationsPaneState expected = base;
        c.expect(expected);
        EXPECT_EQ(model.state(), expected);
    }
}

TEST_F(ConversationsPaneModelTest, ForcedChoicesAreNotStored) {
    defaults.setValue(kKeepKey, true);
    defaults.force(kRetentionKey, "forever");
    defaults.force(kParallelQuestionsKey, 2);
    // While a value is forced its list has one entry, so 0 is the only position a user could
    // choose.
    pane().retentionChosen(0);
    pane().parallelChosen(0);
    // userValue gives the user's own value even while another is forced over it, so it shows
    // whether the choice was written underneath.
    EXPECT_FALSE(defaults.userValue(kRetentionKey).has_value());
    EXPECT_FALSE(defaults.userValue(kParallelQuestionsKey).has_value());

    defaults.unforce(kRetentionKey);
    defaults.unforce(kParallelQuestionsKey);
    // Rebuilds the full lists, since positions are looked up in the choices now offered: 2 then
    // means "90" and 3 means 4 questions. The retention is stored as text and the questions as a
    // number.
    pane().refresh(false);
    pane().retentionChosen(2);
    pane().parallelChosen(3);
    EXPECT_EQ(defaults.value(kRetentionKey), "90");
    EXPECT_EQ(defaults.value(kParallelQuestionsKey), 4);
}

TEST(ConversationsPaneStorageText, CountSizeFolderAndTheTabsTail) {
    // The path and the size are fixed, so the cases differ only in the count and in whether the
    // file exists.
    const auto status = [](qint64 count, bool exists = true) {
        return ConversationsStore::Status{"/home/ann/.local/share/Quenmar/conversations.qmc", exists, count,
                                          123456};
    };
    // The line names the folder without the file name. The size comes from fileSizeText, so this
    // test does not depend on how sizes are written.
    const QString tail = ", " + fileSizeText(123456) + ", in /home/ann/.local/share/Quenmar. ";
    struct Case {
        const char* name;
        std::optional<ConversationsStore::Status> status;
        bool tabsOn;
        QString text;
    };
    // The file decides before the count does: a count of 3 without a file reads the same as no
    // conversations or no status. Tabs in Ask changes only the last sentence, and one conversation
    // takes the singular.
    const Case cases[] = {
        {"one", status(1), true, "1 conversation kept" + tail + "They are listed in History."},
        {"three, tabs off", status(3), false,
         "3 conversations kept" + tail + "They come back as tabs when Tabs in Ask is on."},
        {"none", status(0), true, "No conversations are kept."},
        {"no file", status(3, false), true, "No conversations are kept."},
        {"no status", std::nullopt, true, "No conversations are kept."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConversationsPaneModel::storageText(c.status, c.tabsOn), c.text);
    }
}

// The steps run in order on one pane, and several rely on the state the step before left behind.
TEST_F(ConversationsPaneModelTest, TheStorageLineAndTheKeyNotice) {
    // Before any reading: empty line, Delete All enabled, no notice.
    EXPECT_EQ(pane().state().storage, "");
    EXPECT_TRUE(pane().state().deleteAllEnabled);

    // Three conversations and no key in the keychain. The count is still shown and deleting stays
    // possible, which is the way out the notice offers.
    engine->answer("status", FakeConversationsEngine::statusReply(3));
    const ConversationsPaneState& missing = refreshed();
    EXPECT_TRUE(missing.storage.startsWith("3 conversations kept, "));
    EXPECT_TRUE(missing.deleteAllEnabled);
    EXPECT_TRUE(missing.noticeShown);
    EXPECT_EQ(missing.notice, kMissing);

    // Makes the next copy from the keychain fail. A key that cannot be read is told apart from one
    // that is absent, so this notice does not advise deleting.
    keychain.failNext(testing::FakeKeychain::Operation::copy, platform::errSecInteractionNotAllowed);
    EXPECT_EQ(refreshed().notice,
              "The key for the saved conversations could not be read from the keyring. Nothing was changed.");
    storeConversationsKey(keychain);
    EXPECT_FALSE(refreshed().noticeShown);

    // The tail follows Tabs in Ask without a new reading.
    defaults.setValue(ConversationKeeper::tabsKey, false);
    // Without a reading nothing is queued, so there is no settle. The count of 3 from the last
    // reading is kept and only the sentence about tabs changes.
    pane().refresh(false);
    EXPECT_TRUE(pane().state().storage.endsWith("They come back as tabs when Tabs in Ask is on."));

    // Conversations that exist without a file: nothing is said to be kept, yet they can be deleted.
    engine->answer("status", FakeConversationsEngine::statusReply(2, false));
    EXPECT_EQ(refreshed().storage, "No conversations are kept.");
    EXPECT_TRUE(pane().state().deleteAllEnabled);

    // A reading that fails says why, rather than that nothing is kept.
    engine->answer("status", ConversationsRunError::notRun("The engine could not be started."));
    const ConversationsPaneState& failed = refreshed();
    EXPECT_EQ(failed.storage, "Conversations could not be used: The engine could not be started.");
    EXPECT_FALSE(failed.deleteAllEnabled);
    EXPECT_FALSE(failed.noticeShown);

    // A change of the saved conversations is read again only while the pane is shown.
    engine->answer("status", FakeConversationsEngine::statusReply(1));
    // The failed reading left Delete All disabled, and the reply now waiting would enable it. The
    // button staying disabled therefore proves that no reading took place.
    shown = false;
    emit ConversationsNotifier::shared().conversationsDidChange();
    settle();
    EXPECT_FALSE(pane().state().deleteAllEnabled);
    shown = true;
    emit ConversationsNotifier::shared().conversationsDidChange();
    settle();
    EXPECT_TRUE(pane().state().storage.startsWith("1 conversation kept, "));
}

// All cases use one pane, so each sets keeping, the recorded questions and the engine's replies
// afresh.
TEST_F(ConversationsPaneModelTest, TurningKeepingOff) {
    struct Case {
        const char* name;
        qint64 saved;
        ConversationsTurnOffChoice choice;
        bool deleteFails;
        bool keepAfter;
        int deletes;
        bool asked;
    };
    using enum ConversationsTurnOffChoice;
    // With nothing saved there is no question and keeping goes off at once. When deleting fails,
    // the one attempt is made and keeping stays on, so the user's choice is not half carried out.
    const Case cases[] = {
        {"nothing saved", 0, cancel, false, false, 0, false},
        {"cancel", 3, cancel, false, true, 0, true},
        {"keep them", 3, keepThem, false, false, 0, true},
        {"delete them", 3, deleteThem, false, false, 1, true},
        {"deleting fails", 3, deleteThem, true, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed because the cases that end with keeping off would leave nothing for the next one
        // to turn off.
        defaults.setValue(kKeepKey, true);
        turnOffAsked.clear();
        turnOffAnswer = c.choice;
        engine->answer("status", FakeConversationsEngine::statusReply(c.saved));
        engine->answer("delete-all", c.deleteFails ? QByteArray(R"({"ok":false,"error":"Busy."})")
                                                   : QByteArray(R"({"ok":true})"));
        // The engine's record of runs grows over the whole table, so only the difference belongs
        // to this case.
        const qsizetype deletesBefore = engine->runs("delete-all").size();
        // Brings the box back on without a reading. The count in the question must then come from
        // a reading that keepClicked starts: in the second case it is 3, although the reply before
        // was 0.
        pane().refresh(false);
        pane().keepClicked(false);
        // Held on until the user has chosen.
        EXPECT_TRUE(pane().state().keep);
        settle();
        EXPECT_EQ(turnOffAsked, c.asked ? QList<qint64>{c.saved} : QList<qint64>{});
        EXPECT_EQ(keep(defaults), c.keepAfter);
        EXPECT_EQ(pane().state().keep, c.keepAfter);
        EXPECT_EQ(engine->runs("delete-all").size() - deletesBefore, c.deletes);
        if (c.deleteFails) {
            // The failure shows until the next reading sets the notice from the key state.
            EXPECT_EQ(engine->runs("delete-all").size(), deletesBefore + 1);
        }
    }
}

TEST_F(ConversationsPaneModelTest, TurningKeepingOnMakesTheKeyOrSaysItIsMissing) {
    pane().keepClicked(true);
    settle();
    EXPECT_TRUE(keep(defaults));
    // The only item is the key made by turning keeping on, as the keychain started empty.
    EXPECT_EQ(keychain.itemCount(), 1);
    EXPECT_FALSE(pane().state().noticeShown);
    EXPECT_TRUE(pane().state().retentionEnabled);

    // Saved conversations, no key: nothing is made, and the notice says why.
    testing::FakeKeychain other;
    auto keyless =
        std::make_shared<ConversationsStore>(engine, std::make_shared<KeychainConversationsKey>(other));
    defaults.setValue(kKeepKey, false);
    engine->answer("status", FakeConversationsEngine::statusReply(3));
    ConversationsPaneModel again(defaults, profileManaged, keyless, alerts, queue);
    again.keepClicked(true);
    settle();
    EXPECT_EQ(other.itemCount(), 0);
    EXPECT_TRUE(again.state().noticeShown);
    EXPECT_EQ(again.state().notice, kMissing);
    // Keeping is turned on even though the key is missing; the notice tells the user what to do
    // about it.
    EXPECT_TRUE(keep(defaults));

    // A forced value is only shown again.
    defaults.force(kKeepKey, false);
    again.keepClicked(true);
    // Checked before the queue settles: the forced value is back in the state at once, whatever
    // the click asked for.
    EXPECT_FALSE(again.state().keep);
    settle();  // the reading it started uses this test's keychain
}

TEST_F(ConversationsPaneModelTest, DeleteAll) {
    // Before any reading it asks about 0 conversations.
    deleteAllAnswer = false;
    // Declining must stop everything: the question is recorded, but no deletion reaches the
    // engine.
    pane().deleteAllClicked();
    settle();
    EXPECT_EQ(deleteAllAsked, QList<qint64>{0});
    EXPECT_TRUE(engine->runs("delete-all").isEmpty());

    // With the key in place the key state gives no notice of its own, so any notice seen later
    // comes from the deletion.
    storeConversationsKey(keychain);
    engine->answer("status", FakeConversationsEngine::statusReply(2));
    refreshed();
    deleteAllAnswer = true;
    engine->answer("delete-all", QByteArray(R"({"ok":false,"error":"The store is busy."})"));
    QStringList noticesShown;
    // The error is gone by the time the queue has settled, so it has to be caught as it passes, at
    // each change of the state.
    QObject::connect(&pane(), &ConversationsPaneModel::changed, [&] {
        if (pane().state().noticeShown) noticesShown << pane().state().notice;
    });
    pane().deleteAllClicked();
    settle();
    // The list is 0 and 2 by now: the declined question, then this one with the count from the
    // last reading.
    EXPECT_EQ(deleteAllAsked.last(), 2);
    // Shown, until the reading after it sets the notice from the key state, which is ready.
    EXPECT_EQ(noticesShown, QStringList{"The store is busy."});
    EXPECT_FALSE(pane().state().noticeShown);
    // The declined click added no run, so this is the first. It is sent without input, as
    // delete-all needs none.
    ASSERT_EQ(engine->runs("delete-all").size(), 1);
    EXPECT_FALSE(engine->runs("delete-all")[0].input.has_value());

    engine->answer("delete-all", QByteArray(R"({"ok":true})"));
    // Set before the click because the reading that follows the deletion uses it. Its count of 0
    // disables the button and empties the storage line of details.
    engine->answer("status", FakeConversationsEngine::statusReply(0));
    pane().deleteAllClicked();
    settle();
    EXPECT_FALSE(pane().state().noticeShown);
    EXPECT_FALSE(pane().state().deleteAllEnabled);
    EXPECT_EQ(pane().state().storage, "No conversations are kept.");
}

}  // namespace
}  // namespace conversations_pane_model_test
}  // namespace quenmar::test
