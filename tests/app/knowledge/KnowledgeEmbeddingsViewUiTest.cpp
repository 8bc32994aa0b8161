// The Embeddings block's widgets over its model: which rows show, what locks do, that typed text
// survives, the result line, the handlers, the fit notice, and its pictures.

#include "app/knowledge/views/KnowledgeEmbeddingsView.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/SettingsContentNotices.h"
#include "app/ui/views/AccessibilityRules.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using State = KnowledgeEmbeddingState;

// Fills the remote part widely, so that the rows have text to show and there is a stored value to
// compare typed text with. Tests that need locks, errors or a ban change their own copy.
State serviceState() {
    State state;
    state.mode = "remote";
    state.remote = State::Remote{.endpoint = "https://embed.example.com/v1/embeddings",
                                 .model = "org/model-x",
                                 .revision = "3f2a9c1d",
                                 .dimensions = 1024,
                                 .encoding = "instruct",
                                 .queryTask = "find the passage that answers the question",
                                 .tokenLimit = 8192};
    state.remote->inputContract = State::Contract{.kind = "server-tokenize", .path = "/tokenize"};
    state.remote->batchInputs = 32;
    state.remote->concurrency = 2;
    state.remote->timeoutSeconds = 60;
    return state;
}

// The framed block as the settings window holds it.
struct Framed {
    QWidget window;
    KnowledgeEmbeddingsView* view;
    Framed() {
        // As the program has them: a label greys with the field it names.
        ui::useAccessibilityRules();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 16, 20, 18);
        view = new KnowledgeEmbeddingsView(nullptr, &window);
        layout->addWidget(view);
        layout->addStretch(1);
        // The width is fixed before any height is asked for, since the height of wrapped text
        // depends on it.
        window.setFixedWidth(560);
    }
    // Call this last, after the state, the open rows and the result line are set. It takes the
    // height from the size hint of that moment, so rows shown later would be squeezed into the old
    // height.
    void fit() {
        window.adjustSize();
        window.resize(560, window.sizeHint().height());
    }
};

// These views are never put on screen, where isVisible() would be false for all their widgets.
// isHidden() tells whether the widget itself was hidden, and so says nothing about a hidden
// parent.
bool shown(const QWidget* widget) {
    return !widget->isHidden();
}

// Setting the index from code does not send activated(), which Qt keeps for a choice made by the
// user. It is sent by hand after the index is set, so a handler that reads the popup finds the new
// choice.
void choose(QComboBox* popup, int index) {
    popup->setCurrentIndex(index);
    emit popup->activated(index);
}

TEST(KnowledgeEmbeddingsView, AFreshViewShowsTheTitleTheModeRowThePrivacyLineAndSave) {
    KnowledgeEmbeddingsView view;
    EXPECT_EQ(child<QLabel>(&view, "title")->text(), "Embeddings");
    EXPECT_EQ(child<QComboBox>(&view, "mode")->currentText(), "Built-in model (runs on this computer)");
    EXPECT_EQ(child<QLabel>(&view, "privacy")->text(), KnowledgeEmbeddingsModel::builtInPrivacy);
    EXPECT_TRUE(shown(view.saveButton()));
    // These names are taken from the basic and the advanced rows, so a fresh view is checked for
    // both groups.
    for (const char* hidden : {"endpoint", "key", "inputContract", "maxWaitSeconds"})
        EXPECT_FALSE(shown(child<QWidget>(&view, hidden))) << hidden;
    for (const char* hidden : {"disclosure", "notice", "testButton", "sends", "result"})
        EXPECT_FALSE(shown(child<QWidget>(&view, hidden))) << hidden;
}

