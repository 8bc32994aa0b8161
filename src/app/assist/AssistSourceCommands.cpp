// Attaching extension sources: the usage of a catalogue command, attaching a connection (optionally with
// a database), switching the database of the attached connection, detaching the system, the note that
// explains what now happens, and the status read of an attached PostgreSQL connection.

#include "app/assist/AssistController.h"

#include "app/assist/AssistSourceLookup.h"
#include "app/engine/RewriteRunner.h"
#include "common/ResumeOnMainThread.h"
#include "common/TrimBlanks.h"

namespace quenmar {
namespace {

// Shown when a session already holds added files: the attach path then stops before the session or
// the catalogue is touched.
const QString addedFilesRefusal = QStringLiteral(
    "Remove the added files first. They can only be asked about without a system or knowledge source "
    "attached.");

// Ends in a full stop either way, so callers can append further text to it. With sources "prod"
// and "test" it gives "Configured: prod, test."
QString configuredText(const ExtensionDescription& entry) {
    if (entry.sources.isEmpty())
        return QStringLiteral("None are configured yet — add one in Settings, under Extensions.");
    return QStringLiteral("Configured: ") + entry.sources.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// The sources the conversation still reads, after a change.
QString stillReadingText(const std::optional<AssistSession>& session) {
    // The empty result is also a signal: the "off" branch reads it as "no source is left". A
    // non-empty result starts with a space so that it can follow a finished sentence directly.
    if (!session || session->sources.isEmpty()) return {};
    QStringList names;
    for (const AssistSource& source : session->sources) names << source.name;
    return QStringLiteral(" Still reading ") + names.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// Only "prom" has modes; other commands get an empty string, which leaves the note's start
// unchanged. The monitoring agent is tested first, so it wins if both runner checks hold. Each
// text ends in a blank line because attachedNote continues right behind it.
QString modeText(const QString& command) {
    if (command != QLatin1String("prom")) return {};
    if (RewriteRunner::usesMonitoringAgent()) {
        return QStringLiteral(
            "Mode: monitoring agent. The model chooses what to measure; Quenmar builds and runs every "
            "query.\n\n");
    }
    if (RewriteRunner::usesMySQLMeasurements()) {
        return QStringLiteral(
            "Mode: MySQL reviewed measurements (test). OS and replication checks are not supported in this "
            "pack.\n\n");
    }
    return QStringLiteral("Mode: model-generated PromQL.\n\n");
}

// Builds the note from fixed parts in order: mode, what may be read and how to stop it, the timing
// advice, then the optional switch and "also reading" paragraphs, and last the extension's tips.
// The optional paragraphs bring their own leading blank line, so leaving one out leaves no gap.
QString attachedNote(const ExtensionDescription& entry, const QString& argument,
                     const std::optional<AssistSource>& leftBehind, const QStringList& others) {
    QString note =
        modeText(entry.command) + QStringLiteral("Quenmar may read ") + argument +
        QStringLiteral(" while answering. Every query is shown here before its result is used. /") +
        entry.command + QStringLiteral(" off stops it.\n\n") +
        QStringLiteral(
            "An investigation runs several queries, so a broad question, such as a root cause or "
            "anything spanning a whole day, takes considerably longer than a single answer. If one "
            "gives up before finishing, raise the timeout in Settings and reopen this window.");
    if (leftBehind) {
        note += QStringLiteral("\n\nSwitched from ") + leftBehind->name +
                QStringLiteral(": earlier questions are not carried to ") + argument + QLatin1Char('.');
    }
    if (!others.isEmpty()) {
        note += QStringLiteral("\n\nAlso reading ") + others.join(QStringLiteral(", ")) +
                QStringLiteral(". Each is asked separately and answers on its own. /sources lists them.");
    }
    return note + extensionTips(entry);
}

}  // namespace

// Handles one "/command argument" line in four forms: nothing (usage), "use <database>", "off", or
// a connection to attach. The parameters are taken by value because the coroutine can outlive the
// caller's objects. The conversation comes as a weak pointer so that waiting for a catalogue does
// not keep a closed one alive. Each branch writes its note first and then calls
// finishSourceCommand, unless the controller or the conversation is gone.
QCoro::Task<> AssistController::attachAssistSource(ExtensionDescription entry, QString argument,
                                                   std::weak_ptr<AssistConversation> weak) {
    const QPointer<AssistController> self(this);
    std::shared_ptr<AssistConversation> conversation = weak.lock();
    if (!conversation) co_return;
    // Captures the `conversation` variable by reference, so it follows the pointer when that is
    // locked again after a wait. It must not be called between a reset and the next successful
    // lock, when the pointer is null.
    const auto note = [&](const QString& text) {
        conversation->controller().appendBubble(MessageRole::note, text);
    };
    // Used only to recognise "use " and "off" in any case. Names are taken from `argument`, so
    // "USE Billing" still yields "Billing".
    const QString lowered = argument.toLower();

    if (argument.isEmpty()) {
        note(QLatin1Char('/') + entry.command + QLatin1Char(' ') + entry.argument + QStringLiteral(" — ") +
             entry.summary + QLatin1Char('\n') + configuredText(entry));
        finishSourceCommand(*conversation);
        co_return;
    }

    if (lowered.startsWith(QLatin1String("use "))) {
        // Four is the length of "use " including its blank.
        const QString database = trimSpacesAndTabs(argument.mid(4));
        // The usage text of the entry decides whether the command knows databases: without
        // "/database" in it there is nothing to switch, and the name is only echoed in the advice.
        if (!entry.argument.contains(QLatin1String("/database"))) {
            note(QLatin1Char('/') + entry.command +
                 QStringLiteral(" reads everything from one connection; name ") + database +
                 QStringLiteral(" in the question instead."));
            finishSourceCommand(*conversation);
            co_return;
        }
        std::optional<AssistSource> attached;
        if (conversation->session) {
            for (const AssistSource& source : conversation->session->sources) {
                if (source.command == entry.command) {
                    // Copied, not pointed to, because the name is still needed after the
                    // conversation is released below.
                    attached = source;
                    break;
                }
            }
        }
        if (!attached) {
            note(QStringLiteral("Attach one first: /") + entry.command +
                 QStringLiteral(" <connection>, then /") + entry.command +
                 QStringLiteral(" use <database>."));
            finishSourceCommand(*conversation);
            co_return;
        }
        // Gives up the strong reference before waiting; the inner call locks the weak pointer for
        // itself.
        conversation.reset();
        // Switching is attaching again under a new name: with "prod/app" attached, "use billing"
        // becomes "prod/billing". The inner call therefore applies the same added files and
        // catalogue checks as a typed connection.
        const QCoro::Task<> switching =
            attachAssistSource(entry, connectionOf(attached->name) + QLatin1Char('/') + database, weak);
        co_await switching;
        // The controller may have been destroyed during the wait, so it is checked before any
        // member is used, and the conversation is then locked anew.
        if (!self) co_return;
        conversation = weak.lock();
        if (!conversation) co_return;
        finishSourceCommand(*conversation);
        co_return;
    }

    if (lowered == QLatin1String("off")) {
        std::optional<AssistSource> detached;
        // Detaches by command word, so whatever name follows the command's source does not matter.
        // The result stays empty without a session or when this command had nothing attached.
        if (conversation->session) detached = conversation->session->detachSource(entry.command);
        const QString detachedNote =
            detached
                ? QStringLiteral("No longer reading ") + detached->name +
                      QStringLiteral(". What it returned is no longer used; attach it again to start afresh.")
                : QString();
        // Taken after the detaching, so the source just removed is not listed.
        const QString stillReading = stillReadingText(conversation->session);
        // Four cases: the last source went, nothing was attached at all, this source went while
        // others stay, or this command had none while others stay. The last two append the
        // remaining names.
        if (stillReading.isEmpty()) {
            note(detached ? detachedNote : QStringLiteral("Nothing is attached."));
        } else if (detached) {
            note(detachedNote + stillReading);
        } else {
            note(QLatin1Char('/') + entry.command + QStringLiteral(" is not attached.") + stillReading);
        }
        finishSourceCommand(*conversation);
        co_return;
    }

    // Tested before the catalogue is consulted, so a refusal needs no wait.
    if (conversation->session && !conversation->session->addedFiles.isEmpty()) {
        note(addedFilesRefusal);
        finishSourceCommand(*conversation);
        co_return;
    }
    // Only the connection is compared with the configured sources. For "prod/app" that is "prod";
    // the database part is not checked here.
    const QString connection = connectionOf(argument);
    // A connection that is already listed skips the reload and attaches without suspending.
    if (!entry.sources.contains(connection)) {
        // The connection may have been configured since the catalogue was read.
        conversation.reset();
        const QCoro::Task<QList<ExtensionDescription>> reloading = reloadedCatalogue();
        const QList<ExtensionDescription> fresh = co_await reloading;
        if (!self) co_return;
        conversation = weak.lock();
        if (!conversation) co_return;
        // `renewed` points into `fresh`, so the entry is copied out. If the reload brought no
        // entry for this command, the old one stays and supplies the list in the refusal.
        if (const ExtensionDescription* renewed = findExtension(fresh, entry.command)) entry = *renewed;
        if (!entry.sources.contains(connection)) {
            note(QStringLiteral("There is no ") + entry.label + QStringLiteral(" source called ") +
                 connection + QStringLiteral(". ") + configuredText(entry) +
                 stillReadingText(conversation->session));
            finishSourceCommand(*conversation);
            co_return;
        }
    }

    // The name goes on as typed: it reaches the engine as one element of a JSON request, never a shell.
    const AssistSource source{entry.command, argument};
    // Must be asked before attachSource, while the session still holds what was attached earlier.
    std::optional<AssistSource> leftBehind;
    QStringList others;
    if (auto& session = conversation->session) {
        leftBehind = session->connectionLeftBehind(source);
        session->attachSource(source, AssistSession::addedFilesApart());
        for (const AssistSource& each : session->sources) {
            // Leaves out this command's own source, which the note already names.
            if (each.command != entry.command) others << each.name;
        }
    }
    // Started but not awaited, so the note appears without waiting for the status.
    if (entry.command == QLatin1String("pg")) readSourceStatus(source, conversation);
    note(attachedNote(entry, argument, leftBehind, others));
    finishSourceCommand(*conversation);
}

// Holds the conversation by shared pointer until the answer is in. The queries are copied out of
// `dependencies_` before the wait and no member is used after it, so the controller may go away
// meanwhile.
QCoro::Task<> AssistController::readSourceStatus(AssistSource source,
                                                 std::shared_ptr<AssistConversation> conversation) {
    const std::shared_ptr<EngineQueries> queries = dependencies_.runner.queries;
    using Status = std::optional<AssistSourceStatus>;
    auto reading = resumeOnMainThread(
        [queries, source](std::function<void(Status)> completion) {
            // Without queries the completion is dropped uncalled and the read ends with the empty
            // status given below.
            if (queries) queries->sourceStatus(source.command, source.name, std::move(completion));
        },
        Status());
    const Status status = co_await reading;
    // A failed read is silent: the chips keep showing the source without a status.
    if (status) conversation->receiveSourceStatus(status, source);
}

QCoro::Task<QList<ExtensionDescription>> AssistController::reloadedCatalogue() {
    using Catalogue = QList<ExtensionDescription>;
    // Fetched before the wait, so that the coroutine does not reach through `this` once it
    // resumes.
    AssistHost* host = dependencies_.host;
    // Without an answer (the shell is gone) the catalogue counts as empty, as after a failed read.
    auto reloading = resumeOnMainThread(
        [host](std::function<void(Catalogue)> completion) {
            host->reloadExtensionCatalog([completion](const Catalogue& list) { completion(list); });
        },
        Catalogue());
    const Catalogue reloaded = co_await reloading;
    co_return reloaded;
}

// Last step of a source command, after its note is written. Toggle and chips are refreshed only
// with a session, but keep() runs in both cases, so usage texts and refusals go through it too.
void AssistController::finishSourceCommand(AssistConversation& conversation) {
    if (conversation.session) {
        conversation.refreshWebToggle();
        conversation.refreshChips();
    }
    conversation.keep();
}

}  // namespace quenmar
