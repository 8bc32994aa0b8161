// Work notifications: the body texts, when the user counts as looking, and when permission is asked and
// what is posted.

#include "app/ui/SystemWorkNotificationCentre.h"
#include "app/ui/WorkNotificationText.h"
#include "app/ui/WorkNotifier.h"
#include "support/FakeNotificationCenter.h"
#include "support/FakePreferences.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using testing::FakeNotificationCenter;
using Outcome = WorkEvent::Outcome;

// Runs several rounds so that work queued by one handler is carried out too, such as a post that
// follows a permission answer.
void runPendingEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(WorkNotificationTextTest, Bodies) {
    // The double space and the trailing newline must both disappear, giving "prod, docs" in the
    // bodies below; the tab in the question becomes a single space.
    const QString sources = QStringLiteral("prod,  docs\n");
    const QString question = QStringLiteral("How many\torders shipped today?");
    const QString hundred = QString(100, QLatin1Char('q'));
    struct Case {
        const char* name;
        WorkEvent event;
        bool includeQuestion;
        QString body;
    };
    // The limit of 60 applies to the question alone, not to the words before it. It counts visible
    // characters: an e followed by a combining accent is two code units but one character, so that
    // case keeps 61 code units, the pair and 59 single ones. Text that is blank after cleaning
    // drops its brackets or colon as well.
    const QList<Case> cases{
        {"answer with question", WorkEvent::answerReady(sources, question), true,
         "Your answer is ready (prod, docs): How many orders shipped today?"},
        {"answer without question", WorkEvent::answerReady(sources, question), false,
         "Your answer is ready (prod, docs)"},
        {"failure with neither text", WorkEvent::answerFailed(), true, "Could not finish your question"},
        {"question cut at 60, no ellipsis", WorkEvent::answerReady({}, hundred), true,
         "Your answer is ready: " + QString(60, QLatin1Char('q'))},
        {"question of spaces and controls adds nothing", WorkEvent::answerFailed({}, " \t\u0007\n"), true,
         "Could not finish your question"},
        {"empty sources add nothing", WorkEvent::answerReady(" ", {}), true, "Your answer is ready"},
        {"control characters become spaces", WorkEvent::answerReady("a\u0001b", {}), false,
         "Your answer is ready (a b)"},
        {"60 characters, not code units",
         WorkEvent::answerReady({}, QString(70, QChar(0x00E9)).replace(0, 1, QStringLiteral("e\u0301"))),
         true, "Your answer is ready: e\u0301" + QString(59, QChar(0x00E9))},
        {"indexing finished", WorkEvent::indexing("Docs", Outcome::finished), false,
         "Docs: indexing finished"},
        {"indexing stopped", WorkEvent::indexing("Docs", Outcome::stopped), false, "Docs: indexing stopped"},
        {"indexing partial", WorkEvent::indexing("Docs", Outcome::partial), false,
         "Docs: indexing stopped: partial"},
        {"indexing failed", WorkEvent::indexing("Docs", Outcome::failed), false,
         "Docs: indexing stopped: failed"},
        {"indexing without a name", WorkEvent::indexing("   ", Outcome::finished), false,
         "Indexing finished"},
    };
    for (const Case& c : cases) {
        // The case name is printed on failure, since the bodies alone do not tell which rule
        // broke.
        EXPECT_EQ(WorkNotificationText::body(c.event, c.includeQuestion), c.body) << c.name;
    }
}

TEST(WorkNotificationTextTest, TargetsAndOutcomes) {
    EXPECT_EQ(WorkEvent::indexing("x", Outcome::finished).target(), WorkEvent::Target::knowledge);
    EXPECT_EQ(WorkEvent::answerFailed().target(), WorkEvent::Target::assist);
    // Raw values match by exact case, so "Partial" is no outcome at all rather than a near match.
    EXPECT_EQ(fromRawValue<Outcome>("partial"), Outcome::partial);
    EXPECT_EQ(fromRawValue<Outcome>("Partial"), std::nullopt);
}

