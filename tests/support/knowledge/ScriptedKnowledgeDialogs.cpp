/*
 * Builds a set of dialog callbacks that answer from queues instead of showing anything. Questions
 * with a typed answer log themselves through ask and then take the front of their own queue;
 * yes-or-no questions go through confirm and share one queue, so their answers must be queued in
 * the order the questions will come. The two sheets only store their session and close callback,
 * and return at once.
 */
#include "support/knowledge/ScriptedKnowledgeDialogs.h"

namespace quenmar::testing {

namespace {

// An empty queue and a queued nullopt both come back as nullopt; the queued one also uses up its
// turn, so a cancel can be scripted between two real answers.
template <class T>
std::optional<T> next(std::deque<std::optional<T>>& queue) {
    if (queue.empty()) return std::nullopt;
    std::optional<T> answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

}  // namespace

// The question is logged before the hook runs, so whileAsking can read it as the last entry of
// asked. Callers take their answer only afterwards, so the hook can still queue it.
void ScriptedKnowledgeDialogs::ask(const QString& question) {
    asked.append(question);
    if (whileAsking) whileAsking();
}

bool ScriptedKnowledgeDialogs::confirm(const QString& question) {
    ask(question);
    if (confirmations.empty()) return false;
    const bool answer = confirmations.front();
    confirmations.pop_front();
    return answer;
}

KnowledgeDialogs ScriptedKnowledgeDialogs::record() {
    KnowledgeDialogs dialogs;
    // Logged directly rather than through ask, so whileAsking does not run for a sheet.
    dialogs.website = [this](std::shared_ptr<KnowledgeWebsiteSession> session, QObject* parent,
                             std::function<void()> close) {
        asked.append(QStringLiteral("website"));
        websiteSheets.append({std::move(session), parent, std::move(close)});
    };
    dialogs.confluence = [this](std::shared_ptr<KnowledgeConfluenceSession> session, QObject* parent,
                                std::function<void()> close) {
        asked.append(QStringLiteral("confluence"));
        confluenceSheets.append({std::move(session), parent, std::move(close)});
    };
    // The message "Pick" with extensions pdf and md is logged as "openFile: Pick | pdf,md".
    dialogs.openFile = [this](const QString& message, const QStringList& extensions) {
        ask(QStringLiteral("openFile: ") + message + QStringLiteral(" | ") +
            extensions.join(QLatin1Char(',')));
        return next(files);
    };
    dialogs.chooseDocuments = [this](const QString& message) {
        ask(QStringLiteral("chooseDocuments: ") + message);
        return next(documents);
    };
    dialogs.askName = [this](const QString& initial, const QString& title, const QString& message) {
        ask(QStringLiteral("askName: ") + initial + QStringLiteral(" | ") + title + QStringLiteral(" | ") +
            message);
        return next(names);
    };
    dialogs.chooseVersions = [this](const QStringList& existing) {
        ask(QStringLiteral("chooseVersions: ") + existing.join(QLatin1Char(',')));
        return next(versions);
    };
    // The draft is the caller's own object: it is recorded as it came in, then overwritten with
    // the next typing. That happens before the answer is taken, so a cancelled question still
    // leaves the typed values with the caller.
    dialogs.centralStore = [this](KnowledgeQuestions::StoreSheetValues& draft) {
        ask(QStringLiteral("centralStore"));
        storesOpenedWith << draft;
        if (!storeTyping.empty()) {
            draft = storeTyping.front();
            storeTyping.pop_front();
        }
        return next(stores);
    };
    dialogs.confirmDocumentUpdate = [this](const QString& name, const KnowledgeDocumentRoots& roots,
                                           bool removable) {
        ask(QStringLiteral("confirmDocumentUpdate: ") + name + QStringLiteral(" | ") +
            (roots.folders + roots.files).join(QLatin1Char(',')) + QStringLiteral(" | ") +
            (removable ? QStringLiteral("removable") : QStringLiteral("fixed")));
        return next(documentUpdates);
    };
    dialogs.confirmReplace = [this](const KnowledgeExtension::ReplaceOffer& offer) {
        return confirm(QStringLiteral("confirmReplace: ") + offer.name + QStringLiteral(" | ") + offer.file);
    };
    dialogs.confirmUnverified = [this](const QList<UnverifiedFile>& unverified) {
        QStringList names;
        for (const UnverifiedFile& file : unverified) names << file.name;
        return confirm(QStringLiteral("confirmUnverified: ") + names.join(QLatin1Char(',')));
    };
    // The plan is stored before the question is asked, so whileAsking can already inspect it.
    dialogs.confirmRebuild = [this](const KnowledgeRebuildPlan& plan, const QString& source) {
        rebuildPlans.append(plan);
        return confirm(QStringLiteral("confirmRebuild: ") + source);
    };
    dialogs.confirmFinish = [this](const QString& name) {
        return confirm(QStringLiteral("confirmFinish: ") + name);
    };
    dialogs.confirmRemove = [this](const KnowledgeSource& source) {
        return confirm(QStringLiteral("confirmRemove: ") + source.name);
    };
    dialogs.confirmPlainHttpSignIn = [this](const QString& address) {
        return confirm(QStringLiteral("confirmPlainHttpSignIn: ") + address);
    };
    return dialogs;
}

}  // namespace quenmar::testing
