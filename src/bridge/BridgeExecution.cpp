#include "bridge/BridgeExecution.h"

#include "bridge/BridgeProgram.h"
#include "bridge/CommandLineOptions.h"

#include "common/Utf8.h"

namespace quenmar::bridge {

namespace {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

using Outcome = Result<int, ExecutionFailure>;

Outcome failed(const BridgeError& error) {
    return unexpected(ExecutionFailure(error));
}

}  // namespace

QString failureMessage(const ExecutionFailure& failure) {
    return std::visit([](const auto& error) { return error.message(); }, failure);
}

BridgeExecution::BridgeExecution(QuenmarAccessibilityService& service, platform::Clock& clock,
                                 BridgeStreams& streams)
    : service_(service), clock_(clock), streams_(streams) {}

void BridgeExecution::wait(double delay) {
    // With the event loop running: a signal meanwhile (Ctrl+C) is answered at once.
    if (delay > 0) clock_.runEventLoop(delay);
}

void BridgeExecution::printLine(const QString& text) {
    // A range may cut a surrogate pair in half; the half is written as U+FFFD, as the JSON documents write
    // it.
    streams_.writeStandardOutput(encodeUtf8(text) + '\n');
}

int BridgeExecution::reportWrite(const ReplacementWrite& write) {
    // A paste not seen yet keeps this process: it owns the clipboard that holds the rewrite, and the person's
    // copy comes back only from here. What became of it is the outcome told: "replaced" only where the
    // document was seen to hold the rewrite in place after all.
    if (const auto late = service_.waitForLatePasteOutcome(write)) {
        if (latePasteOutcome(*late) == WriteOutcome::applied) {
            printLine(QStringLiteral("replaced"));
            return kExitSuccess;
        }
        streams_.writeStandardError(encodeUtf8(kErrorPrefix + latePasteSentence(*late)) + '\n');
        return kExitUnverified;
    }
    if (!isUnverified(write.check)) {
        printLine(QStringLiteral("replaced"));
        return kExitSuccess;
    }
    streams_.writeStandardError(encodeUtf8(kErrorPrefix + writeSentence(write.check)) + '\n');
    return kExitUnverified;
}

void BridgeExecution::writeDocument(const QByteArray& bytes) {
    streams_.writeStandardOutput(bytes);
    streams_.writeStandardOutput(QByteArray("\n"));
}

BridgeResult<QString> BridgeExecution::readReplacementFromStandardInput() {
    const QByteArray bytes = streams_.readStandardInput();
    const std::optional<QString> text = decodeUtf8(bytes, ByteOrderMark::drop);
    if (!text) {
        return unexpected(
            BridgeError::invalidInput(QStringLiteral("Replacement input must be valid UTF-8.")));
    }
    if (text->isEmpty()) {
        return unexpected(BridgeError::invalidInput(
            QStringLiteral("Replacement text is empty. Supply --replacement <text> or pipe text to stdin.")));
    }
    return *text;
}

Outcome BridgeExecution::execute(const BridgeCommand& command) {
    return std::visit(
        Overloaded{
            [&](const PermissionStatusCommand& c) -> Outcome {
                const bool granted = service_.hasPermission(c.prompt);
                printLine(granted ? QStringLiteral("granted") : QStringLiteral("not-granted"));
                if (granted) return kExitSuccess;
                streams_.flushStandardOutput();
                return kExitNotGranted;
            },
            [&](const ReadSelectionCommand& c) -> Outcome {
                wait(c.delay);
                if (c.json) {
                    const auto bytes = service_.readSelectionJSON(c.beforeLimit, c.afterLimit);
                    if (!bytes) return failed(bytes.error());
                    writeDocument(*bytes);
                } else {
                    const auto text = service_.readSelectionText(c.beforeLimit, c.afterLimit);
                    if (!text) return failed(text.error());
                    printLine(*text);
                }
                return kExitSuccess;
            },
            [&](const ReplaceSelectionCommand& c) -> Outcome {
                QString text;
                if (c.replacement) {
                    text = *c.replacement;
                } else {
                    const auto piped = readReplacementFromStandardInput();
                    if (!piped) return failed(piped.error());
                    text = *piped;
                }
                wait(c.delay);
                ReplacementWrite write;
                const auto replaced =
                    service_.replaceCurrentSelection(text, c.beforeLimit, c.afterLimit, &write);
                if (!replaced) return failed(replaced.error());
                return reportWrite(write);
            },
            [&](const ReplaceSelectionRequestCommand& c) -> Outcome {
                const QByteArray request = streams_.readStandardInput();
                if (request.isEmpty()) {
                    return unexpected(ExecutionFailure(BridgeInputError::missingGuardedReplacementRequest));
                }
                wait(c.delay);
                ReplacementWrite write;
                const auto replaced =
                    service_.replaceSelectionIfCurrent(request, c.beforeLimit, c.afterLimit, &write);
                if (!replaced) return failed(replaced.error());
                return reportWrite(write);
            },
            [&](const DiagnoseSelectionCommand& c) -> Outcome {
                wait(c.delay);
                const auto bytes = service_.selectionDiagnosticJSON();
                if (!bytes) return failed(bytes.error());
                writeDocument(*bytes);
                return kExitSuccess;
            },
            [&](const CompatibilityCheckCommand& c) -> Outcome {
                wait(c.delay);
                const auto bytes = service_.compatibilityDiagnosticJSON();
                if (!bytes) return failed(bytes.error());
                writeDocument(*bytes);
                return kExitSuccess;
            },
            [&](const HelpCommand&) -> Outcome {
                printLine(CommandLineOptions::usageText());
                return kExitSuccess;
            },
        },
        command);
}

}  // namespace quenmar::bridge
