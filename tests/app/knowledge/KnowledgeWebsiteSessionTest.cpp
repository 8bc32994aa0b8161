#include "app/knowledge/KnowledgeWebsiteSession.h"

#include "KnowledgeWebsiteFixtures.h"
#include "app/engine/ExtensionFailure.h"
#include "app/knowledge/core/KnowledgeWebsiteText.h"
#include "support/FakeExtensionRuns.h"
#include "support/GTestQtPrinters.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace knowledge_website_session_test {
namespace {

using test::edited;
using test::jsonLine;
using test::settle;
using test::websiteFixture;
using testing::FakeExtensionRuns;
using Case = KnowledgeWebsiteSession::Phase::Case;
using Kind = KnowledgeWebsiteSession::Kind;
using Outcome = WorkEvent::Outcome;

const QString previewLine = jsonLine(websiteFixture("website-preview.json"));
const QString resultLine = jsonLine(websiteFixture("website-result.json"));

QString progressLine(qint64 done, qint64 of, const char* extra = "") {
    return QStringLiteral(R"({"type":"progress","stage":"website","done":%1,"of":%2%3})")
        .arg(done)
        .arg(of)
        .arg(QString::fromUtf8(extra));
}

Result<QString, ExtensionRunError> failure(const char* text) {
    return ExtensionRunError(ExtensionFailure::failed(QString::fromUtf8(text)));
}

struct Sheet {
    explicit Sheet(Kind kind = Kind::add(),
                   KnowledgeWebsiteForm form = {.name = "docs", .url = "https://d.example/docs/"},
                   bool locked = false)
        : session(std::make_shared<KnowledgeWebsiteSession>(kind, runs, std::move(form), locked)) {
        session->onChange = [this] { ++changes; };
        session->onFinished = [this](bool flag) { finished.append(flag); };
        session->onIndexFinished = [this](Outcome outcome) { outcomes.append(outcome); };
    }

