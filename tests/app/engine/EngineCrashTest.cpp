// An engine that crashed, through real engine processes: the person reads one sentence, the report the
// engine left goes to the diagnostic log; an engine that failed and said why keeps its own words, and a
// stopped one is no crash. Of a report, the log keeps only what cannot carry a value of the request or the
// answer: hostile reports and real ones.

#include "EngineTestSupport.h"
#include "app/config/DiagnosticLog.h"
#include "app/engine/EngineCrash.h"
#include "platform/Clock.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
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
const QString kStopped = "The Quenmar engine was stopped from outside Quenmar before it finished.";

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
     "exit status 1: Traceback (most recent call last): File \"/opt/engine/cli.py\", line 12 KeyError"},
    {"a JavaScript error nobody caught",
     "/opt/engine/cli.js:40\n    throw new Error('the selected secret');\n    ^\n\nError: the selected "
     "secret\n"
     "    at main (/opt/engine/cli.js:40:11)\n    at node:internal/main/run_main_module:23:47\n",
     1, 0, kCrashed,
     "exit status 1: /opt/engine/cli.js:40 Error at /opt/engine/cli.js:40:11 at "
     "node:internal/main/run_main_module:23:47"},
    {"a message that runs on past its type",
     "Traceback (most recent call last):\n  File \"/opt/engine/cli.py\", line 3, in <module>\n"
     "ValueError: no model named\nhunter2\n",
     1, 0, kCrashed,
     "exit status 1: Traceback (most recent call last): File \"/opt/engine/cli.py\", line 3 ValueError"},
    // A fault leaves the engine's own words, which the log keeps no more than a report's messages.
    {"a segmentation fault", "Quenmar: reading the selected secret\n", 0, SIGSEGV, kCrashed,
     "ended by signal 11"},
    {"a fault the interpreter reports",
     "Quenmar: reading the selected secret\nFatal Python error: Segmentation fault\n\n"
     "Current thread 0x00007f3a (most recent call first):\n  File \"/opt/engine/cli.py\", line 12 in main\n",
     0, SIGSEGV, kCrashed, "ended by signal 11: Fatal Python error: File \"/opt/engine/cli.py\", line 12"},
    {"an abort without a word", "", 0, SIGABRT, kCrashed, "ended by signal 6"},
    // A stop we did not ask for is no fault either, yet what the engine wrote on its way out is no failure
    // of its own: Ctrl+C in the terminal that started us reaches the engine's group, closing that terminal
    // hangs it up, the system ends it.
    {"a stop from outside", "Quenmar: stopping\n", 0, SIGTERM, kStopped, "ended by signal 15"},
    {"a stop from outside with a report",
     "Traceback (most recent call last):\n  File \"/opt/engine/cli.py\", line 3, in <module>\n"
     "KeyboardInterrupt\n",
     0, SIGTERM, kStopped,
     "ended by signal 15: Traceback (most recent call last): File \"/opt/engine/cli.py\", line 3 "
     "KeyboardInterrupt"},
    {"Ctrl+C with a chained report",
     "Traceback (most recent call last):\n  File \"/opt/engine/net.py\", line 40, in read\n"
     "    data = sock.recv(4096)\nKeyboardInterrupt\n\n"
     "During handling of the above exception, another exception occurred:\n\n"
     "Traceback (most recent call last):\n  File \"/opt/engine/cli.py\", line 12, in <module>\n"
     "RuntimeError: while asking about the selected secret\n",
     0, SIGINT, kStopped,
     "ended by signal 2: Traceback (most recent call last): File \"/opt/engine/net.py\", line 40 "
     "KeyboardInterrupt During handling of the above exception, another exception occurred: Traceback (most "
     "recent call last): File \"/opt/engine/cli.py\", line 12 RuntimeError"},
    {"a hang-up", "Quenmar: reading the selected secret\n", 0, SIGHUP, kStopped, "ended by signal 1"},
    // Node's frames of an async function alone still make a report.
    {"a JavaScript error in async frames only",
     "Error: the selected secret\n    at async /opt/engine/cli.mjs:4:2\n    at async "
     "file:///opt/engine/run.mjs:9:5\n",
     1, 0, kCrashed, "exit status 1: Error at /opt/engine/cli.mjs:4:2 at file:///opt/engine/run.mjs:9:5"},
    // Only the last bytes of standard error are kept: frames without the report's first line are one.
    {"a report whose start was cut off",
     "e/lib.py\", line 8, in load\n  File \"/opt/engine/cli.py\", line 12, in main\n"
     "OSError: cannot read the selected secret\n",
     1, 0, kCrashed, "exit status 1: File \"/opt/engine/cli.py\", line 12 OSError"},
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
        EXPECT_FALSE(lines.first().contains("sk-live")) << lines.first().toStdString();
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

