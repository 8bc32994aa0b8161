// The security review's decisions over held engine runs: the five commands exactly as sent, the buttons off
// while one runs, the save panels' suggested names from today's local date, the evidence report opened
// once written, and the access record's check in red when the check fails or its reply says "altered".

#include "app/extensions/SecurityReviewViewController.h"
#include "support/FakeClock.h"
#include "support/FakeExtensionRuns.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace security_review_test {

using quenmar::testing::FakeExtensionRuns;
namespace {

// Stands in for the real pane and keeps what the controller sends it. Statuses go into a list
// rather than one slot, so a test can prove that an action added none, as the cancelled save panel
// does by still counting one.
class RecordingReview final : public SecurityReviewView {
public:
    void showOutput(const QString& text) override { output = text; }
    void showStatus(const ui::StatusText& shown) override { statuses.append(shown); }
    void setButtonsEnabled(bool enabled) override { buttons = enabled; }

    // Before any status is shown this gives an empty one, because last() must not be called on an
    // empty list.
    ui::StatusText status() const { return statuses.isEmpty() ? ui::StatusText() : statuses.last(); }

    QString output;
    QList<ui::StatusText> statuses;
    bool buttons = true;
};

// Member order matters: the controller is built from the runs, clock, dialogs and view, so it
// comes after them and is destroyed before them. Its last dependency is a callback that only notes
// the URL in opened, so no test starts a browser.
struct Fixture {
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    FakeClock clock;
    FakeDialogs dialogs;
    RecordingReview view;
    QList<QUrl> opened;
    SecurityReviewViewController controller{
        {runs, clock, dialogs, [this](const QUrl& url) { opened << url; }}, view};

    // Noon UTC falls on 5 March in zones from twelve hours behind to just under twelve ahead,
    // which lets the export cases spell out 2024-03-05 in their file names.
    Fixture() { clock.origin = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC); }

