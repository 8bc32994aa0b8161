// An engine that crashed, through real engine processes: the person reads one sentence, the report the
// engine left goes to the diagnostic log; an engine that failed and said why keeps its own words, and a
// stopped one is no crash.

#include "EngineTestSupport.h"
#include "app/config/DiagnosticLog.h"
#include "platform/Clock.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <utility>

namespace quenmar::test {
namespace engine_crash_test {
namespace {

const QString kCrashed =
    "The Quenmar engine stopped unexpectedly. What it reported is in the diagnostic log when diagnostics are "
    "on.";

struct Case {
    const char* name;
    QByteArray standardError;
    int exitStatus;  // ignored when `signal` is set
    int signal;
    QString shown;   // what the person reads
    QString logged;  // the log line's message; empty: nothing logged
};

const Case kCases[] = {
    {"a failure in the engine's words", "Quenmar: the server refused the connection\n", 1, 0,
     "Quenmar: the server refused the connection", ""},
    {"a failure on several lines that names a file and a time",
     "Quenmar: cannot read /etc/ssl/ca.pem\n  at line 3:4\n  at 10:30:00\n", 2, 0,
     "Quenmar: cannot read /etc/ssl/ca.pem\n  at line 3:4\n  at 10:30:00", ""},
    {"a Python traceback",
     "Traceback (most recent call last):\n  File \"/opt/engine/cli.py\", line 12, in <module>\n    main()\n"
     "KeyError: 'the selected secret'\n",
     1, 0, kCrashed,
     "exit status 1: Traceback (most recent call last): File \"/opt/engine/cli.py\", line 12, in <module> "
     "KeyError"},
    {"a JavaScript error nobody caught",
     "/opt/engine/cli.js:40\n    throw new Error('the selected secret');\n    ^\n\nError: the selected "
     "secret\n"
     "    at main (/opt/engine/cli.js:40:11)\n    at node:internal/main/run_main_module:23:47\n",
     1, 0, kCrashed,
     "exit status 1: /opt/engine/cli.js:40 Error at main (/opt/engine/cli.js:40:11) at "
     "node:internal/main/run_main_module:23:47"},
    {"a message that runs on past its type",
     "Traceback (most recent call last):\n  File \"/opt/engine/cli.py\", line 3, in <module>\n"
     "ValueError: no model named\nhunter2\n",
     1, 0, kCrashed,
     "exit status 1: Traceback (most recent call last): File \"/opt/engine/cli.py\", line 3, in <module> "
     "ValueError"},
    // A fault leaves the engine's own words, which the log keeps no more than a report's messages.
    {"a segmentation fault", "Quenmar: reading the selected secret\n", 0, SIGSEGV, kCrashed,
     "ended by signal 11"},
    {"a fault the interpreter reports",
     "Quenmar: reading the selected secret\nFatal Python error: Segmentation fault\n\n"
     "Current thread 0x00007f3a (most recent call first):\n  File \"/opt/engine/cli.py\", line 12 in main\n",
     0, SIGSEGV, kCrashed,
     "ended by signal 11: Fatal Python error: File \"/opt/engine/cli.py\", line 12 in main"},
    {"an abort without a word", "", 0, SIGABRT, kCrashed, "ended by signal 6"},
    {"a stop is no crash", "Quenmar: stopping\n", 0, SIGTERM, "Quenmar: stopping", ""},
};

class EngineCrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        DiagnosticLog::setContext({logs.path(),
                                   [](const QString& name) -> std::optional<QString> {
                                       if (name == DiagnosticLog::variable) return QString("1");
                                       return std::nullopt;
                                   },
                                   &platform::systemClock()});
    }
    void TearDown() override {
        DiagnosticLog::setContext(
            {logs.filePath("gone"), [](const QString&) { return std::nullopt; }, &platform::systemClock()});
    }

    void script(const Case& c) {
        FakeEngineScript steps;
        steps.whenAny().readInput().err(c.standardError);
        if (c.signal) {
            steps.dieBySignal(c.signal);
        } else {
            steps.exit(c.exitStatus);
        }
        fake.engine.setScript(steps);
    }

    // The log's lines written since the last call.
    QStringList newLogLines() {
        QFile log(logs.filePath(DiagnosticLog::logName));
        if (!log.open(QIODevice::ReadOnly)) return {};
        const QString all = QString::fromUtf8(log.readAll());
        const QString fresh = all.mid(logRead);
        logRead = all.size();
        return fresh.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void expectLogged(const Case& c) {
        const QStringList lines = newLogLines();
        if (c.logged.isEmpty()) {
            EXPECT_EQ(lines, QStringList());
            return;
        }
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        const QString prefix = QStringLiteral(" engine.failed type=EngineCrash message=");
        const qsizetype at = lines.first().indexOf(prefix);
        ASSERT_GE(at, 0) << lines.first().toStdString();
        EXPECT_EQ(lines.first().mid(at + prefix.size()), c.logged);
        // A report's messages and source lines may quote the request or the answer: never logged.
        EXPECT_FALSE(lines.first().contains("the selected secret")) << lines.first().toStdString();
    }

    QTemporaryDir logs;
    qsizetype logRead = 0;
    FakeEngineRunner fake;
};

// Every road an engine's failure takes to the person: an extension run, a streamed one, a question.
TEST_F(EngineCrashTest, EachRoadTellsACrashInASentenceAndAFailureInTheEnginesWords) {
    // What the person reads after a run of the road, or why there is nothing to read.
    using Road = std::function<QString()>;
    const std::pair<const char*, Road> roads[] = {
        {"an extension run",
         [&] {
             Collected<Result<QString, ExtensionRunError>> results;
             fake.runner->runExtension({"pg", "test", "main", "--json"}, std::nullopt, {}, false,
                                       results.handler());
             if (!results.waitFor() || results.first().has_value()) return QString("(no failure)");
             return results.first().error().message();
         }},
        {"a streamed run",
         [&] {
             Collected<Result<QString, ExtensionRunError>> results;
             fake.runner->runExtensionStreaming({"knowledge", "rebuild", "docs"}, std::nullopt, {}, {}, {},
                                                results.handler());
             if (!results.waitFor() || results.first().has_value()) return QString("(no failure)");
             return results.first().error().message();
         }},
        {"a question",
         [&] {
             Collected<Result<AssistResult, RewriteRunnerError>> results;
             fake.runner->runAssist(AssistTask::explain, AssistRequest{"sel", "", ""}, std::nullopt,
                                    AnswerDetail::normal, results.handler());
             if (!results.waitFor() || results.first().has_value()) return QString("(no failure)");
             return results.first().error().message();
         }},
    };
    for (const auto& [road, run] : roads) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(road) + ", " + c.name);
            script(c);
            EXPECT_EQ(run(), c.shown);
            expectLogged(c);
        }
    }
}

}  // namespace
}  // namespace engine_crash_test
}  // namespace quenmar::test