TEST(WorkPresenceTest, LookingOnlyWhenActiveVisibleInFrontAndUncovered) {
    struct Case {
        WorkPresence presence;
        bool looking;
    };
    // Of these combinations only the first counts as looking: the first two flags must be true and
    // the last two false. Each other row breaks at least one of these conditions.
    const QList<Case> cases{
        {{true, true, false, false}, true},   {{true, true, false, true}, false},  // covered
        {{true, true, true, false}, false},                                        // minimised
        {{false, true, false, false}, false},  // another application in front
        {{true, false, false, false}, false},  // hidden
        {{true, false, false, true}, false},   // no window: the record as current(nullptr) makes it
    };
    for (const Case& c : cases) EXPECT_EQ(c.presence.userIsLooking(), c.looking);
    // Checks the real function for a missing window, not just a record written by hand.
    EXPECT_FALSE(WorkPresence::current(nullptr).userIsLooking());
}

// Members are built in the order declared: the centre takes a pointer to the service, and the
// notifier takes the centre and a pointer to the preferences. Reordering them would hand out
// pointers to objects not yet built, and would destroy the fakes before their users.
struct NotifierFixture {
    test::FakePreferences defaults;
    FakeNotificationCenter service;
    std::shared_ptr<SystemWorkNotificationCentre> centre =
        std::make_shared<SystemWorkNotificationCentre>(&service);
    std::shared_ptr<WorkNotifier> notifier =
        std::make_shared<WorkNotifier>(centre, WorkNotificationSettings{&defaults});
    // The window is visible, but the application is not active, which is enough for the user to
    // count as away.
    const WorkPresence away{false, true, false, false};
};

TEST(WorkNotifierTest, PostsWhenAwayAfterAskingOnce) {
    NotifierFixture f;
    // The event is held until the permission answer arrives and is posted only then, so the test
    // has to run events both before and after answering.
    f.notifier->notify(WorkEvent::answerReady("prod", "Secret question?"), f.away);
    EXPECT_EQ(f.service.authorizationRequestCount, 0);  // later, not inside the call
    runPendingEvents();
    ASSERT_EQ(f.service.authorizationRequestCount, 1);
    f.service.answerAuthorization(true);
    runPendingEvents();
    ASSERT_EQ(f.service.posted.size(), 1);
    EXPECT_EQ(f.service.posted[0].title, "Quenmar");
    EXPECT_EQ(f.service.posted[0].body, "Your answer is ready (prod)");  // the question is off by default
    // The target travels as text in the notification, so that a click can later be turned back
    // into the part of the application to show.
    EXPECT_EQ(f.service.posted[0].userInfo.value("target"), QVariant(QStringLiteral("assist")));
    EXPECT_EQ(f.service.posted[0].identifier.size(), 36);

    // The preference changes while the notifier is already in use. Posting goes on with the same
    // permission.
    f.defaults.setValue(WorkNotificationSettings::includesQuestionKey, true);
    f.notifier->notify(WorkEvent::indexing("Docs", Outcome::partial), f.away);
    runPendingEvents();
    EXPECT_EQ(f.service.authorizationRequestCount, 1);  // the answer is kept
    ASSERT_EQ(f.service.posted.size(), 2);
    EXPECT_EQ(f.service.posted[1].userInfo.value("target"), QVariant(QStringLiteral("knowledge")));
}

TEST(WorkNotifierTest, RefusalIsRememberedAndNothingIsAskedAgain) {
    NotifierFixture f;
    f.notifier->notify(WorkEvent::answerFailed(), f.away);
    runPendingEvents();
    f.service.answerAuthorization(false);
    runPendingEvents();
    // Events after a refusal are dropped without a new request, so the count stays at 1.
    for (int i = 0; i < 3; ++i) f.notifier->notify(WorkEvent::answerReady(), f.away);
    runPendingEvents();
    EXPECT_EQ(f.service.authorizationRequestCount, 1);
    EXPECT_TRUE(f.service.posted.isEmpty());
    // A refusal is stored as false, which differs from the empty value of a permission that was
    // never asked for.
    EXPECT_EQ(f.notifier->permission(), false);
}

