#include "app/engine/EngineCrash.h"

#include "app/config/DiagnosticLog.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <csignal>

namespace quenmar {
namespace {

// The signals whose default action dumps core: the program faulted, nobody asked it to stop.
bool isFault(int signal) {
    switch (signal) {
        case SIGQUIT:
        case SIGILL:
        case SIGTRAP:
        case SIGABRT:
        case SIGBUS:
        case SIGFPE:
        case SIGSEGV:
        case SIGSYS:
        case SIGXCPU:
        case SIGXFSZ:
            return true;
        default:
            return false;
    }
}

// How much of a report the log keeps: a few lines, each bounded, so the log line is bounded too.
constexpr qsizetype kLongestReport = 64 * 1024;  // bytes
constexpr qsizetype kMostLines = 16;
constexpr qsizetype kLongestPath = 200;
constexpr qsizetype kLongestType = 64;
constexpr qsizetype kLongestErrorCode = 60;

// One of Node's internal modules ("node:internal/modules/cjs/loader", "node:internal/main/run_main_module",
// "node:internal/deps/cjs-module-lexer/lexer"): a few slash-separated module names, each a few lower-case
// words joined by "_" or "-", with digits only in the names that carry them. Bounded in segments, words
// and letters, so that a sentence written with underscores is none.
bool isNodeInternalModule(QStringView path) {
    static const QString prefix = QStringLiteral("node:internal/");
    static const QRegularExpression word(QStringLiteral("^(?:[a-z]{1,16}|http2|v8|x509)$"));
    constexpr qsizetype kMostSegments = 4;
    constexpr qsizetype kMostWordsInASegment = 3;
    constexpr qsizetype kMostWords = 6;
    if (!path.startsWith(prefix)) return false;
    const QList<QStringView> segments = path.sliced(prefix.size()).split(QLatin1Char('/'));
    if (segments.size() > kMostSegments) return false;
    qsizetype words = 0;
    for (const QStringView segment : segments) {
        static const QRegularExpression joiner(QStringLiteral("[_-]"));
        const QList<QStringView> parts = segment.split(joiner);
        if (parts.size() > kMostWordsInASegment) return false;
        for (const QStringView part : parts) {
            if (!word.match(part).hasMatch()) return false;
        }
        words += parts.size();
    }
    return words <= kMostWords;
}

// A frame's file, when it looks like nothing but a source file: an absolute path (or file: address) of
// plain segments (ASCII letters, digits, "_.@+-") ending in a script's extension, or one of Node's own
// modules. A name, a sentence or a value quoted where a file would stand (`File "the password is
// hunter2"`, "/hunter2:12", "node:hunter2") is none. A value written exactly as the path of a script
// cannot be told from one; the log keeps it, as it keeps the frame.
bool isSourceFile(const QString& path) {
    static const QRegularExpression script(
        QStringLiteral(R"(^(?:file://)?/(?:[A-Za-z0-9_.@+-]{1,64}/){0,24}[A-Za-z0-9_.@+-]{1,64})"
                       R"(\.(?:py|pyw|js|mjs|cjs|ts|mts|cts|jsx|tsx)$)"));
    static const QRegularExpression nodeModule(QStringLiteral(
        R"(^node:(?:assert|async_hooks|buffer|child_process|cluster|console|crypto|dgram|diagnostics_channel|)"
        R"(dns|domain|events|fs|http|http2|https|inspector|module|net|os|path|perf_hooks|process|punycode|)"
        R"(querystring|readline|repl|stream|string_decoder|test|timers|tls|trace_events|tty|url|util|v8|vm|)"
        R"(wasi|worker_threads|zlib)(?:/promises|/web)?$)"));
    return path.size() <= kLongestPath &&
           (script.match(path).hasMatch() || nodeModule.match(path).hasMatch() || isNodeInternalModule(path));
}

// An exception's type, without the modules it lives in (words of anyone's choosing): a name in the
// interpreters' own style, a capital and letters and digits ending in one of the endings they give their
// types. "sk_live_12345Error" is none.
bool isTypeName(const QString& name) {
    static const std::array endings{QStringLiteral("Error"),         QStringLiteral("Exception"),
                                    QStringLiteral("Warning"),       QStringLiteral("Interrupt"),
                                    QStringLiteral("Exit"),          QStringLiteral("Iteration"),
                                    QStringLiteral("ExceptionGroup")};
    if (name.size() > kLongestType) return false;
    for (const QString& ending : endings) {
        if (name.endsWith(ending)) return true;
    }
    return false;
}

// Python prints an exception group's report with a margin before every line ("  + " on its first, "  | "
// on the others, two spaces more for each group inside a group); below the margin the lines are those of
// any report.
QStringView withoutGroupMargin(QStringView line) {
    static const QRegularExpression margin(QStringLiteral("^(?:  )+[+|] "));
    const QRegularExpressionMatch m = margin.match(line);
    return m.hasMatch() ? line.sliced(m.capturedLength()) : line;
}

// What the log keeps of one line of a report, rebuilt from the parts that cannot carry free text (fixed
// words of the interpreters, a source file's path, numbers, a type name); nothing when the line has none.
std::optional<QString> outline(QStringView withMargin) {
    static const std::array fixedLines{
        QStringLiteral("Traceback (most recent call last):"),
        QStringLiteral("Exception Group Traceback (most recent call last):"),
        QStringLiteral("The above exception was the direct cause of the following exception:"),
        QStringLiteral("During handling of the above exception, another exception occurred:")};
    // Python's frames (the fault handler's without the comma). A frame keeps its file and line, never its
    // function: a name the code chose, which may be anything.
    static const QRegularExpression pythonFrame(
        QStringLiteral(R"re(^\s*File "([^"]*)", line (\d{1,7})(?:,? in .*)?$)re"));
    // JavaScript's "at" frames (file, line and column; the function left out as above) and the location
    // line above a thrown source line.
    static const QRegularExpression javaScriptFrame(
        QStringLiteral(R"(^at (?:async )?(?:.* \()?([^\s()]+):(\d{1,7}):(\d{1,7})\)?$)"));
    static const QRegularExpression location(QStringLiteral(R"(^([^\s()]+):(\d{1,7})$)"));
    // A Node error's code: ERR_ and upper-case words joined by "_" (ERR_INVALID_ARG_TYPE,
    // ERR_SSL_WRONG_VERSION_NUMBER), digits only in the words that carry them (ERR_HTTP2_STREAM_ERROR).
    static const QRegularExpression type(QStringLiteral(
        R"(^(?:[A-Za-z_][A-Za-z0-9_]*\.)*([A-Z][A-Za-z0-9]*))"
        R"((?: \[(ERR(?:_(?:[A-Z]{1,16}|HTTP2|V8BREAKITERATOR|ASN1|X509|X509V3|PKCS7|PKCS8|PKCS12|TLSV1|SSLV3|)"
        R"(BASE64|UTF8|SM2)){1,7})\])?(?::|$))"));
    static const QRegularExpression nodeVersion(QStringLiteral(R"(^Node\.js v\d{1,4}\.\d{1,4}\.\d{1,4}$)"));

    QString line = withoutGroupMargin(withMargin).toString();
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString trimmed = line.trimmed();
    for (const QString& fixed : fixedLines) {
        if (trimmed == fixed) return fixed;
    }
    if (line.startsWith(QStringLiteral("Fatal Python error:"))) return QStringLiteral("Fatal Python error:");
    if (nodeVersion.match(trimmed).hasMatch()) return trimmed;
    if (const auto m = pythonFrame.match(trimmed); m.hasMatch()) {
        if (!isSourceFile(m.captured(1))) return std::nullopt;
        return QStringLiteral("File \"%1\", line %2").arg(m.captured(1), m.captured(2));
    }
    if (const auto m = javaScriptFrame.match(trimmed); m.hasMatch()) {
        if (!isSourceFile(m.captured(1))) return std::nullopt;
        return QStringLiteral("at %1:%2:%3").arg(m.captured(1), m.captured(2), m.captured(3));
    }
    if (const auto m = location.match(trimmed); m.hasMatch()) {
        if (!isSourceFile(m.captured(1))) return std::nullopt;
        return QStringLiteral("%1:%2").arg(m.captured(1), m.captured(2));
    }
    if (const auto m = type.match(line); m.hasMatch() && isTypeName(m.captured(1))) {
        if (m.hasCaptured(2) && m.capturedLength(2) > kLongestErrorCode) return std::nullopt;
        if (m.hasCaptured(2)) return QStringLiteral("%1 [%2]").arg(m.captured(1), m.captured(2));
        return m.captured(1);
    }
    return std::nullopt;
}

// An engine's standard error may quote what it worked on: an exception's message, a source line, a
// function's name or a sentence of its own may hold a value of the request or the answer, which the log
// never keeps. What it keeps is where the error happened and what kind it was, as far as that can be told
// without free text; of a long report its first and last lines.
QString reportOutline(const QString& report) {
    QStringList kept;
    for (const QStringView line : QStringView(report).split(QLatin1Char('\n'))) {
        if (std::optional<QString> part = outline(line)) kept.append(std::move(*part));
    }
    if (kept.size() > kMostLines) {
        const qsizetype half = kMostLines / 2;
        const qsizetype left = kept.size() - kMostLines;
        kept = kept.mid(0, half) + QStringList{QStringLiteral("(%1 more left out)").arg(left)} +
               kept.mid(kept.size() - half);
    }
    return kept.join(QLatin1Char('\n'));
}

}  // namespace

bool EngineCrash::isCrashReport(const QString& standardError) {
    // Python's report of an uncaught exception or exception group (a group's lines behind its margin), or
    // of a fault it caught itself, or its frames where the report's start was cut off; a JavaScript stack
    // frame: indented "at", maybe a function, and a file (an absolute path, or a node: or file: address)
    // with its line and column; the line Node ends every report of an uncaught throw with, its version
    // alone after an empty line, which is all that is sure to be kept of a thrown value that is no Error
    // (it has no frame, and its start may be cut off); Python's report of a script that does not parse,
    // which has no traceback: the file and line, the source line (which may hold anything the script
    // holds) and the error's type under it. A sentence an engine writes itself has none of them.
    static const QRegularExpression report(
        QStringLiteral(R"(^(?:(?:  )+[+|] )?(?:Exception Group )?Traceback \(most recent call last\):|)"
                       R"(^Fatal Python error:|)"
                       R"(^[ \t]+File "[^"\n]*", line \d+[ \t]*\n(?:[^\n]*\n){0,4}?)"
                       R"((?:SyntaxError|IndentationError|TabError)(?::|$)|)"
                       R"(^(?:(?:  )+\| )?[ \t]+File "[^"\n]*", line \d+, in [^\n]*$|)"
                       R"(^[ \t]+at (?:async )?(?:[^\n()]+ \()?(?:/|node:|file:)[^\n()]*:\d+:\d+\)?[ \t]*$|)"
                       R"((?:\A\n?|\n\n)Node\.js v\d{1,4}\.\d{1,4}\.\d{1,4}\s*\z)"),
        QRegularExpression::MultilineOption);
    return report.match(standardError).hasMatch();
}

std::optional<EngineCrash> EngineCrash::of(int status, bool endedBySignal, QByteArrayView standardError,
                                           bool stopAsked) {
    if (status == 0 && !endedBySignal) return std::nullopt;
    // Our own stop is its caller's to tell, whatever the engine wrote on its way out.
    const bool stopped = endedBySignal && !isFault(status);
    if (stopped && stopAsked) return std::nullopt;
    // Read whatever its bytes: a crash report cut inside a character is still one. Only the end of a long
    // one is read, from its first whole line: that is where the type and the innermost frames are.
    QString text;
    if (standardError.size() <= kLongestReport) {
        text = QString::fromUtf8(standardError);
    } else {
        const QByteArrayView end = standardError.last(kLongestReport);
        const qsizetype lineStart = end.indexOf('\n');
        if (lineStart >= 0) text = QString::fromUtf8(end.sliced(lineStart + 1));
    }
    if (!endedBySignal && !isCrashReport(text)) return std::nullopt;
    const QString ending = endedBySignal ? QStringLiteral("ended by signal %1").arg(status)
                                         : QStringLiteral("exit status %1").arg(status);
    const QString report = reportOutline(text);
    return EngineCrash(report.isEmpty() ? ending : ending + QStringLiteral(": ") + report, stopped);
}

QString EngineCrash::crashedMessage() {
    return QStringLiteral(
        "The Quenmar engine stopped unexpectedly. What it reported is in the diagnostic log when diagnostics "
        "are on.");
}

QString EngineCrash::stoppedMessage() {
    return QStringLiteral("The Quenmar engine was stopped from outside Quenmar before it finished.");
}

void EngineCrash::log() const {
    DiagnosticLog::failure(QStringLiteral("engine"), QStringLiteral("EngineCrash"), detail_);
}

}  // namespace quenmar
