// Knowledge sources in a conversation: /knowledge (usage, attach by name, off), the automatically attached
// sources, and following the Knowledge pane's changes into the open conversations.

#include "app/assist/AssistController.h"

#include "app/assist/AssistSourceLookup.h"
#include "app/engine/ExtensionReply.h"
#include "app/extensions/ExtensionCatalog.h"
#include "app/knowledge/core/KnowledgeDocumentLinks.h"
#include "app/knowledge/core/KnowledgeExtension.h"
#include "app/knowledge/core/KnowledgeText.h"
#include "common/ResumeOnMainThread.h"
#include "common/TrimBlanks.h"

#include <QRegularExpression>

namespace quenmar {
namespace {

const QString knowledgeWord = QStringLiteral("knowledge");

QString configuredKnowledge(const QStringList& sources, const QString& none) {
    if (sources.isEmpty()) return none;
    return QStringLiteral("Configured: ") + sources.join(QStringLiteral(", ")) + QLatin1Char('.');
}

}  // namespace

QCoro::Task<QStringList> AssistController::automaticKnowledgeNames(std::weak_ptr<AssistConversation> weak) {
    const std::shared_ptr<ExtensionRuns> runner = dependencies_.runner.extensions;
    {
        const std::shared_ptr<AssistConversation> conversation = weak.lock();
        if (!conversation || !conversation->session) co_return QStringList();
        const QList<AssistSource>& sources = conversation->session->sources;
        if (std::none_of(sources.cbegin(), sources.cend(),
                         [](const AssistSource& source) { return source.command == QLatin1String("pg"); }))
            co_return QStringList();
    }
    const QCoro::Task<QList<KnowledgeSource>> reading = configuredKnowledgeSources(runner);
    const QList<KnowledgeSource> known = co_await reading;
    const std::shared_ptr<AssistConversation> conversation = weak.lock();
    if (!conversation || !conversation->session) co_return QStringList();
    QStringList names;
    for (const KnowledgeSource& source :
         KnowledgeText::automaticallyAttached(conversation->session->sources, known))
        names << source.name;
    co_return names;
}

QCoro::Task<> AssistController::runKnowledgeCommand(QString argument,
                                                    std::weak_ptr<AssistConversation> weak) {
    const QPointer<AssistController> self(this);
    std::shared_ptr<AssistConversation> conversation = weak.lock();
    if (!conversation) co_return;
    const auto note = [&](const QString& text) {
        conversation->controller().appendBubble(MessageRole::note, text);
    };
    const auto relock = [&] {
        conversation = self ? weak.lock() : nullptr;
        return conversation != nullptr;
    };

    const ExtensionDescription* found = findExtension(dependencies_.host->extensionCatalog(), knowledgeWord);
    if (!found) {
        const std::optional<QString> reason = dependencies_.host->extensionPolicyReason();
        note(reason ? QStringLiteral("/knowledge is not available. ") + *reason
                    : QStringLiteral("/knowledge is not a command. Type /help for the ones that are."));
        finishSourceCommand(*conversation);
        co_return;
    }
    ExtensionDescription entry = *found;

    const qsizetype space = argument.indexOf(QLatin1Char(' '));
    const QString first = space < 0 ? argument : argument.left(space);
    if (first.isEmpty()) {
        note(QStringLiteral("/knowledge ") + entry.argument + QStringLiteral(": ") + entry.summary +
             QLatin1Char('\n') +
             configuredKnowledge(
                 entry.sources,
                 QStringLiteral("None are configured yet. Add one in Settings, under Extensions.")) +
             extensionTips(entry));
        finishSourceCommand(*conversation);
        co_return;
    }

    if (first.toLower() == QLatin1String("off")) {
        const QString rest = space < 0 ? QString() : trimSpacesAndTabs(argument.mid(space + 1));
        const std::optional<QString> name = rest.isEmpty() ? std::nullopt : std::optional<QString>(rest);
        conversation.reset();
        const QCoro::Task<QStringList> naming = automaticKnowledgeNames(weak);
        const QStringList automatic = co_await naming;
        if (!relock()) co_return;
        const bool removed = conversation->session && conversation->session->detachKnowledge(name, automatic);
        if (removed) {
            note(QStringLiteral("No longer looking documentation up from ") +
                 name.value_or(QStringLiteral("any source")) +
                 QStringLiteral(". What it returned stays in the conversation."));
        } else {
            note(QStringLiteral("Nothing to stop") +
                 (name ? QStringLiteral(": ") + *name + QStringLiteral(" is not attached") : QString()) +
                 QLatin1Char('.'));
        }
        finishSourceCommand(*conversation);
        co_return;
    }

    if (conversation->session && !conversation->session->addedFiles.isEmpty()) {
        note(QStringLiteral(
            "Remove the added files first. They can only be asked about without a system or knowledge source "
            "attached."));
        finishSourceCommand(*conversation);
        co_return;
    }
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList names = argument.split(whitespace, Qt::SkipEmptyParts);
    conversation.reset();
    QStringList configured = entry.sources;
    for (const QString& name : names) {
        if (configured.contains(name)) continue;
        // Sources may have been added since the catalogue was read.
        const QCoro::Task<QList<ExtensionDescription>> reloading = reloadedCatalogue();
        const QList<ExtensionDescription> fresh = co_await reloading;
        if (!relock()) co_return;
        const ExtensionDescription* renewed = findExtension(fresh, knowledgeWord);
        if (renewed) entry = *renewed;
        configured = renewed ? renewed->sources : QStringList();
        if (!configured.contains(name)) {
            note(QStringLiteral("There is no knowledge source called ") + name + QStringLiteral(". ") +
                 configuredKnowledge(configured, QStringLiteral("None are configured yet.")));
            finishSourceCommand(*conversation);
            co_return;
        }
        conversation.reset();
    }

    const QCoro::Task<QStringList> naming = automaticKnowledgeNames(weak);
    const QStringList automatic = co_await naming;
    if (!relock()) co_return;
    QStringList replaced;
    if (conversation->session) replaced = conversation->session->replaceKnowledge(names, automatic);
    conversation.reset();

    // Remembers where each source's documents live, so that links in answers may open them.
    const std::shared_ptr<ExtensionRuns> runner = dependencies_.runner.extensions;
    for (const QString& name : names) {
        using Read = Result<std::optional<KnowledgeStatus>, ExtensionRunError>;
        auto reading = resumeOnMainThread(
            [runner, name](std::function<void(Read)> completion) {
                if (runner) KnowledgeExtension::status(name, runner, std::move(completion));
            },
            Read(undecodableReply({})));
        const Read status = co_await reading;
        if (!self) co_return;
        if (status && status.value() && dependencies_.defaults)
            KnowledgeDocumentLinks::rememberEngine({*status.value()}, *dependencies_.defaults);
    }

    if (!relock()) co_return;
    note(KnowledgeText::replacementNote(names, replaced) +
         QStringLiteral(" Only attached sources are searched; /knowledge off ") +
         (names.size() == 1 ? names.first() : QStringLiteral("<name>")) + QStringLiteral(" stops it.") +
         extensionTips(entry));
    finishSourceCommand(*conversation);
}

// --- Following knowledge changes ---------------------------------------------------------------------------

AssistSourcesRefresher& AssistController::sourcesRefresher() {
    if (!sourcesRefresher_) {
        const QPointer<AssistController> self(this);
        KnowledgeSourcesAnnouncer& center = dependencies_.knowledgeChanges
                                                ? *dependencies_.knowledgeChanges
                                                : KnowledgeSourcesAnnouncer::center();
        sourcesRefresher_.emplace(
            center,
            [self, runner = dependencies_.runner.extensions](
                std::function<void(AssistSourcesRefresher::Catalogue)> completion) {
                if (!self || !runner) {
                    completion(std::nullopt);
                    return;
                }
                ExtensionCatalog::state(*runner, [completion = std::move(completion)](
                                                     Result<ExtensionCatalogState, ExtensionRunError> state) {
                    completion(state ? AssistSourcesRefresher::Catalogue(state.value().list) : std::nullopt);
                });
            },
            [self](const QList<ExtensionDescription>& fresh) {
                if (self) self->mergeKnowledgeSources(fresh);
            });
    }
    return *sourcesRefresher_;
}

void AssistController::mergeKnowledgeSources(const QList<ExtensionDescription>& fresh) {
    if (!conversations_) return;
    const QList<ExtensionDescription> previous = dependencies_.host->extensionCatalog();
    std::vector<std::shared_ptr<AssistConversation>> visiting = conversations_->all;
    visiting.insert(visiting.end(), conversations_->standaloneWindows.cbegin(),
                    conversations_->standaloneWindows.cend());
    bool visited = false;
    for (const auto& conversation : visiting) {
        if (!conversation->session) continue;
        visited = true;
        const AssistKnowledgeSync::Outcome outcome =
            AssistKnowledgeSync::apply(previous, fresh, *conversation->session);
        if (const std::optional<QString> note = outcome.note())
            conversation->controller().appendBubble(MessageRole::note, *note);
    }
    if (visited) dependencies_.host->setExtensionCatalog(fresh);
}

}  // namespace quenmar