TEST(WorkNotifierTest, NothingIsAskedWhileOffOrWhileTheUserLooks) {
    NotifierFixture f;
    // The first event is stopped because the user is looking, the second because notifications are
    // off. Neither may reach the permission request, or the user would be asked for something that
    // is not going to be shown.
    f.notifier->notify(WorkEvent::answerReady(), WorkPresence{true, true, false, false});
    f.defaults.setValue(WorkNotificationSettings::notifiesKey, false);
    f.notifier->notify(WorkEvent::answerReady(), f.away);
    runPendingEvents();
    EXPECT_EQ(f.service.authorizationRequestCount, 0);
    // Still empty: skipping an event does not count as a refusal, so a later one can ask.
    EXPECT_FALSE(f.notifier->permission().has_value());
    // Stored on again, a missing window counts as not looked at.
    f.defaults.setValue(WorkNotificationSettings::notifiesKey, true);
    f.notifier->notify(WorkEvent::answerReady(), WorkPresence::current(nullptr));
    runPendingEvents();
    EXPECT_EQ(f.service.authorizationRequestCount, 1);
}

// No answer is known when either event arrives, so each makes its own request and waits on it. One
// call to answerAuthorization settles both, and neither event is lost or posted twice.
TEST(WorkNotifierTest, TwoEventsBeforeTheAnswerEachAsk) {
    NotifierFixture f;
    f.notifier->notify(WorkEvent::answerReady(), f.away);
    f.notifier->notify(WorkEvent::answerFailed(), f.away);
    runPendingEvents();
    EXPECT_EQ(f.service.authorizationRequestCount, 2);
    f.service.answerAuthorization(true);
    runPendingEvents();
    EXPECT_EQ(f.service.posted.size(), 2);
}

TEST(WorkNotifierTest, WithoutAServiceNothingIsAskedOrPosted) {
    NotifierFixture f;
    // The service is switched off after the centre was built, so its availability must be looked
    // up when an event comes in.
    f.service.available = false;
    f.notifier->notify(WorkEvent::answerReady(), f.away);
    runPendingEvents();
    EXPECT_EQ(f.service.authorizationRequestCount, 0);
    // A missing service gives a definite false rather than an empty value, although nobody was
    // asked.
    EXPECT_EQ(f.notifier->permission(), false);
    // The notifier every caller uses posts nothing until the application installs its own.
    WorkNotifier::shared()->notify(WorkEvent::answerReady(), f.away);
    runPendingEvents();
    EXPECT_EQ(WorkNotifier::shared()->permission(), false);
}

TEST(SystemWorkNotificationCentreTest, ClicksBringBackTheirTarget) {
    FakeNotificationCenter service;
    // Declared outside the inner scope so that it outlives the centre and can be checked after the
    // centre is gone.
    QList<WorkEvent::Target> activated;
    {
        SystemWorkNotificationCentre centre(&service);
        centre.onActivate = [&activated](WorkEvent::Target target) { activated << target; };
        // Registers the centre with the service, which is how clicks reach onActivate.
        centre.becomeResponseHandler();
        service.click({{"target", QStringLiteral("knowledge")}});
        EXPECT_TRUE(activated.isEmpty());  // handed to the main thread, not run inside the click
        runPendingEvents();
        EXPECT_EQ(activated, QList{WorkEvent::Target::knowledge});
        // No target, a number instead of text, and a name in the wrong case: each is ignored, so
        // the count stays at 1.
        for (const QVariantMap& info :
             QList<QVariantMap>{{}, {{"target", 7}}, {{"target", QStringLiteral("Assist")}}})
            service.click(info);
        runPendingEvents();
        EXPECT_EQ(activated.size(), 1);
        // This click is queued while the centre is alive, and the centre is destroyed at the
        // closing brace before events run. The queued work must notice that and leave onActivate
        // alone.
        service.click({{"target", QStringLiteral("assist")}});
    }
    // The poster is gone before the click reaches the main thread.
    runPendingEvents();
    EXPECT_EQ(activated.size(), 1);
    // Here the centre is gone before the click itself, so the service must no longer hold a
    // handler that leads to it.
    service.click({{"target", QStringLiteral("assist")}});
    runPendingEvents();
    EXPECT_EQ(activated.size(), 1);
}

}  // namespace
}  // namespace quenmar