// The last shapes of an uncaught error, as Python 3.11 and Node 20 print them (fixtures/: each script
// and what it wrote on its standard error, its Python folder written as a system's): an exception group and
// an asyncio.TaskGroup's, every line behind the group's margin, Node's report of a thrown value that is no
// Error, with no frame, and Python's report of a main script that does not parse, with no traceback and the
// script's line quoted. Each holds a key the engine read; the person reads one sentence and the log the
// report's outline, and the key reaches neither. Errors the engine words itself keep their words, though
// their lines begin with a group's margin or end as Node's report does.
TEST_F(EngineCrashTest, ExceptionGroupsAndThrownValuesAreCrashesAndOrdinaryLinesAreNot) {
    const auto fixture = [](const char* name) {
        QFile file(QStringLiteral(QUENMAR_ENGINE_FIXTURE_DIR "/%1.stderr").arg(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    };
    // Where the fixtures' scripts lay, and a system's Python.
    const QString engine = "/tmp/quenmar-engine/";
    const QString asyncio = "/usr/lib/python3.11/asyncio/";
    const auto frame = [](const QString& file, int line) {
        return QStringLiteral("File \"%1\", line %2").arg(file).arg(line);
    };
    const auto logged = [](const QStringList& outline) { return "exit status 1: " + outline.join(' '); };
    const QString groupHead = "Exception Group Traceback (most recent call last):";
    const QString head = "Traceback (most recent call last):";
    const Case cases[] = {
        {"an exception group with a group inside", fixture("exception-group.py"), 1, 0, kCrashed,
         logged({groupHead, frame(engine + "exception-group.py", 7), frame(engine + "exception-group.py", 4),
                 "ExceptionGroup", "ValueError", "ExceptionGroup", "TimeoutError"})},
        {"a TaskGroup's failed tasks", fixture("task-group.py"), 1, 0, kCrashed,
         logged({groupHead, frame(engine + "task-group.py", 22), frame(asyncio + "runners.py", 190),
                 frame(asyncio + "runners.py", 118), frame(asyncio + "base_events.py", 653),
                 frame(engine + "task-group.py", 17), frame(asyncio + "taskgroups.py", 145), "ExceptionGroup",
                 head, frame(engine + "task-group.py", 7), "ConnectionError", head,
                 frame(engine + "task-group.py", 12), "ValueError"})},
        {"a thrown object", fixture("throw-object.js"), 1, 0, kCrashed,
         "exit status 1: /tmp/quenmar-engine/throw-object.js:3 Node.js v20.20.2"},
        {"a thrown string", fixture("throw-string.js"), 1, 0, kCrashed,
         "exit status 1: /tmp/quenmar-engine/throw-string.js:3 Node.js v20.20.2"},
        {"an object thrown by a module", fixture("throw-object-module.mjs"), 1, 0, kCrashed,
         "exit status 1: node:internal/modules/run_main:123 Node.js v20.20.2"},
        {"a main script that does not parse", fixture("syntax-error.py"), 1, 0, kCrashed,
         logged({frame(engine + "syntax-error.py", 4), "SyntaxError"})},
        {"a main script indented where no block begins", fixture("indentation-error.py"), 1, 0, kCrashed,
         logged({frame(engine + "indentation-error.py", 6), "IndentationError"})},
        {"a syntax error named by the engine",
         "Quenmar: the model's reply sk-live-4f9a2c7e1b\n  File \"reply.json\", line 3\nSyntaxError in its "
         "JSON\n",
         1, 0,
         "Quenmar: the model's reply sk-live-4f9a2c7e1b\n  File \"reply.json\", line 3\nSyntaxError in its "
         "JSON",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(c);
        Collected<Result<AssistResult, RewriteRunnerError>> results;
        fake.runner->runAssist(AssistTask::explain, AssistRequest{"sel", "", ""}, std::nullopt,
                               AnswerDetail::normal, results.handler());
        ASSERT_TRUE(results.waitFor());
        ASSERT_FALSE(results.first().has_value());
        EXPECT_EQ(results.first().error().message(), c.shown);
        expectLogged(c);
    }
}

// What the log keeps of a report (the detail after "exit status 1: "), or an empty text when the report is
// no crash.
QString outlineOf(const QByteArray& standardError) {
    const std::optional<EngineCrash> crash = EngineCrash::of(1, false, standardError, false);
    if (!crash) return {};
    const QString prefix = QStringLiteral("exit status 1: ");
    EXPECT_TRUE(crash->detail().startsWith(prefix)) << crash->detail().left(200).toStdString();
    return crash->detail().mid(prefix.size());
}

// Whatever a report holds, the log keeps only what cannot carry free text: never a value that the engine
// quoted where a frame's file or function, a type or a location stands, never bytes that are no text or
// that turn text around, and never more than a bounded line, however long or deep the report.
TEST(EngineCrashOutline, NoValueOfAHostileReportReachesTheLog) {
    const QByteArray head = "Traceback (most recent call last):\n";
    const QByteArray frame = "  File \"/opt/engine/cli.py\", line 12, in main\n";
    const QString kept = "Traceback (most recent call last):\nFile \"/opt/engine/cli.py\", line 12\n";
    const auto named = [](qsizetype size) {
        return "  File \"/opt/engine/hunter2" + QByteArray(size, 'a') + ".py\", line 1\n";
    };
    QByteArray deep = head;
    for (int i = 0; i < 200000; ++i)
        deep += "  File \"/opt/engine/cli.py\", line " + QByteArray::number(i % 90 + 1) + ", in hunter2\n";
    struct Case {
        const char* name;
        QByteArray standardError;  // after the header and one real frame
        QString outline;           // after the header and that frame
    };
    const Case cases[] = {
        {"a file that is a sentence", "  File \"hunter2 is the password\", line 1\n", ""},
        {"a file that is a word", "  File \"hunter2\", line 1, in <module>\n", ""},
        {"a relative file", "  File \"hunter2.py\", line 1, in <module>\n", ""},
        {"a frozen module", "  File \"<frozen hunter2>\", line 1, in <module>\n", ""},
        {"a function that is the value", "  File \"/opt/engine/lib.py\", line 4, in hunter2\n",
         "File \"/opt/engine/lib.py\", line 4"},
        {"a function that is a sentence",
         "  File \"/opt/engine/lib.py\", line 4, in the password is hunter2\n",
         "File \"/opt/engine/lib.py\", line 4"},
        {"a file with a quote in it", "  File \"/opt/x.py\", line 1, in f\", line 2, in hunter2\n",
         "File \"/opt/x.py\", line 1"},
        {"a type made of the value", "sk_live_12345Error: x\n", ""},
        {"a type under the value's modules", "my.password.is.hunter2.ValueError: x\n", "ValueError"},
        {"a type of a capital and the value", "Hunter_sk_live_12345Error: x\n", ""},
        {"a type that runs on", "ValueError hunter2: x\n", ""},
        {"a type past any name's length", QByteArray(70, 'A') + "hunter2Error: x\n", ""},
        {"a type with a turned direction", "Value\xe2\x80\xaehunter2Error: x\n", ""},
        {"a type with a look-alike letter", "Value\xd0\x95rror: hunter2\n", ""},
        {"a type with a code that is the value", "TypeError [ERR_hunter2]: x\n", ""},
        {"a code of any capitals", "TypeError [ERR_AKIAIOSFODNN7EXAMPLE]: x\n", ""},
        {"a code of more words than any", "TypeError [ERR_HUNTER_IS_THE_PASSWORD_OF_THE_ADMIN_USER]: x\n",
         ""},
        {"the message of a real type", "KeyError: 'sk_live_12345'\nhunter2\n", "KeyError"},
        {"a path-like word", "/hunter2:12\n", ""},
        {"a node module that is the value", "node:hunter2:1\n", ""},
        {"an internal node module with digits", "    at node:internal/hunter2:1:1\n", ""},
        {"an internal node module of any words", "    at node:internal/the_password_is_hunter/x:1:1\n", ""},
        {"an internal node module of many names", "    at node:internal/my/password/is/hunter/two:1:1\n", ""},
        {"an internal node module of a long word", "    at node:internal/abcdefghijklmnopqhunter:1:1\n", ""},
        {"a location with words", "/opt/engine/hunter2 is here.js:3\n", ""},
        {"a location with words after it", "/opt/engine/cli.js:3 hunter2\n", ""},
        {"an at frame whose name is a sentence", "    at the password is hunter2 (/opt/engine/cli.js:1:1)\n",
         "at /opt/engine/cli.js:1:1"},
        {"an at frame whose name is the value", "    at new hunter2 (/opt/engine/cli.js:1:1)\n",
         "at /opt/engine/cli.js:1:1"},
        {"an at frame whose file is no script", "    at f (file:hunter2:1:1)\n", ""},
        {"an at frame whose file is a word", "    at /hunter2:1:1\n", ""},
        {"an at frame with a query", "    at f (file:///opt/cli.mjs?hunter2:1:1)\n", ""},
        {"an at frame on a server", "    at f (https://hunter2.example/cli.js:1:1)\n", ""},
        {"an at frame relative", "    at hunter2.js:1:1\n", ""},
        {"an at frame with an escaped name", "    at f (file:///opt/hunter2%20x.mjs:1:1)\n", ""},
        {"two places on one line", "    at hunter2 (/opt/a.js:1:1) (/opt/engine/cli.js:2:2)\n",
         "at /opt/engine/cli.js:2:2"},
        {"bytes that are no text", "  File \"/opt/engine/\xffhunter2.py\", line 1\n\xff\xfeValueError: x\n",
         ""},
        {"a turned direction in a file", "  File \"/opt/\xe2\x80\xaehunter2.py\", line 1\n", ""},
        {"a line number past any file's", "  File \"/opt/engine/cli.py\", line 123456789012, in hunter2\n",
         ""},
        {"the header with words after it", "Traceback (most recent call last): hunter2\n", ""},
        {"a fault report's reason", "Fatal Python error: hunter2\n", "Fatal Python error:"},
        {"a version with words", "Node.js v20.1.0 hunter2\n", ""},
        {"a source line", "    print('hunter2')\n    ^^^^^^^^^^^^^^^^\n", ""},
        {"carriage returns", "KeyError: hunter2\r\n  File \"/opt/engine/lib.py\", line 2\r\n",
         "KeyError\nFile \"/opt/engine/lib.py\", line 2"},
        {"a long file name", named(60 * 1024), ""},
        {"a group's margin before a sentence", "  | hunter2 is the password\n", ""},
        {"a group's frame whose function is the value",
         "    |   File \"/opt/engine/lib.py\", line 4, in hunter2\n", "File \"/opt/engine/lib.py\", line 4"},
        {"a group's separator with words", "  +-+---------------- hunter2 ----------------\n", ""},
        {"a group's type made of the value", "  | sk_live_12345Error: x\n", ""},
        {"a group's header with words after it", "  + Exception Group Traceback hunter2\n", ""},
    };
    const auto expectClean = [](const QString& outline) {
        for (const char* secret : {"hunter", "sk_live_12345", "AKIAIOSFODNN7EXAMPLE"})
            EXPECT_FALSE(outline.contains(QLatin1String(secret), Qt::CaseInsensitive))
                << outline.left(300).toStdString();
        // Plain ASCII only: nothing that is no text, turns text around or looks like a letter it is not.
        EXPECT_TRUE(std::all_of(outline.cbegin(), outline.cend(),
                                [](QChar c) { return c == u'\n' || (c >= u' ' && c <= u'~'); }));
        EXPECT_LE(outline.size(), 4096);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString outline = outlineOf(head + frame + c.standardError);
        EXPECT_EQ(outline, c.outline.isEmpty() ? kept.chopped(1) : kept + c.outline)
            << outline.left(300).toStdString();
        expectClean(outline);
    }
    // However long or deep the report, a few of the first and last frames of its end.
    EXPECT_EQ(outlineOf(named(1 << 20) + frame), "File \"/opt/engine/cli.py\", line 12");
    const QString outline = outlineOf(deep);
    expectClean(outline);
    const QStringList lines = outline.split('\n');
    ASSERT_EQ(lines.size(), 17);
    EXPECT_TRUE(lines.at(8).contains(QRegularExpression("^\\(\\d+ more left out\\)$")))
        << lines.at(8).toStdString();
    EXPECT_EQ(lines.last(), "File \"/opt/engine/cli.py\", line 20");
}

// What the interpreters really print keeps its frames and types: Python's traceback with a chained cause
// and its fault handler's report, Node's for a script, a module and one of its own modules, and a report
// from the Python of this computer.
TEST(EngineCrashOutline, RealReportsKeepTheirFramesAndTypes) {
    struct Case {
        const char* name;
        QByteArray standardError;
        QString outline;
    };
    const Case cases[] = {
        {"Python, a chained cause",
         "Traceback (most recent call last):\n"
         "  File \"/opt/engine/tb.py\", line 7, in main\n"
         "    {}[\"sk_live_12345\"]\n"
         "    ~~^^^^^^^^^^^^^^^^^\n"
         "KeyError: 'sk_live_12345'\n"
         "\n"
         "The above exception was the direct cause of the following exception:\n"
         "\n"
         "Traceback (most recent call last):\n"
         "  File \"/opt/engine/tb.py\", line 11, in <module>\n"
         "    if sys.argv[1] == \"chain\": main()\n"
         "                               ^^^^^^\n"
         "  File \"/opt/engine/tb.py\", line 9, in main\n"
         "    raise RuntimeError(\"wrapped hunter2\") from e\n"
         "RuntimeError: wrapped hunter2\n",
         "Traceback (most recent call last):\nFile \"/opt/engine/tb.py\", line 7\nKeyError\n"
         "The above exception was the direct cause of the following exception:\n"
         "Traceback (most recent call last):\nFile \"/opt/engine/tb.py\", line 11\n"
         "File \"/opt/engine/tb.py\", line 9\nRuntimeError"},
        {"Python's fault handler",
         "Fatal Python error: Segmentation fault\n\n"
         "Current thread 0x00007f1b13e6db80 (most recent call first):\n"
         "  File \"/opt/engine/lib/python3.11/ctypes/__init__.py\", line 519 in string_at\n"
         "  File \"<string>\", line 1 in <module>\n",
         "Fatal Python error:\n"
         "File \"/opt/engine/lib/python3.11/ctypes/__init__.py\", line 519"},
        {"Node, a script",
         "/opt/engine/tb.js:1\n"
         "function inner(x) { throw new TypeError('hunter2 ' + x); }\n"
         "                    ^\n\n"
         "TypeError: hunter2 sk_live_12345\n"
         "    at inner (/opt/engine/tb.js:1:27)\n"
         "    at /opt/engine/tb.js:2:15\n"
         "    at Array.map (<anonymous>)\n"
         "    at Object.<anonymous> (/opt/engine/tb.js:2:5)\n"
         "    at Module._compile (node:internal/modules/cjs/loader:1521:14)\n"
         "    at Module._extensions..js (node:internal/modules/cjs/loader:1623:10)\n"
         "    at Module.load (node:internal/modules/cjs/loader:1266:32)\n"
         "    at Module._load (node:internal/modules/cjs/loader:1091:12)\n"
         "    at Function.executeUserEntryPoint [as runMain] (node:internal/modules/run_main:164:12)\n"
         "    at node:internal/main/run_main_module:28:49\n\n"
         "Node.js v20.20.2\n",
         "/opt/engine/tb.js:1\nTypeError\nat /opt/engine/tb.js:1:27\nat /opt/engine/tb.js:2:15\n"
         "at /opt/engine/tb.js:2:5\nat node:internal/modules/cjs/loader:1521:14\n"
         "at node:internal/modules/cjs/loader:1623:10\nat node:internal/modules/cjs/loader:1266:32\n"
         "at node:internal/modules/cjs/loader:1091:12\nat node:internal/modules/run_main:164:12\n"
         "at node:internal/main/run_main_module:28:49\nNode.js v20.20.2"},
        {"Node, a module",
         "file:///opt/engine/tb.mjs:1\n"
         "async function go() { await null; throw new Error('hunter2'); }\n"
         "                                        ^\n\n"
         "Error: hunter2\n"
         "    at go (file:///opt/engine/tb.mjs:1:41)\n"
         "    at async file:///opt/engine/tb.mjs:2:1\n\n"
         "Node.js v20.20.2\n",
         "file:///opt/engine/tb.mjs:1\nError\nat file:///opt/engine/tb.mjs:1:41\n"
         "at file:///opt/engine/tb.mjs:2:1\nNode.js v20.20.2"},
        {"Node, one of its own modules",
         "node:fs:573\n  return binding.open(\n                 ^\n\n"
         "Error: ENOENT: no such file or directory, open '/nonexistent/hunter2'\n"
         "    at Object.openSync (node:fs:573:18)\n"
         "    at Object.readFileSync (node:fs:452:35)\n"
         "    at [eval]:1:15\n"
         "    at node:internal/process/execution:118:14 {\n"
         "  errno: -2,\n  code: 'ENOENT',\n  syscall: 'open',\n  path: '/nonexistent/hunter2'\n}\n\n"
         "Node.js v20.20.2\n",
         "node:fs:573\nError\nat node:fs:573:18\nat node:fs:452:35\nNode.js v20.20.2"},
        {"Node, a code",
         "TypeError [ERR_INVALID_ARG_TYPE]: The \"path\" argument must be of type string. "
         "Received hunter2\n    at Object.open (node:fs:573:18)\n",
         "TypeError [ERR_INVALID_ARG_TYPE]\nat node:fs:573:18"},
        {"Node, a code with digits and its internal modules",
         "Error [ERR_HTTP2_STREAM_CANCEL]: The pending stream has been canceled (caused by: hunter2)\n"
         "    at ClientHttp2Session.onSessionClose (node:internal/http2/core:1024:20)\n"
         "    at Object.<anonymous> (node:internal/deps/cjs-module-lexer/lexer:1:1)\n"
         "    at process.processTicksAndRejections (node:internal/process/task_queues:82:21)\n"
         "    at async Promise.all (index 0)\n"
         "    at async /opt/engine/cli.mjs:4:2\n",
         "Error [ERR_HTTP2_STREAM_CANCEL]\nat node:internal/http2/core:1024:20\n"
         "at node:internal/deps/cjs-module-lexer/lexer:1:1\nat node:internal/process/task_queues:82:21\n"
         "at /opt/engine/cli.mjs:4:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outlineOf(c.standardError), c.outline);
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath("engine.py");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("def read(value):\n    raise ValueError('no model named ' + value)\n\nread('hunter2')\n");
    file.close();
    QProcess python;
    python.start("python3", {script});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QString outline = outlineOf(python.readAllStandardError());
    EXPECT_EQ(outline, QString("Traceback (most recent call last):\nFile \"%1\", line 4\n"
                               "File \"%1\", line 2\nValueError")
                           .arg(script));

    // Ctrl+C: Python reports the interrupt, then ends by the signal itself. The person reads that the
    // engine was stopped; the log keeps the report's outline.
    const QString interrupted = dir.filePath("interrupted.py");
    QFile interruptedFile(interrupted);
    ASSERT_TRUE(interruptedFile.open(QIODevice::WriteOnly));
    interruptedFile.write(
        "import os, signal, time\n\ndef read(value):\n    os.kill(os.getpid(), signal.SIGINT)\n"
        "    time.sleep(30)\n\nread('hunter2')\n");
    interruptedFile.close();
    python.start("python3", {interrupted});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitStatus(), QProcess::CrashExit);
    const std::optional<EngineCrash> stop =
        EngineCrash::of(SIGINT, true, python.readAllStandardError(), false);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->message(), kStopped);
    EXPECT_TRUE(stop->detail().contains(
        QRegularExpression("^ended by signal 2: Traceback \\(most recent call last\\):\n"
                           "File \"" +
                           QRegularExpression::escape(interrupted) +
                           "\", line 7\n"
                           "File \"" +
                           QRegularExpression::escape(interrupted) +
                           "\", line [45]\n"
                           "KeyboardInterrupt$")))
        << stop->detail().toStdString();
    // Nobody else stopped it when we asked for the stop: its caller tells what became of the request.
    EXPECT_FALSE(
        EngineCrash::of(SIGTERM, true, "Traceback (most recent call last):\nKeyboardInterrupt\n", true));
}

}  // namespace
}  // namespace engine_crash_test
}  // namespace quenmar::test