TEST(KnowledgeEmbeddingsView, RowsFollowTheChoiceAndTheDisclosure) {
    KnowledgeEmbeddingsView view;
    choose(child<QComboBox>(&view, "mode"), 1);
    EXPECT_TRUE(shown(child<QLineEdit>(&view, "endpoint")));
    EXPECT_TRUE(shown(child<QLabel>(&view, "keyLabel")));
    EXPECT_TRUE(shown(view.testButton()));
    EXPECT_TRUE(shown(child<QLabel>(&view, "sends")));
    EXPECT_FALSE(shown(child<QComboBox>(&view, "inputContract")));
    // Opening the disclosure is a second condition for the advanced rows: the service choice alone
    // left the input contract hidden above.
    child<QToolButton>(&view, "advancedToggle")->click();
    EXPECT_TRUE(shown(child<QComboBox>(&view, "inputContract")));
    EXPECT_TRUE(shown(child<QLineEdit>(&view, "batchInputs")));
    // The disclosure is still open here, so the advanced rows have to follow the mode as well and
    // not just the toggle.
    choose(child<QComboBox>(&view, "mode"), 0);
    EXPECT_FALSE(shown(child<QLineEdit>(&view, "batchInputs")));
    EXPECT_FALSE(shown(child<QLineEdit>(&view, "endpoint")));
    // Checked while the key row is hidden: the typed key is masked by the field itself, whatever
    // rows are showing.
    EXPECT_EQ(child<QLineEdit>(&view, "key")->echoMode(), QLineEdit::Password);
}

TEST(KnowledgeEmbeddingsView, LocksDisableFieldsAndTypedTextSurvivesAnApply) {
    KnowledgeEmbeddingsView view;
    view.apply(serviceState(), false);
    auto* model = child<QLineEdit>(&view, "model");
    auto* revision = child<QLineEdit>(&view, "revision");
    EXPECT_EQ(model->text(), "org/model-x");
    // The keys go in at the cursor, which stands at the end after the state has set the text, so
    // the field becomes "3f2a9c1d-new".
    QTest::keyClicks(revision, "-new");
    QTest::keyClicks(child<QLineEdit>(&view, "key"), "s3cret");

    State locked = serviceState();
    locked.locked = {"remote.model", "mode"};
    locked.remote->model = "org/locked";
    // One call meets three kinds of field: the locked model takes the new value and is greyed, the
    // typed revision stays although the state still carries "3f2a9c1d", and the key keeps its text
    // while its placeholder changes underneath.
    view.apply(locked, true);
    EXPECT_EQ(model->text(), "org/locked");
    EXPECT_FALSE(model->isEnabled());
    EXPECT_EQ(child<QLabel>(&view, "modelLock")->text(), "Set by your organization");
    EXPECT_FALSE(child<QComboBox>(&view, "mode")->isEnabled());
    EXPECT_EQ(child<QLabel>(&view, "modeLock")->text(), "Set by your organization");
    EXPECT_EQ(revision->text(), "3f2a9c1d-new");
    EXPECT_EQ(child<QLineEdit>(&view, "key")->text(), "s3cret");
    EXPECT_EQ(child<QLineEdit>(&view, "key")->placeholderText(), "Saved. Type to replace.");
    EXPECT_EQ(view.form().revision, "3f2a9c1d-new");
}

TEST(KnowledgeEmbeddingsView, AForbiddenServiceDisablesItsItem) {
    KnowledgeEmbeddingsView view;
    State forbidden = serviceState();
    forbidden.constraints = State::Constraints{.remote = "forbidden"};
    view.apply(forbidden, false);
    // A QComboBox keeps its entries in a QStandardItemModel unless given another model, and that
    // is where a single entry can be disabled. The pointer stays good for the check after the
    // second apply, which changes the item and not the model.
    auto* items = qobject_cast<QStandardItemModel*>(child<QComboBox>(&view, "mode")->model());
    EXPECT_FALSE(items->item(1)->isEnabled());
    // The popup has already gone back to the built-in entry, while Save is still off from the pass
    // that began on the service.
    EXPECT_EQ(child<QComboBox>(&view, "mode")->currentIndex(), 0);
    EXPECT_FALSE(view.saveButton()->isEnabled());
    view.apply(serviceState(), false);
    EXPECT_TRUE(items->item(1)->isEnabled());
}

