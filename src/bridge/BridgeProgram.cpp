#include "bridge/BridgeProgram.h"

#include "bridge/BridgeExecution.h"
#include "bridge/CommandLineOptions.h"

namespace quenmar::bridge {

namespace {

int reportFailure(BridgeStreams& streams, const QString& message) {
    streams.writeStandardError((kErrorPrefix + message + QLatin1Char('\n')).toUtf8());
    streams.flushStandardOutput();
    return kExitFailure;
}

// What was printed reaches standard output; one that cannot take it (its reader has gone) is the bridge's
// failure, told as any other.
int finish(BridgeStreams& streams, int status) {
    if (const std::optional<QString> failure = streams.flushStandardOutput())
        return reportFailure(streams, outputFailureMessage(*failure));
    return status;
}

}  // namespace

QString outputFailureMessage(const QString& reason) {
    return QStringLiteral("Standard output could not be written: ") + reason + QLatin1Char('.');
}

int runBridgeProgram(const QStringList& arguments, BridgeStreams& streams,
                     const BridgeSessionOpener& openSession) {
    const auto command = CommandLineOptions::parse(arguments);
    if (!command) return reportFailure(streams, command.error().message());

    if (std::holds_alternative<HelpCommand>(*command)) {
        // Help needs no desktop: it must work without a display.
        streams.writeStandardOutput((CommandLineOptions::usageText() + QLatin1Char('\n')).toUtf8());
        return finish(streams, kExitSuccess);
    }

    const auto session = openSession();
    if (!session) return reportFailure(streams, session.error());

    BridgeExecution execution(*session->service, *session->clock, streams);
    const auto outcome = execution.execute(*command);
    // A paste leaves the replacement on the clipboard for the target to read; this process owns it and must
    // not exit before the target has taken it and the user's clipboard is back.
    session->service->waitForPendingPasteboardRestores();
    // Back and handed over before anything is printed: whatever becomes of the output, the person's
    // clipboard does not depend on it.
    if (session->giveBack) session->giveBack();
    if (!outcome) return reportFailure(streams, failureMessage(outcome.error()));
    return finish(streams, *outcome);
}

}  // namespace quenmar::bridge