    FakeExtensionRuns::Run& run(size_t index) { return runs->runs.at(index); }
    size_t runCount() const { return runs->runs.size(); }
    QString message() const { return session->message(); }

    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    std::shared_ptr<KnowledgeWebsiteSession> session;
    int changes = 0;
    QList<bool> finished;
    QList<Outcome> outcomes;
};

TEST(KnowledgeWebsiteSession, RunsTheEngineWithExactlyItsArguments) {
    struct Row {
        Kind kind;
        std::function<void(KnowledgeWebsiteSession&)> act;
        QStringList arguments;
        bool streamed;
        const char* message;
    };
    const Row rows[] = {
        {Kind::add(),
         [](auto& s) { s.preview(); },
         {"knowledge", "website", "preview", "--url", "https://d.example/docs/", "--mode", "section",
          "--json"},
         true,
         "Contacting the site. Nothing will be indexed."},
        {Kind::add(),
         [](auto& s) { s.startIndex(); },
         {"knowledge", "add", "docs", "--url", "https://d.example/docs/", "--mode", "section", "--json"},
         true,
         "Reading pages into a new source\u2026"},
        {Kind::refresh("site"),
         [](auto& s) { s.startIndex(); },
         {"knowledge", "import", "site", "--json"},
         true,
         "Refreshing\u2026"},
        {Kind::refresh("site"),
         [](auto& s) { s.saveSettings(); },
         {"knowledge", "website", "settings", "site", "--mode", "section", "--json"},
         false,
         "Saving\u2026"},
    };
    for (const Row& row : rows) {
        Sheet sheet(row.kind);
        row.act(*sheet.session);
        ASSERT_EQ(sheet.runCount(), 1u) << row.message;
        const FakeExtensionRuns::Run& run = sheet.run(0);
        EXPECT_EQ(run.arguments, row.arguments);
        EXPECT_EQ(run.streamed, row.streamed);
        EXPECT_FALSE(run.input);
        EXPECT_TRUE(run.secrets.isEmpty());
        EXPECT_FALSE(run.keepOutputOnFailure);
        EXPECT_EQ(sheet.message(), QString::fromUtf8(row.message));
        EXPECT_FALSE(sheet.session->messageIsError());
        EXPECT_FALSE(sheet.session->phase().is(Case::editing));
    }
}

// What was typed into an update is held until its settings are saved or an index run put pages in with it.
TEST(KnowledgeWebsiteSession, TheFormIsHeldUntilSavedOrIndexed) {
    for (const bool saves : {true, false}) {
        SCOPED_TRACE(saves ? "saved" : "indexed");
        Sheet sheet(Kind::refresh("site"), {.name = "site", .url = "https://d.example/docs/"});
        EXPECT_FALSE(sheet.session->holdsUnsavedForm());
        sheet.session->replaceForm({.name = "site", .url = "https://d.example/docs/", .maxPages = "50"});
        EXPECT_TRUE(sheet.session->holdsUnsavedForm());
        if (saves) {
            sheet.session->saveSettings();
            sheet.runs->finish(0, failure("the engine refused"));
            settle();
            EXPECT_TRUE(sheet.session->holdsUnsavedForm()) << "refused";
            sheet.session->saveSettings();
            sheet.runs->finish(1, QString("{}"));
        } else {
            sheet.session->startIndex();
            sheet.runs->emitLine(0, resultLine);
            sheet.runs->finish(0, resultLine);
        }
        settle();
        EXPECT_FALSE(sheet.session->holdsUnsavedForm());
    }
}

TEST(KnowledgeWebsiteSession, FormProblemsStartNothing) {
    Sheet noAddress(Kind::add(), {.name = "docs"});
    noAddress.session->preview();
    EXPECT_EQ(noAddress.message(),
              "Type the address of the documentation, for example https://example.com/docs/.");
    EXPECT_TRUE(noAddress.session->messageIsError());

    Sheet noName(Kind::add(), {.url = "https://d.example/"});
    noName.session->preview();  // a preview needs no name
    EXPECT_EQ(noName.runCount(), 1u);
    noName.runs->finish(0, failure("x"));
    settle();
    noName.session->startIndex();
    EXPECT_TRUE(noName.message().startsWith("A name may contain"));
    EXPECT_EQ(noName.runCount(), 1u);

    Sheet badLimit(Kind::refresh("site"), {.maxPages = "ten"});
    badLimit.session->saveSettings();
    EXPECT_EQ(badLimit.message(), "Pages is a whole number from 1 to 1,000,000, or empty for the default.");
    EXPECT_TRUE(badLimit.session->phase().is(Case::editing));
    badLimit.session->startIndex();  // a refresh is not checked
    EXPECT_EQ(badLimit.runCount(), 1u);

    for (Sheet* sheet : {&noAddress, &noName, &badLimit}) EXPECT_TRUE(sheet->finished.isEmpty());
}

TEST(KnowledgeWebsiteSession, PreviewMessages) {
    const QJsonObject line = websiteFixture("website-preview.json");
    const QString failedWithError =
        jsonLine(edited(edited(line, "outcome", "failed"), "error", "DNS failed"));
    const QString failedBare = jsonLine(edited(line, "outcome", "failed"));
    struct Row {
        std::optional<QString> finalLine;  // printed before the end
        bool stop;
        Result<QString, ExtensionRunError> end;
        const char* message;
        bool error;
        bool hasPreview;
    };
    const Row rows[] = {
        {previewLine, false, previewLine, "Preview ready. Nothing was indexed.", false, true},
        {std::nullopt, false, previewLine, "Preview ready. Nothing was indexed.", false, true},
        {failedWithError, false, failure("boom"), "DNS failed", true, true},
        {failedBare, false, failure("boom"), "boom", true, true},
        {failedBare, false, failedBare, "No page could be read.", true, true},
        // A final line printed before a failure is still the report.
        {previewLine, false, failure("killed"), "Preview ready. Nothing was indexed.", false, true},
        {std::nullopt, false, QString(), "The engine returned nothing.", true, false},
        {std::nullopt, false, failure("The engine stopped without saying why."),
         "The engine stopped without saying why.", true, false},
        {jsonLine(edited(line, "url", QJsonValue::Undefined)), false, QString(),
         "The engine returned nothing.", true, false},
        {previewLine, true, failure("terminated"),
         "Stopped. What was found before the stop is shown; nothing was indexed.", false, true},
        {failedBare, true, failure("terminated"),
         "Stopped. What was found before the stop is shown; nothing was indexed.", true, true},
        {std::nullopt, true, failure("terminated"), "Stopped before anything was found.", false, false},
    };
    for (const Row& row : rows) {
        Sheet sheet;
        sheet.session->preview();
        if (row.finalLine) sheet.runs->emitLine(0, *row.finalLine);
        if (row.stop) sheet.session->stop();
        sheet.runs->finish(0, row.end);
        settle();
        EXPECT_EQ(sheet.message(), QString::fromUtf8(row.message)) << row.message;
        EXPECT_EQ(sheet.session->messageIsError(), row.error) << row.message;
        EXPECT_EQ(sheet.session->lastPreview().has_value(), row.hasPreview) << row.message;
        EXPECT_TRUE(sheet.session->phase().is(Case::editing));
        // A preview reports nothing to the pane.
        EXPECT_TRUE(sheet.finished.isEmpty());
        EXPECT_TRUE(sheet.outcomes.isEmpty());
    }
}

TEST(KnowledgeWebsiteSession, IndexMessagesAndWhatThePaneHears) {
    const QJsonObject line = websiteFixture("website-result.json");
    const auto result = [&line](std::initializer_list<std::pair<const char*, QJsonValue>> changes) {
        QJsonObject object = line;
        for (const auto& [path, value] : changes) object = edited(object, QString::fromUtf8(path), value);
        return jsonLine(object);
    };
    const auto headline = [&line](std::initializer_list<std::pair<const char*, QJsonValue>> changes,
                                  const char* name) {
        QJsonObject object = line;
        for (const auto& [path, value] : changes) object = edited(object, QString::fromUtf8(path), value);
        return KnowledgeWebsiteText::resultLines(KnowledgeWebsiteResult::fromJson(object).value(),
                                                 QString::fromUtf8(name))
            .value(0);
    };
    const QJsonValue none(QJsonValue::Undefined);
    struct Row {
        Kind kind;
        std::optional<QString> finalLine;
        bool stop;
        Result<QString, ExtensionRunError> end;
        QString message;
        bool error;
        bool flag;
        Outcome outcome;
    };
    const Row rows[] = {
        {Kind::add(), resultLine, false, resultLine, headline({}, "docs"), false, true, Outcome::partial},
        {Kind::refresh("site"), result({{"outcome", "complete"}}), false, QString(),
         headline({{"outcome", "complete"}}, "site"), false, true, Outcome::finished},
        // Stopped by the engine with the finished pages kept: not an error.
        {Kind::refresh("site"), result({{"outcome", "stopped"}}), false, failure("x"),
         headline({{"outcome", "stopped"}}, "site"), false, true, Outcome::stopped},
        {Kind::add(), result({{"outcome", "stopped"}, {"installed", false}}), false, failure("x"),
         headline({{"outcome", "stopped"}, {"installed", false}}, "docs"), true, false, Outcome::stopped},
        {Kind::add(), result({{"outcome", "failed"}, {"installed", none}}), false, failure("x"),
         headline({{"outcome", "failed"}, {"installed", none}}, "docs"), true, false, Outcome::failed},
        {Kind::add(), result({{"outcome", "failed"}, {"installed", none}}), true, failure("x"),
         headline({{"outcome", "failed"}, {"installed", none}}, "docs"), false, false, Outcome::failed},
        {Kind::add(), std::nullopt, true, failure("terminated"), "Stopped. Nothing was added.", false, true,
         Outcome::stopped},
        {Kind::refresh("site"), std::nullopt, true, failure("terminated"), "Stopped. Nothing was added.",
         false, true, Outcome::stopped},
        {Kind::add(), std::nullopt, false, failure("boom"), "boom", true, true, Outcome::failed},
        {Kind::add(), std::nullopt, false, QString(), "The engine returned nothing.", true, true,
         Outcome::failed},
        {Kind::add(), result({{"installed", "true"}}), false, QString(), "The engine returned nothing.", true,
         true, Outcome::failed},
    };
    for (const Row& row : rows) {
        Sheet sheet(row.kind);
        sheet.session->startIndex();
        if (row.finalLine) sheet.runs->emitLine(0, *row.finalLine);
        if (row.stop) sheet.session->stop();
        sheet.runs->finish(0, row.end);
        settle();
        EXPECT_EQ(sheet.message(), row.message);
        EXPECT_EQ(sheet.session->messageIsError(), row.error) << qPrintable(row.message);
        EXPECT_EQ(sheet.finished, QList<bool>{row.flag}) << qPrintable(row.message);
        EXPECT_EQ(sheet.outcomes, QList<Outcome>{row.outcome}) << qPrintable(row.message);
        EXPECT_TRUE(sheet.session->phase().is(Case::editing));
    }
}

TEST(KnowledgeWebsiteSession, WorkOutcome) {
    struct Row {
        std::optional<QString> outcome;  // absent: no result
        bool stopped;
        Outcome expected;
    };
    const Row rows[] = {
        {std::nullopt, true, Outcome::stopped}, {std::nullopt, false, Outcome::failed},
        {"stopped", false, Outcome::stopped},   {"failed", true, Outcome::failed},
        {"partial", false, Outcome::partial},   {"complete", true, Outcome::finished},
        {"Partial", false, Outcome::finished},
    };
    for (const Row& row : rows) {
        std::optional<KnowledgeWebsiteResult> result;
        if (row.outcome) result = KnowledgeWebsiteResult{.outcome = *row.outcome};
        EXPECT_EQ(KnowledgeWebsiteSession::workOutcome(result, row.stopped), row.expected)
            << row.outcome.value_or("none").toStdString();
    }
}

TEST(KnowledgeWebsiteSession, ProgressWhileRunningStoppingAndAfterTheEnd) {
    Sheet sheet;
    sheet.session->preview();
    sheet.runs->emitLine(0, progressLine(3, 10,
                                         R"(,"current":"https://d.example/docs/a","rate":2,)"
                                         R"("limitsReached":["maxDepth"],"warnings":["slow"])"));
    sheet.runs->emitLine(0, QStringLiteral(R"({"type":"progress","stage":"embed","done":1,"of":2})"));
    settle();
    EXPECT_EQ(sheet.message(), "Reading pages: 3 of 10 addresses found so far (2.0/s)");
    EXPECT_EQ(sheet.session->outputText(),
              "Reading pages: 3 of 10 addresses found so far (2.0/s)\n  https://d.example/docs/a\n"
              "Limit reached so far: maxDepth\nNote: slow");

    sheet.session->stop();
    EXPECT_EQ(sheet.message(), "Stopping\u2026");
    const int changes = sheet.changes;
    sheet.runs->emitLine(0, progressLine(4, 10));
    // Progress comes about ten times a second: this line waits for its turn.
    ASSERT_TRUE(
        test::waitUntil([&] { return sheet.session->outputText().startsWith("Reading pages: 4 of 10"); }));
    EXPECT_EQ(sheet.changes, changes);
    EXPECT_EQ(sheet.message(), "Stopping\u2026");

    sheet.runs->finish(0, failure("terminated"));
    sheet.runs->emitLine(0, progressLine(5, 10));
    settle();
    EXPECT_FALSE(sheet.session->progress());
    EXPECT_EQ(sheet.message(), "Stopped before anything was found.");
    EXPECT_EQ(sheet.session->outputText(), QString());
}

TEST(KnowledgeWebsiteSession, StopBeforeTheEngineStarted) {
    Sheet sheet;
    sheet.session->startIndex();
    sheet.session->stop();
    EXPECT_TRUE(sheet.session->phase().is(Case::stopping));
    sheet.session->stop();  // only once
    const auto engine = sheet.runs->start(0);
    EXPECT_EQ(engine->terminations, 0);
    settle();
    EXPECT_EQ(engine->terminations, 1);
    sheet.runs->finish(0, failure("terminated"));
    settle();
    EXPECT_EQ(sheet.message(), "Stopped. Nothing was added.");

    // Stop after the start ends the engine at once.
    sheet.session->startIndex();
    const auto second = sheet.runs->start(1);
    settle();
    sheet.session->stop();
    EXPECT_EQ(second->terminations, 1);
}

TEST(KnowledgeWebsiteSession, AStaleRunIsDroppedAndItsEngineEnded) {
    struct Row {
        const char* why;
        // Leaves the first run stale; the sheet may be gone afterwards.
        std::function<void(std::unique_ptr<Sheet>&)> leave;
        bool startedFirst;  // the engine reported its start before the run went stale
    };
    const Row rows[] = {
        {"invalidated", [](auto& s) { s->session->invalidate(); }, false},
        {"invalidated after its start", [](auto& s) { s->session->invalidate(); }, true},
        {"replaced",
         [](auto& s) {
             s->session->invalidate();
             s->session->preview();
         },
         false},
        {"destroyed", [](auto& s) { s->session.reset(); }, false},
        {"destroyed after its start", [](auto& s) { s->session.reset(); }, true},
    };
    for (const Row& row : rows) {
        auto sheet = std::make_unique<Sheet>();
        sheet->session->preview();
        const auto runs = sheet->runs;
        std::shared_ptr<testing::FakeRunningEngine> engine;
        if (row.startedFirst) engine = runs->start(0);
        row.leave(sheet);
        if (!row.startedFirst) engine = runs->start(0);
        settle();
        EXPECT_EQ(engine->terminations, 1) << row.why;
        EXPECT_FALSE(engine->isRunning()) << row.why;
        if (!sheet->session) continue;
        const QString message = sheet->message();
        runs->emitLine(0, progressLine(1, 2));
        runs->emitLine(0, previewLine);
        runs->finish(0, previewLine);
        settle();
        EXPECT_EQ(sheet->message(), message) << row.why;
        EXPECT_FALSE(sheet->session->lastPreview()) << row.why;
    }
}

TEST(KnowledgeWebsiteSession, SavingAndInvalidatingDuringASave) {
    Sheet saved(Kind::refresh("site"));
    saved.session->saveSettings();
    EXPECT_TRUE(saved.session->phase().is(Case::saving));
    saved.session->preview();
    saved.session->stop();
    EXPECT_EQ(saved.runCount(), 1u);
    saved.runs->finish(0, QStringLiteral("{}"));
    settle();
    EXPECT_EQ(saved.message(),
              "Saved. Nothing was fetched and no page changed. Press Refresh to read the pages "
              "again under these settings.");
    EXPECT_EQ(saved.finished, QList<bool>{true});
    EXPECT_TRUE(saved.outcomes.isEmpty());

    Sheet refused(Kind::refresh("site"));
    refused.session->saveSettings();
    refused.runs->finish(0, failure("No such source."));
    settle();
    EXPECT_EQ(refused.message(), "No such source.");
    EXPECT_TRUE(refused.session->messageIsError());
    EXPECT_TRUE(refused.finished.isEmpty());

    Sheet dropped(Kind::refresh("site"));
    dropped.session->saveSettings();
    dropped.session->invalidate();
    EXPECT_TRUE(dropped.session->phase().is(Case::editing));
    dropped.runs->finish(0, QStringLiteral("{}"));
    settle();
    EXPECT_EQ(dropped.message(), "Saving\u2026");
    EXPECT_TRUE(dropped.finished.isEmpty());

    Sheet adding;
    adding.session->saveSettings();  // only an update saves settings
    EXPECT_EQ(adding.runCount(), 0u);
}

TEST(KnowledgeWebsiteSession, TheReportKeepsThePreviewAndMarksItStale) {
    Sheet sheet;
    sheet.session->preview();
    sheet.runs->finish(0, previewLine);
    settle();
    ASSERT_TRUE(sheet.session->lastPreview());
    const QString report = KnowledgeWebsiteText::previewLines(*sheet.session->lastPreview()).join('\n');
    EXPECT_EQ(sheet.session->outputText(), report);

    const QString stale = QStringLiteral(
        "This preview was made with other values than the ones typed now. Preview again to see the effect of "
        "the change.");
    KnowledgeWebsiteForm form = sheet.session->form();
    form.maxPages = QStringLiteral("5");
    sheet.session->replaceForm(form);
    EXPECT_EQ(sheet.session->outputText(), stale + '\n' + report);
    form.maxPages.clear();
    sheet.session->replaceForm(form);
    EXPECT_EQ(sheet.session->outputText(), report);
    // A name is not part of a preview.
    form.name = QStringLiteral("other");
    sheet.session->replaceForm(form);
    EXPECT_EQ(sheet.session->outputText(), report);

    // An index run keeps the preview above its result; a new preview drops both at once.
    sheet.session->startIndex();
    EXPECT_EQ(sheet.session->outputText(), report);
    sheet.runs->finish(1, resultLine);
    settle();
    ASSERT_TRUE(sheet.session->result());
    EXPECT_EQ(
        sheet.session->outputText(),
        report + '\n' +
            KnowledgeWebsiteText::resultLines(*sheet.session->result(), QStringLiteral("other")).join('\n'));
    sheet.session->preview();
    EXPECT_EQ(sheet.session->outputText(), QString());

    // An invalidated session keeps its message and reports.
    sheet.runs->finish(2, previewLine);
    settle();
    sheet.session->invalidate();
    EXPECT_EQ(sheet.session->outputText(), report);
    EXPECT_EQ(sheet.message(), "Preview ready. Nothing was indexed.");
}

TEST(KnowledgeWebsiteSession, AnUnchangedFormChangesNothing) {
    Sheet sheet;
    const int changes = sheet.changes;
    sheet.session->replaceForm(sheet.session->form());
    EXPECT_EQ(sheet.changes, changes);
    KnowledgeWebsiteForm form = sheet.session->form();
    form.scope = KnowledgeWebsiteForm::Scope::page;
    sheet.session->replaceForm(form);
    EXPECT_EQ(sheet.changes, changes + 1);
    EXPECT_EQ(sheet.session->form(), form);
}

}  // namespace
}  // namespace knowledge_website_session_test
}  // namespace quenmar