TEST(KnowledgeEmbeddingsView, ResultLine) {
    KnowledgeEmbeddingsView view;
    auto* result = child<QLabel>(&view, "result");
    view.show({"Testing…"});
    EXPECT_TRUE(shown(result));
    // An empty text hides the label, so the result row takes no room once there is nothing to say.
    view.show({});
    EXPECT_FALSE(shown(result));
    view.show(ui::StatusText::failure("Quenmar: refused"));
    EXPECT_TRUE(shown(result));
    // The expected red is worked out from the view's own palette, so the check does not depend on
    // a light or dark theme.
    EXPECT_EQ(result->palette().color(QPalette::WindowText), ui::ColorRoles(view.palette()).red());
}

TEST(KnowledgeEmbeddingsView, SaveAndTestHandTheFormOnAndPostTheFitNotice) {
    KnowledgeEmbeddingsView view;
    // The notice centre is shared by the whole program, so the spy can hear other senders too.
    // That is why the argument is compared with this view, and the last notice is taken, not the
    // first.
    QSignalSpy fits(&ui::SettingsContentNotices::center(),
                    &ui::SettingsContentNotices::settingsContentNeedsFit);
    std::optional<KnowledgeEmbeddingForm> saved, tested;
    view.setOnSave([&](const KnowledgeEmbeddingForm& form) { saved = form; });
    view.setOnTest([&](const KnowledgeEmbeddingForm& form) { tested = form; });
    choose(child<QComboBox>(&view, "mode"), 1);
    ASSERT_FALSE(fits.isEmpty());
    EXPECT_EQ(fits.last().at(0).value<QObject*>(), &view);

    // No state yet: Test refuses and says why.
    view.testButton()->click();
    EXPECT_FALSE(tested);
    EXPECT_EQ(child<QLabel>(&view, "result")->text(), KnowledgeEmbeddingsModel::notLoaded);

    view.apply(serviceState(), false);
    QTest::keyClicks(child<QLineEdit>(&view, "key"), "k");
    view.testButton()->click();
    ASSERT_TRUE(tested);
    EXPECT_EQ(tested->key, "k");
    // One more letter makes the address differ from the stored one, so Test must refuse. The same
    // text is then accepted by Save, which arrives with the "x" at its end.
    QTest::keyClicks(child<QLineEdit>(&view, "endpoint"), "x");
    // Clears the form from the successful test before, which would otherwise look like a call made
    // by the next click.
    tested.reset();
    view.testButton()->click();
    EXPECT_FALSE(tested);
    EXPECT_EQ(child<QLabel>(&view, "result")->text(), KnowledgeEmbeddingsModel::testNeedsSave);
    view.saveButton()->click();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->address, "https://embed.example.com/v1/embeddingsx");
}

// Each picture has its own block, so its window is gone before the next one is built and no state
// carries over.
TEST(KnowledgeEmbeddingsView, Pictures) {
    {
        Framed framed;
        framed.view->apply(State{}, false);
        framed.fit();
        saveScreenshots(framed.window, "knowledge-embeddings-builtin");
    }
    {
        Framed framed;
        framed.view->apply(serviceState(), true);
        child<QToolButton>(framed.view, "advancedToggle")->click();
        // A long result over several lines, with indented details, shows how the label grows the
        // block. It must be set before the fit, or the picture would cut it off.
        framed.view->show(
            {"Service connectivity\n  OK. answered in 212 ms\nModel and revision\n  org/model-x at 3f2a9c1d\n"
             "Input limit\n  OK. 8192 tokens through /tokenize\nDrift alarm\n  no drift since 12 March\n"
             "Retrieval policy\n  hosts: required, embed.example.com is allowed\nValidated."});
        framed.fit();
        saveScreenshots(framed.window, "knowledge-embeddings-service");
    }
    {
        Framed framed;
        State locked = serviceState();
        // The lock names are mixed on purpose, with and without "remote.", next to an error and a
        // failed managed setting, so the picture holds lock captions, notice and red result at
        // once.
        locked.locked = {"mode", "remote.endpoint", "model", "remote.revision"};
        locked.managedState = "failed";
        locked.errors = {{std::nullopt, "The stored endpoint is not https."}};
        framed.view->apply(locked, false);
        framed.view->show(ui::StatusText::failure("Quenmar: the embedding service refused the key (401)."));
        framed.fit();
        saveScreenshots(framed.window, "knowledge-embeddings-locked");
    }
}

}  // namespace
}  // namespace quenmar::test
