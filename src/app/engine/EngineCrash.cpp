#include "app/engine/EngineCrash.h"

#include "app/config/DiagnosticLog.h"

#include <QRegularExpression>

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

// An engine's standard error may quote what it worked on: an exception's message, a source line or a
// sentence of its own may hold a value of the request or the answer, which the log never keeps. What it
// keeps is where the error happened and what kind it was: an interpreter report's header, its frames (file,
// line, function) and the exception's type, the name before its message. Anything else is left out, also
// when the engine ended by a fault without a report.
QString reportOutline(const QString& report) {
    static const QRegularExpression header(
        QStringLiteral(R"(^(Traceback \(most recent call last\):|Fatal Python error:))"));
    // Python's frames (the fault handler's without the comma), JavaScript's "at" frames and the location
    // line above a thrown source line.
    static const QRegularExpression frame(
        QStringLiteral(R"(^\s*(?:File "[^"\n]*", line \d+(?:,? in \S+)?|)"
                       R"(at (?:[^\n()]+ \()?(?:/|node:|file:)[^\n()]*:\d+:\d+\)?|)"
                       R"((?:/|node:|file:)\S*:\d+)\s*$)"));
    // A type by the names exceptions are given, so that a word of the engine's own on a line of its own is
    // no type.
    static const QRegularExpression kind(
        QStringLiteral(R"(^((?:[A-Za-z_]\w*\.)*(?=[A-Za-z_])\w*)"
                       R"((?:Error|Exception|ExceptionGroup|Warning|Interrupt|Exit|Iteration))(?::|$))"));
    QStringList kept;
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        if (const auto m = header.match(line); m.hasMatch()) {
            kept.append(m.captured(1));
        } else if (frame.match(line).hasMatch()) {
            kept.append(line.trimmed());
        } else if (const auto m = kind.match(line); m.hasMatch()) {
            kept.append(m.captured(1));
        }
    }
    return kept.join(QLatin1Char('\n'));
}

}  // namespace

bool EngineCrash::isCrashReport(const QString& standardError) {
    // Python's report of an uncaught exception, or of a fault it caught itself; a JavaScript stack frame:
    // indented "at", maybe a function, and a file (an absolute path, or a node: or file: address) with its
    // line and column. A sentence an engine writes itself has neither.
    static const QRegularExpression report(
        QStringLiteral(R"(^(?:Traceback \(most recent call last\):|Fatal Python error:)|)"
                       R"(^[ \t]+at (?:[^\n()]+ \()?(?:/|node:|file:)[^\n()]*:\d+:\d+\)?[ \t]*$)"),
        QRegularExpression::MultilineOption);
    return report.match(standardError).hasMatch();
}

std::optional<EngineCrash> EngineCrash::of(int status, bool endedBySignal, QByteArrayView standardError) {
    if (status == 0 && !endedBySignal) return std::nullopt;
    // Read whatever its bytes: a crash report cut inside a character is still one.
    const QString text = QString::fromUtf8(standardError);
    const bool faulted = endedBySignal && isFault(status);
    if (!faulted && !isCrashReport(text)) return std::nullopt;
    const QString ending = endedBySignal ? QStringLiteral("ended by signal %1").arg(status)
                                         : QStringLiteral("exit status %1").arg(status);
    const QString report = reportOutline(text);
    return EngineCrash(report.isEmpty() ? ending : ending + QStringLiteral(": ") + report);
}

QString EngineCrash::message() {
    return QStringLiteral(
        "The Quenmar engine stopped unexpectedly. What it reported is in the diagnostic log when diagnostics "
        "are on.");
}

void EngineCrash::log() const {
    DiagnosticLog::failure(QStringLiteral("engine"), QStringLiteral("EngineCrash"), detail_);
}

}  // namespace quenmar
