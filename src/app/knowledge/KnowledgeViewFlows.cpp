// The website and Confluence flows: the pane makes the session, keeps it while its sheet is open (with
// `working` on, so no second sheet or action starts), and reacts to the end of its index runs. Callbacks
// hold the pane and the session weakly and act only while the pane's field still holds that session.

#include "app/knowledge/KnowledgeConfluenceSession.h"
#include "app/knowledge/KnowledgeViewController.h"
#include "app/knowledge/KnowledgeWebsiteSession.h"
#include "app/knowledge/core/KnowledgeConfluenceForm.h"
#include "app/knowledge/core/KnowledgeWebsiteForm.h"

#include <QPointer>

namespace quenmar {

namespace {

// A new website has its name only in the form being typed, while a refresh carries the name of its
// source in its kind. The name can therefore still change while an add sheet is open.
QString sessionName(const KnowledgeWebsiteSession& session) {
    return session.kind().isAdd() ? session.form().name : session.kind().name();
}

QString sessionName(const KnowledgeConfluenceSession& session) {
    return session.sourceName();
}

// A session without a result, or a result that does not say, counts as not installed, so no change
// is announced for it.
bool installed(const KnowledgeWebsiteSession& session) {
    return session.result() && session.result()->installed.value_or(false);
}

bool installed(const KnowledgeConfluenceSession& session) {
    return session.result() && session.result()->installed.value_or(false);
}

// A website result that reports what was not indexed: the reloaded list selects the source to show it.
bool reportsUnindexed(const KnowledgeWebsiteSession& session) {
    if (!session.result() || !session.result()->unindexed) return false;
    // Either part is enough. No sections but one preserved entry gives true; no sections and
    // nothing preserved gives false.
    return session.result()->unindexed->sections >= 1 || !session.result()->unindexed->preserved.isEmpty();
}

// Gives `openFlow` the same call for both session types; a Confluence result never asks for its
// source to be selected.
bool reportsUnindexed(const KnowledgeConfluenceSession&) {
    return false;
}

bool isAdd(const KnowledgeWebsiteSession& session) {
    return session.kind().isAdd();
}

bool isAdd(const KnowledgeConfluenceSession& session) {
    return session.kind().isAdd();
}

}  // namespace

// Opens a session's sheet; one frame for both kinds of sheet.
template <class Session>
void KnowledgeViewController::openFlow(
    std::shared_ptr<Session> KnowledgeViewController::*field, std::shared_ptr<Session> session,
    const std::function<void(std::shared_ptr<Session>, QObject*, std::function<void()>)>& present) {
    // An earlier session of the same kind is invalidated while the field still points to it. Once
    // the field is overwritten, its callbacks fail the `current` check.
    if (this->*field) (this->*field)->invalidate();
    // An offer to replace a whole source does not survive the start of a flow. The plan takes its
    // presence as input, so the buttons are updated right after.
    replaceOffer_.reset();
    updateEnabled();
    this->*field = session;
    setWorking(true);
    const QPointer<KnowledgeViewController> pane(this);
    // The session stores the callbacks set below. A strong pointer captured in them would make the
    // session own itself and never be freed.
    const std::weak_ptr<Session> weak = session;
    // Returns the session only while the pane exists and its field still holds this very one, and
    // null otherwise. The returned pointer keeps the session alive for the length of the callback.
    auto current = [pane, weak, field]() -> std::shared_ptr<Session> {
        const std::shared_ptr<Session> held = weak.lock();
        if (!pane || !held || pane->*field != held) return nullptr;
        return held;
    };
    // Only sends the notification. Lists and statuses are refreshed by `onFinished`.
    session->onIndexFinished = [pane, current](WorkEvent::Outcome outcome) {
        if (const std::shared_ptr<Session> held = current())
            pane->notifyIndexing(sessionName(*held), outcome);
    };
    session->onFinished = [pane, current](bool) {
        const std::shared_ptr<Session> held = current();
        if (!held) return;
        // The name is taken before the reload so that the announcement and the later selection
        // refer to the same source.
        const QString name = sessionName(*held);
        if (installed(*held)) pane->announceChange({name});
        // Has to be set before `reload`, which starts the read that the selection is meant for.
        if (reportsUnindexed(*held)) pane->selectAfterReload_ = name;
        // Reloads whatever the outcome was, even when nothing was installed, while the
        // announcement above needs an installed result.
        pane->reload();
    };
    // Calling an empty std::function throws, so without a presenter the work ends here with the
    // session in place.
    if (!present) return;
    present(session, view_.windowObject(), [pane, weak, field] {
        if (!pane) return;
        const std::shared_ptr<Session> held = weak.lock();
        // A close of a sheet whose session was replaced leaves the newer one alone.
        if (pane->*field != held) return;
        (pane->*field).reset();
        // Releases the busy state that was set when the sheet opened, after the field has been
        // cleared, so the buttons are redrawn with no sheet open.
        pane->setWorking(false);
    });
}

void KnowledgeViewController::openWebsite(std::shared_ptr<KnowledgeWebsiteSession> session) {
    // The member pointer tells the shared frame which field to guard, so a website session and a
    // Confluence session are tracked separately.
    openFlow(&KnowledgeViewController::websiteSession_, std::move(session), dialogs_.website);
}

void KnowledgeViewController::openConfluence(std::shared_ptr<KnowledgeConfluenceSession> session) {
    openFlow(&KnowledgeViewController::confluenceSession_, std::move(session), dialogs_.confluence);
}

void KnowledgeViewController::addWebsite() {
    updateEnabled();
    const KnowledgeActionPlan::Control choice =
        actionPlan_.addChoice(KnowledgeActionPlan::AddChoice::website);
    // The plan was refreshed just above, so a menu choice that is no longer allowed is dropped
    // without opening a sheet.
    if (!choice.shown || !choice.enabled) return;
    // True when the mode itself is locked or a service is forbidden. Before the embedding state
    // has been read it is false. A refresh passes true in the same place.
    const bool locked = embeddingState_ && (embeddingState_->isLocked(QStringLiteral("mode")) ||
                                            embeddingState_->forbidsService());
    openWebsite(std::make_shared<KnowledgeWebsiteSession>(KnowledgeWebsiteSession::Kind::add(), runner_,
                                                          KnowledgeWebsiteForm{}, locked));
}

void KnowledgeViewController::updateWebsite() {
    updateEnabled();
    const std::optional<KnowledgeSource> source = selectedSource();
    if (!source || !source->isWebsite() || !actionPlan_.update.enabled) return;
    const KnowledgeStatus* status = statusOf(source->name);
    // The separately read status comes first. If it has no website part, the summary from the
    // source list fills in, and with neither the form is built from the name and an empty value.
    std::optional<KnowledgeWebsiteStatus> website = status ? status->website : std::nullopt;
    if (!website && source->website) website = KnowledgeWebsiteStatus::fromSummary(*source->website);
    openWebsite(std::make_shared<KnowledgeWebsiteSession>(
        KnowledgeWebsiteSession::Kind::refresh(source->name), runner_,
        KnowledgeWebsiteForm::fromStatus(source->name, website), true));
}

void KnowledgeViewController::addConfluence() {
    updateEnabled();
    const KnowledgeActionPlan::Control choice =
        actionPlan_.addChoice(KnowledgeActionPlan::AddChoice::confluence);
    if (!choice.shown || !choice.enabled) return;
    openConfluence(std::make_shared<KnowledgeConfluenceSession>(KnowledgeConfluenceSession::Kind::add(),
                                                                runner_, KnowledgeConfluenceForm{}));
}

void KnowledgeViewController::updateConfluence() {
    updateEnabled();
    const std::optional<KnowledgeSource> source = selectedSource();
    if (!source || !source->isConfluence() || !actionPlan_.update.enabled) return;
    const KnowledgeStatus* status = statusOf(source->name);
    // The fallback also applies when a status exists but holds no Confluence part, not just when
    // the status is missing.
    const std::optional<KnowledgeConfluenceInfo> info =
        status && status->confluence ? status->confluence : source->confluence;
    openConfluence(std::make_shared<KnowledgeConfluenceSession>(
        KnowledgeConfluenceSession::Kind::refresh(source->name), runner_,
        KnowledgeConfluenceForm::forSource(source->name, info)));
}

// Names one piece of unsaved work at most, looking at the Confluence sheet first, then the website
// sheet, then the central store draft. With both a website form and a store draft pending, only
// the website is reported.
std::optional<QString> KnowledgeViewController::unsavedWork() const {
    const auto typed = [](const auto& session, const QString& added) -> std::optional<QString> {
        if (!session || !session->holdsUnsavedForm()) return std::nullopt;
        if (isAdd(*session)) return added;
        return QStringLiteral("Changes to %1 typed in Knowledge, not saved yet").arg(sessionName(*session));
    };
    if (auto held =
            typed(confluenceSession_, QStringLiteral("A Confluence wiki typed in Knowledge, not added yet")))
        return held;
    if (auto held = typed(websiteSession_, QStringLiteral("A website typed in Knowledge, not added yet")))
        return held;
    if (KnowledgeQuestions::storeTyped(storeDraft_))
        return QStringLiteral("A central store typed in Knowledge, not added yet");
    return std::nullopt;
}

void KnowledgeViewController::stopFlowsIfSourceChanged() {
    const std::optional<KnowledgeSource> selected = selectedSource();
    // An add is not tied to a listed source and so survives any change of selection. A refresh of
    // "docs" goes on while "docs" is selected and is invalidated when another source or none is.
    // The field stays set here; closing the sheet clears it and ends the busy state.
    auto stopIfOther = [&](auto& session) {
        if (!session || isAdd(*session)) return;
        if (!selected || selected->name != sessionName(*session)) session->invalidate();
    };
    stopIfOther(websiteSession_);
    stopIfOther(confluenceSession_);
}

}  // namespace quenmar