    // Ends the held run with that index, counted from 0 in the order the runs were started. The
    // event loop is then turned three times, so that a result delivered through queued calls has
    // reached the view before the test looks.
    void finish(size_t run, Result<QString, ExtensionRunError> result) {
        runs->finish(run, std::move(result));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};

ExtensionRunError engineFailure(const QString& message) {
    return ExtensionFailure::failed(message);
}

TEST(SecurityReview, RunReview) {
    Fixture f;
    // The hint is on screen before any button is pressed, so it comes from building the
    // controller.
    EXPECT_EQ(f.view.output, "Press Run Review to check every connection.");
    f.controller.runReview();
    EXPECT_EQ(f.view.status(),
              (ui::StatusText{"Reviewing every connection\u2026 this reads each one in turn.",
                              ui::Tone::secondary}));
    EXPECT_FALSE(f.view.buttons);
    ASSERT_EQ(f.runs->runs.size(), 1u);
    const FakeExtensionRuns::Run& run = f.runs->runs.at(0);
    EXPECT_EQ(run.arguments, (QStringList{"security", "review", "--format", "text", "--all"}));
    // The review takes its whole request from the arguments: nothing is sent on standard input and
    // no secret is passed along.
    EXPECT_EQ(run.input, std::nullopt);
    EXPECT_TRUE(run.secrets.isEmpty());
    EXPECT_FALSE(run.keepOutputOnFailure);
    f.finish(0, QString("prod: 12 passed, 1 failed"));
    EXPECT_TRUE(f.view.buttons);
    EXPECT_EQ(f.view.output, "prod: 12 passed, 1 failed");
    EXPECT_EQ(f.view.status(),
              (ui::StatusText{"Done. Save Evidence Report keeps it for an audit.", ui::Tone::secondary}));

    // A failed review keeps the review on screen.
    f.controller.runReview();
    // This is the second run of the test, hence index 1. The output expected below is still that
    // of run 0, while the status carries the engine's own message.
    f.finish(1, engineFailure("Quenmar: no connections are saved"));
    EXPECT_EQ(f.view.output, "prod: 12 passed, 1 failed");
    EXPECT_EQ(f.view.status(), (ui::StatusText{"Quenmar: no connections are saved", ui::Tone::red}));
    EXPECT_TRUE(f.view.buttons);
}

TEST(SecurityReview, ExportsAskForAFileFirst) {
    struct Case {
        const char* name;
        // A pointer to the controller's method lets one loop body put all three exports through
        // the same steps: cancel, save, then fail.
        void (SecurityReviewViewController::*action)();
        QString suggested;
        QString extension;
        QStringList arguments;  // before the path
        bool reviewText;        // the status says the review runs again
        bool opens;
    };
    const Case cases[] = {
        {"evidence report",
         &SecurityReviewViewController::saveReport,
         "quenmar-security-review-2024-03-05.html",
         "html",
         {"security", "review", "--format", "html", "--output"},
         true,
         true},
        {"CSV",
         &SecurityReviewViewController::saveCSV,
         "quenmar-security-review-2024-03-05.csv",
         "csv",
         {"security", "review", "--format", "csv", "--output"},
         true,
         false},
        {"access record",
         &SecurityReviewViewController::exportRecord,
         "quenmar-access-record-2024-03-05.csv",
         "csv",
         {"audit", "export", "--format", "csv", "--output"},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // A marker put there before the action. One status after the cancel means the controller
        // wrote none, and the access record case expects to find this text still showing while its
        // run is under way.
        f.view.showStatus({"earlier", ui::Tone::secondary});
        // No value plays the user closing the save panel without choosing a file.
        f.dialogs.answerNextSavePanel(std::nullopt);
        (f.controller.*c.action)();
        // Cancelled: nothing else happens.
        EXPECT_TRUE(f.runs->runs.empty());
        EXPECT_EQ(f.view.statuses.size(), 1);
        EXPECT_TRUE(f.view.buttons);
        ASSERT_EQ(f.dialogs.asked.size(), 1);
        EXPECT_EQ(f.dialogs.asked.at(0).savePanel.suggestedName, c.suggested);
        EXPECT_EQ(f.dialogs.asked.at(0).savePanel.allowedExtensions, QStringList{c.extension});

        // The folder name holds a space, so the check on the arguments also shows that the path
        // travels as a single argument, without quotes or splitting.
        const QString path = "/home/me/My Reports/" + c.suggested;
        f.dialogs.answerNextSavePanel(path);
        (f.controller.*c.action)();
        // The one run comes from this second press, since the cancelled press started none.
        ASSERT_EQ(f.runs->runs.size(), 1u);
        EXPECT_EQ(f.runs->runs.at(0).arguments, c.arguments + QStringList{path});
        EXPECT_FALSE(f.view.buttons);
        EXPECT_EQ(f.view.status().text,
                  c.reviewText ? "Reviewing every connection for the report\u2026" : "earlier");
        f.finish(0, QString("Wrote " + path));
        EXPECT_TRUE(f.view.buttons);
        EXPECT_EQ(f.view.status(), (ui::StatusText{"Wrote " + path, ui::Tone::secondary}));
        // Only the evidence report is opened, and as a file URL built from the chosen path, not
        // from the engine's reply.
        EXPECT_EQ(f.opened, c.opens ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>{});

        f.dialogs.answerNextSavePanel(path);
        (f.controller.*c.action)();
        f.finish(1, engineFailure("Quenmar: cannot write there"));
        EXPECT_EQ(f.view.status(), (ui::StatusText{"Quenmar: cannot write there", ui::Tone::red}));
        // The count still includes the report opened by the successful run before, so 1 here means
        // that the failed run opened nothing more.
        EXPECT_EQ(f.opened.size(), c.opens ? 1 : 0);
    }
}

// Half an hour before midnight UTC the local date can already be the next one: one hour ahead of
// UTC it is 00:30 on 1 January 2025, and the name must carry 2025-01-01. The expected date is
// computed with the machine's own zone, so the test holds wherever it runs.
TEST(SecurityReview, TheSuggestedDateIsLocal) {
    Fixture f;
    f.clock.origin = QDateTime(QDate(2024, 12, 31), QTime(23, 30), Qt::UTC);
    f.dialogs.answerNextSavePanel(std::nullopt);
    f.controller.saveCSV();
    const QString local = f.clock.origin.toLocalTime().date().toString("yyyy-MM-dd");
    ASSERT_FALSE(f.dialogs.asked.isEmpty());
    EXPECT_EQ(f.dialogs.asked.at(0).savePanel.suggestedName, "quenmar-security-review-" + local + ".csv");
}

TEST(SecurityReview, VerifyIsRedWhenTheCheckFailsOrTheReplySaysAltered) {
    struct Case {
        // Either a successful reply or a failure. Both end up as the status text, with surrounding
        // white space such as a final line break removed.
        Result<QString, ExtensionRunError> reply;
        ui::StatusText status;
    };
    const Case cases[] = {
        {QString("The access record is intact: 1,204 reads."),
         {"The access record is intact: 1,204 reads.", ui::Tone::secondary}},
        // An engine that reports a broken chain with success: the word alone is enough, anywhere.
        {QString("Entry 1,187 of 1,204 was altered after it was written.\n"),
         {"Entry 1,187 of 1,204 was altered after it was written.", ui::Tone::red}},
        {QString("chain broken (entries altered: 3)"), {"chain broken (entries altered: 3)", ui::Tone::red}},
        // A false alarm rather than a silent tamper.
        {QString("Checked: none altered.\n"), {"Checked: none altered.", ui::Tone::red}},
        // Only the exact lower-case word counts.
        {QString("Altered: nothing. Missing: nothing."),
         {"Altered: nothing. Missing: nothing.", ui::Tone::secondary}},
        {QString("ALTERED? no."), {"ALTERED? no.", ui::Tone::secondary}},
        {engineFailure("entry 17 was modified; the chain is broken"),
         {"entry 17 was modified; the chain is broken", ui::Tone::red}},
        {engineFailure("Quenmar: the record is missing"), {"Quenmar: the record is missing", ui::Tone::red}},
        {engineFailure("The extension failed without saying why."),
         {"The extension failed without saying why.", ui::Tone::red}},
    };
    // One fixture serves all the cases, so run counts up with each check, and each case also shows
    // that the buttons came back after the one before.
    Fixture f;
    size_t run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.text.toStdString());
        f.controller.verifyRecord();
        EXPECT_FALSE(f.view.buttons);
        EXPECT_EQ(f.runs->runs.at(run).arguments, (QStringList{"audit", "verify"}));
        f.finish(run++, c.reply);
        EXPECT_EQ(f.view.status(), c.status);
        EXPECT_TRUE(f.view.buttons);
    }
    // Unlike the exports, the check never asks for a file.
    EXPECT_TRUE(f.dialogs.asked.isEmpty());
}

}  // namespace
}  // namespace security_review_test
}  // namespace quenmar::test
