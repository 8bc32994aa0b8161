#include "app/assistwindow/core/AssistWebToggleModel.h"

#include "app/config/PlainAgentWebSettings.h"
#include "support/FakePreferences.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace quenmar {
namespace {

using Completion = std::function<void(std::optional<PlainWebStatus>)>;

const QString kSettingsOff = "Web search is turned off in Settings.";
const QString kAdministrator = "Your administrator has turned web search off.";
const QString kOnHere = "Web search is on for this conversation. Click to turn it off.";
const QString kOffHere = "Web search is off for this conversation. Click to turn it on.";
const QString kNotAvailable = "Web search is not available.";

class AssistWebToggleModelTest : public ::testing::Test {
protected:
    std::unique_ptr<AssistWebToggleModel> makeModel() {
        return std::make_unique<AssistWebToggleModel>(
            defaults, [this](const AssistWebToggleState& state) { shown.append(state); },
            [this] { return conversationOff; },
            [this](Completion completion) { pending.append(std::move(completion)); });
    }

    static void settle() { QCoreApplication::processEvents(); }

    test::FakePreferences defaults;
    bool conversationOff = false;
    QList<AssistWebToggleState> shown;
    QList<Completion> pending;
};

PlainWebStatus unavailable(std::optional<QString> reason, std::optional<QString> message) {
    return {false, std::move(reason), std::move(message), std::nullopt};
}

TEST_F(AssistWebToggleModelTest, RulesInOrder) {
    struct Case {
        const char* name;
        std::optional<bool> switchOn;  // none: not stored
        bool forced;
        std::optional<PlainWebStatus> engine;
        bool conversationOff;
        AssistWebToggleState expected;
    };
    const PlainWebStatus available{true, std::nullopt, std::nullopt, std::nullopt};
    const Case cases[] = {
        {"switch unset", std::nullopt, false, std::nullopt, false, {false, false, kSettingsOff}},
        {"switch off", false, false, std::nullopt, false, {false, false, kSettingsOff}},
        {"forced off, engine available", false, true, available, false, {false, false, kAdministrator}},
        {"forced off, engine refuses",
         false,
         true,
         unavailable("policy", "No web here."),
         false,
         {false, false, kAdministrator}},
        {"forced on, no reply yet", true, true, std::nullopt, false, {true, true, kOnHere}},
        {"switch on, conversation turned it off", true, false, std::nullopt, true, {false, true, kOffHere}},
        {"switch on, engine available", true, false, available, false, {true, true, kOnHere}},
        {"policy wins over the switch",
         false,
         false,
         unavailable("policy", "Blocked by policy."),
         false,
         {false, false, "Blocked by policy."}},
        {"source refusal without message",
         true,
         false,
         unavailable("source", std::nullopt),
         false,
         {false, false, kNotAvailable}},
        {"Policy is not policy",
         false,
         false,
         unavailable("Policy", "Blocked."),
         false,
         {false, false, kSettingsOff}},
        {"other reason, switch on",
         true,
         false,
         unavailable("Policy", "Blocked."),
         false,
         {false, false, "Blocked."}},
        {"no reason, no message",
         true,
         false,
         unavailable(std::nullopt, std::nullopt),
         false,
         {false, false, kNotAvailable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakePreferences prefs;
        if (c.switchOn) prefs.setValue("plainAgentWebEnabled", *c.switchOn);
        if (c.forced) prefs.force("plainAgentWebEnabled", c.switchOn.value_or(false));
        std::optional<AssistWebToggleState> last;
        AssistWebToggleModel model(
            prefs, [&](const AssistWebToggleState& state) { last = state; },
            [&] { return c.conversationOff; }, [&](Completion completion) { completion(c.engine); });
        model.refresh();
        settle();
        EXPECT_EQ(model.engine(), c.engine);
        EXPECT_EQ(last, c.expected);
    }
}

TEST_F(AssistWebToggleModelTest, PushesNothingUntilAskedAndOnEveryChange) {
    defaults.setValue("plainAgentWebEnabled", true);
    auto model = makeModel();
    settle();
    EXPECT_TRUE(shown.isEmpty());

    model->refresh();
    ASSERT_EQ(shown.size(), 1);  // at once, before the engine answers
    ASSERT_EQ(pending.size(), 1);
    pending.takeFirst()(PlainWebStatus{true, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(shown.size(), 1);  // the answer is applied later, on the main thread
    settle();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.last(), (AssistWebToggleState{true, true, kOnHere}));

    // A settings change re-pushes without asking the engine again.
    defaults.setValue("plainAgentWebEnabled", false);
    settle();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.last(), (AssistWebToggleState{false, false, kSettingsOff}));
    emit PlainAgentWebSettings::center().changed();
    settle();
    EXPECT_EQ(shown.size(), 4);
    EXPECT_TRUE(pending.isEmpty());
}

TEST_F(AssistWebToggleModelTest, LastCompletionToArriveWinsFromAnyThread) {
    defaults.setValue("plainAgentWebEnabled", true);
    auto model = makeModel();
    model->refresh();
    model->refresh();
    ASSERT_EQ(pending.size(), 2);

    std::thread([&] { pending[1](unavailable(std::nullopt, "Later.")); }).join();
    std::thread([&] { pending[0](PlainWebStatus{true, std::nullopt, std::nullopt, std::nullopt}); }).join();
    settle();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), (AssistWebToggleState{true, true, kOnHere}));

    // A query that yields nothing forgets the earlier answer.
    model->refresh();
    pending.last()(unavailable(std::nullopt, "Later."));
    model->refresh();
    pending.last()(std::nullopt);
    settle();
    EXPECT_EQ(model->engine(), std::nullopt);
    EXPECT_EQ(shown.last(), (AssistWebToggleState{true, true, kOnHere}));
}

TEST_F(AssistWebToggleModelTest, NothingArrivesAfterTheModelIsGone) {
    defaults.setValue("plainAgentWebEnabled", true);
    auto model = makeModel();
    model->refresh();
    const qsizetype before = shown.size();
    model.reset();
    ASSERT_FALSE(pending.isEmpty());
    pending.takeFirst()(PlainWebStatus{true, std::nullopt, std::nullopt, std::nullopt});
    defaults.setValue("plainAgentWebEnabled", false);
    emit PlainAgentWebSettings::center().changed();
    settle();
    EXPECT_EQ(shown.size(), before);
}

}  // namespace
}  // namespace quenmar
