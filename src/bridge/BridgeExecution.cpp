#include "bridge/BridgeExecution.h"

#include "bridge/CommandLineOptions.h"

#include <QStringDecoder>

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

// UTF-8 of a text with every unpaired surrogate (a range may cut a pair in half) written as U+FFFD, as the
// JSON documents write it; the plain conversion would put a question mark in its place.
QByteArray utf8Repairing(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
    return text.toUtf8();
}

}  // namespace

QString failureMessage(const ExecutionFailure& failure) {
    return std::visit(Overloaded{[](const BridgeError& e) { return e.message(); },
                                 [](BridgeInputError e) { return bridgeInputErrorMessage(e); }},
                      failure);
}

BridgeExecution::BridgeExecution(QuenmarAccessibilityService& service, platform::Clock& clock,
                                 BridgeStreams& streams)
    : service_(service), clock_(clock), streams_(streams) {}

void BridgeExecution::wait(double delay) {
    if (delay > 0) clock_.sleep(delay);
}

void BridgeExecution::printLine(const QString& text) {
    streams_.writeStandardOutput(utf8Repairing(text) + '\n');
}

void BridgeExecution::writeDocument(const QByteArray& bytes) {
    streams_.writeStandardOutput(bytes);
    streams_.writeStandardOutput(QByteArray("\n"));
}

BridgeResult<QString> BridgeExecution::readReplacementFromStandardInput() {
    const QByteArray bytes = streams_.readStandardInput();
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        return unexpected(
            BridgeError::invalidInput(QStringLiteral("Replacement input must be valid UTF-8.")));
    }
    if (text.isEmpty()) {
        return unexpected(BridgeError::invalidInput(
            QStringLiteral("Replacement text is empty. Supply --replacement <text> or pipe text to stdin.")));
    }
    return text;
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
                const auto replaced = service_.replaceCurrentSelection(text, c.beforeLimit, c.afterLimit);
                if (!replaced) return failed(replaced.error());
                printLine(QStringLiteral("replaced"));
                return kExitSuccess;
            },
            [&](const ReplaceSelectionRequestCommand& c) -> Outcome {
                const QByteArray request = streams_.readStandardInput();
                if (request.isEmpty()) {
                    return unexpected(ExecutionFailure(BridgeInputError::missingGuardedReplacementRequest));
                }
                wait(c.delay);
                const auto replaced =
                    service_.replaceSelectionIfCurrent(request, c.beforeLimit, c.afterLimit);
                if (!replaced) return failed(replaced.error());
                printLine(QStringLiteral("replaced"));
                return kExitSuccess;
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
