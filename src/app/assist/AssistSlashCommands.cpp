// The "/" commands of a conversation: parsing, the command table, the built-in commands (/help, /?,
// /clear, /context, /sources, /reasoning, /c) and the answer to a word that is no command. Catalogue
// commands go to attachAssistSource, /knowledge to runKnowledgeCommand.

#include "app/assist/AssistController.h"

#include "app/assist/AssistSourceLookup.h"
#include "app/assistwindow/core/AssistCommandSuggestions.h"
#include "app/knowledge/core/KnowledgeText.h"
#include "common/Graphemes.h"
#include "common/TrimBlanks.h"

#include <QLocale>

namespace quenmar {
namespace {

struct ParsedCommand {
    QString word;      // lower case; empty for "/" alone
    QString argument;  // trimmed of spaces and tabs, case kept
};

// The word is the first run of characters other than a space after the "/", the argument whatever follows
// the space that ends it.
ParsedCommand parse(const QString& text) {
    const QString rest = text.mid(1);
    qsizetype start = 0;
    while (start < rest.size() && rest.at(start) == QLatin1Char(' ')) ++start;
    const qsizetype end = rest.indexOf(QLatin1Char(' '), start);
    if (end < 0) return {rest.mid(start).toLower(), QString()};
    return {rest.mid(start, end - start).toLower(), trimSpacesAndTabs(rest.mid(end + 1))};
}

const QString contextClosing = QStringLiteral(
    "Your selection is never summarized — each question is given the part of it that question is about. It "
    "is the conversation that gets compacted, and /clear drops it while keeping everything else.");

}  // namespace

void AssistController::runAssistCommand(const QString& text,
                                        const std::shared_ptr<AssistConversation>& conversation) {
    const ParsedCommand command = parse(text);
    AssistWindowController& window = conversation->controller();
    const QList<ExtensionDescription> catalogue = dependencies_.host->extensionCatalog();
    const QString& word = command.word;

    if (word == QLatin1String("help") || word == QLatin1String("?")) {
        window.appendBubble(MessageRole::output, AssistCommandSuggestions::help(catalogue));
    } else if (word == QLatin1String("clear")) {
        clearAssistConversation(*conversation);
    } else if (word == QLatin1String("context")) {
        window.appendBubble(MessageRole::output, assistContextHelp(*conversation));
    } else if (word == QLatin1String("sources")) {
        listSources(conversation);
    } else if (word == QLatin1String("reasoning")) {
        setReasoning(command.argument, *conversation);
    } else if (word == QLatin1String("c")) {
        switchDatabase(command.argument, conversation);
    } else if (word == QLatin1String("knowledge")) {
        runKnowledgeCommand(command.argument, conversation);
    } else if (const ExtensionDescription* entry = findExtension(catalogue, word)) {
        attachAssistSource(*entry, command.argument, conversation);
    } else if (const std::optional<QString> reason = dependencies_.host->extensionPolicyReason()) {
        window.appendBubble(MessageRole::note,
                            QLatin1Char('/') + word + QStringLiteral(" is not available. ") + *reason);
    } else {
        window.appendBubble(
            MessageRole::note,
            QLatin1Char('/') + word + QStringLiteral(" is not a command. Type /help for the ones that are."));
    }
}

void AssistController::setReasoning(const QString& argument, AssistConversation& conversation) {
    AssistWindowController& window = conversation.controller();
    const QString choice = argument.toLower();
    if (choice == QLatin1String("on")) {
        window.showsReasoning = true;
        window.appendBubble(
            MessageRole::note,
            QStringLiteral("Reasoning will be shown above each answer, when the model gives any."));
    } else if (choice == QLatin1String("off")) {
        window.showsReasoning = false;
        window.appendBubble(MessageRole::note, QStringLiteral("Reasoning is hidden."));
    } else {
        window.appendBubble(MessageRole::note,
                            QStringLiteral("/reasoning on | off — currently ") +
                                (window.showsReasoning ? QStringLiteral("on") : QStringLiteral("off")) +
                                QStringLiteral(".\nShows what the model worked through before answering, "
                                               "when it says."));
    }
}

void AssistController::switchDatabase(const QString& database,
                                      const std::shared_ptr<AssistConversation>& conversation) {
    const QList<ExtensionDescription> catalogue = dependencies_.host->extensionCatalog();
    const ExtensionDescription* postgres = findExtension(catalogue, QStringLiteral("pg"));
    const std::optional<AssistSource> attached = [&]() -> std::optional<AssistSource> {
        if (!conversation->session) return std::nullopt;
        for (const AssistSource& source : conversation->session->sources) {
            if (source.command == QLatin1String("pg")) return source;
        }
        return std::nullopt;
    }();
    if (!postgres || !attached) {
        conversation->controller().appendBubble(
            MessageRole::note,
            QStringLiteral("Attach a PostgreSQL connection first: /pg <connection>, then /c <database>."));
        return;
    }
    // The database goes on as typed: it reaches the engine as one argument, never through a shell.
    attachAssistSource(*postgres, connectionOf(attached->name) + QLatin1Char('/') + database, conversation);
}

QCoro::Task<> AssistController::listSources(std::weak_ptr<AssistConversation> weak) {
    const QPointer<AssistController> self(this);
    std::shared_ptr<AssistConversation> conversation = weak.lock();
    if (!conversation) co_return;
    // The configured knowledge sources matter only with a PostgreSQL system or named knowledge sources.
    const bool needsKnowledge = [&] {
        const auto& session = conversation->session;
        if (!session) return false;
        const bool postgres =
            std::any_of(session->sources.cbegin(), session->sources.cend(),
                        [](const AssistSource& source) { return source.command == QLatin1String("pg"); });
        return postgres || (session->knowledge && !session->knowledge->isEmpty());
    }();
    QList<KnowledgeSource> known;
    if (needsKnowledge) {
        conversation.reset();
        // A failed read is not reported: the listing goes without descriptions and automatic sources.
        const QCoro::Task<QList<KnowledgeSource>> reading =
            configuredKnowledgeSources(dependencies_.runner.extensions);
        known = co_await reading;
        if (!self) co_return;
        conversation = weak.lock();
        if (!conversation) co_return;
    }
    const QList<AssistSource> sources =
        conversation->session ? conversation->session->sources : QList<AssistSource>();
    const std::optional<QStringList> knowledge =
        conversation->session ? conversation->session->knowledge : std::nullopt;
    conversation->controller().appendBubble(MessageRole::output,
                                            KnowledgeText::sourcesListing(sources, knowledge, known));
}

QString AssistController::assistContextHelp(const AssistConversation& conversation) const {
    const QLocale locale;
    const QString characters = QStringLiteral(" characters");
    QStringList lines;
    if (const auto& session = conversation.session) {
        if (!session->selectedText.isEmpty()) {
            lines << QStringLiteral("Reading         your selection — ") +
                         locale.toString(characterCount(session->selectedText)) + characters;
        }
        if (!session->addedFiles.isEmpty()) {
            QStringList names;
            qint64 total = 0;
            for (const AssistAddedFile& file : session->addedFiles) {
                names << file.name;
                total += characterCount(file.text);
            }
            lines << QStringLiteral("Added files     ") + names.join(QStringLiteral(", ")) +
                         QStringLiteral(" — ") + locale.toString(total) + characters;
        }
        if (const qsizetype reports = session->databaseReports.size(); reports > 0) {
            QString line = QString(16, QLatin1Char(' ')) + QString::number(reports) +
                           QStringLiteral(" query result") + (reports == 1 ? QString() : QStringLiteral("s"));
            if (!session->sources.isEmpty()) {
                QStringList names;
                for (const AssistSource& source : session->sources) names << source.name;
                line += QStringLiteral(" from ") + names.join(QStringLiteral(", "));
            }
            lines << line;
        }
    }
    if (lines.isEmpty())
        lines << QStringLiteral("Reading         nothing yet — ask a question, or attach a source");
    if (conversation.latestContext) {
        lines << conversation.latestContext->usageLines(locale);
    } else {
        lines << QStringLiteral("Context window  nothing asked yet, so none of it is spent");
    }
    lines << QString() << contextClosing;
    return lines.join(QLatin1Char('\n'));
}

}  // namespace quenmar
