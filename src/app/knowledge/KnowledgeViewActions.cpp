// The knowledge pane's single-shot actions: one question, one engine request, one answer. Adding a central
// store, importing an update manifest, testing, removing, and the rebuild cycle's plan, roll back and
// finish. The rebuild run itself is a streamed load.

#include "app/engine/OperandName.h"
#include "app/knowledge/KnowledgePaneText.h"
#include "app/knowledge/KnowledgeViewController.h"
#include "app/knowledge/core/KnowledgeChangeCommands.h"
#include "app/knowledge/core/KnowledgeConfluenceForm.h"
#include "app/knowledge/core/KnowledgeEmbeddingCommands.h"
#include "app/knowledge/core/KnowledgeEmbeddingExtension.h"
#include "app/knowledge/core/KnowledgeEmbeddingText.h"
#include "app/knowledge/core/KnowledgeWikiTest.h"
#include "common/DeliverOn.h"

namespace quenmar {

namespace {

using Done = std::function<void(Result<ui::StatusText, ExtensionRunError>)>;

ui::StatusText secondary(QString text) {
    return {std::move(text), ui::Tone::secondary};
}

// The status of a rollback or finish: the sentence, then the note of what the engine kept.
auto withRetainedNote(QString sentence, Done done) {
    // Adapts the engine's text reply to the status that runSingleShot expects. An error passes
    // through unchanged. For a source named docs, a note "Old index kept" gives "docs is back on
    // its previous index." with the note on the line below.
    return
        [sentence = std::move(sentence), done = std::move(done)](Result<QString, ExtensionRunError> reply) {
            if (!reply) return done(reply.error());
            done(secondary(sentence + QLatin1Char('\n') +
                           KnowledgePaneText::retainedNote(reply.value()).value_or(QString())));
        };
}

}  // namespace

// The shared course of the single-shot actions: mark the pane as working, show the waiting text,
// send the request, and handle its answer back on this object. A request has to call its Done on
// every path, failures included, because only that answer ends the working state. An empty waiting
// text leaves the present status line standing.
void KnowledgeViewController::runSingleShot(SingleShot action) {
    setWorking(true);
    if (!action.waiting.isEmpty()) show(secondary(action.waiting));
    // Taken out first because the same call moves action into the answer's closure, which would
    // empty a request still inside it.
    auto request = std::move(action.request);
    request(
        deliverOn(this, [this, action = std::move(action)](Result<ui::StatusText, ExtensionRunError> done) {
            if (!done) {
                showError(done.error().message());
                setWorking(false);
                return;
            }
            // Runs ahead of the reload, since a success step may set what the reload reads, as
            // addCentralStore does with selectAfterReload_. An error returns above, so it neither
            // runs this step nor announces or reloads anything.
            if (action.onSuccess) action.onSuccess();
            show(done.value());
            if (action.announce) announceChange({action.name});
            if (action.reload) reload();
            setWorking(false);
        }));
}

// Asks for the store, checks the form here, then saves it through the engine. The draft is emptied
// only by the success step, so a refused form or a failed save can be corrected without typing
// everything again.
void KnowledgeViewController::addCentralStore() {
    // A form refused below stays in the draft too, for the next question to correct.
    const std::optional<KnowledgeStoreForm> form = dialogs_.centralStore(storeDraft_);
    if (!form) return;
    if (!OperandName::isValid(form->name)) return showError(OperandName::rule());
    // Checked before runSingleShot, so a refusal never puts the pane into its working state. Port
    // and password are not asked for here, so an empty password passes.
    if (form->host.isEmpty() || form->database.isEmpty() || form->user.isEmpty())
        return showError(QStringLiteral("A central store needs a host, a database and a user."));
    const QString name = form->name;
    runSingleShot(
        {name, QStringLiteral("Saving ") + name + QStringLiteral("…"),
         [runner = runner_, form = *form, name](Done done) {
             // The request holds copies of the runner, the form and the name, not this object.
             // Pane members are touched only in the success step, which runs inside the handler
             // delivered to the controller.
             KnowledgeExtension::addStore(form, runner, [done, name](Result<void, ExtensionRunError> added) {
                 if (!added) return done(added.error());
                 done(secondary(QStringLiteral("Saved ") + name +
                                QStringLiteral(". Press Test to check it, then Update to load a bundle.")));
             });
         },
         true, true,
         // Selected, so that the Test and Update the sentence names are there; what was typed is taken.
         [this, name] {
             selectAfterReload_ = name;
             storeDraft_ = {};
         }});
}

void KnowledgeViewController::importManifest() {
    const std::optional<QString> file =
        dialogs_.openFile(QStringLiteral("Choose an update manifest (.json)"), QStringList());
    if (!file) return;
    // The name is empty because the import is not tied to one selected source. The engine's answer
    // is shown as it stands.
    runSingleShot({QString(),
                   QStringLiteral("Importing the manifest…"),
                   [runner = runner_, file = *file](Done done) {
                       KnowledgeExtension::importManifest(
                           file, runner, [done](Result<QString, ExtensionRunError> imported) {
                               if (!imported) return done(imported.error());
                               done(secondary(imported.value()));
                           });
                   },
                   false,
                   true,
                   {}});
}

// Tests the source and, for a Confluence source, the wiki after it, joining both into one status.
// The second check starts only when the first gave an answer; an error of the first ends the
// action.
void KnowledgeViewController::testSource() {
    const std::optional<KnowledgeSource> source = selectedSource();
    if (!source) return;
    const QString name = source->name;
    // The outer optional says whether to check the wiki at all, the inner one whether its details
    // are known. A Confluence source without details therefore still gets its wiki check, with an
    // empty inner value.
    std::optional<std::optional<KnowledgeConfluenceInfo>> wiki;  // set for a Confluence source
    if (source->isConfluence()) {
        const KnowledgeStatus* status = statusOf(name);
        // The details in the status win; the source's own entry is used when there is no status or
        // it has none.
        wiki = status && status->confluence ? status->confluence : source->confluence;
        // The wiki check signs in with the kept sign-in: over plain http only once the user agreed, as
        // adding and updating ask.
        const QString address = *wiki && (*wiki)->baseUrl ? (*wiki)->baseUrl->trimmed() : QString();
        // Asked before the action starts, so declining leaves the pane as it was and sends
        // nothing.
        if (KnowledgeConfluenceForm::isPlainHttp(address) && !dialogs_.confirmPlainHttpSignIn(address))
            return;
    }
    runSingleShot(
        {name,
         QStringLiteral("Testing ") + name + QStringLiteral("…"),
         [runner = runner_, name, wiki](Done done) {
             KnowledgeExtension::test(
                 name, runner,
                 // The runner may keep this completion: held weakly.
                 [weakRunner = std::weak_ptr(runner), name, wiki,
                  done](Result<KnowledgeTestResult, ExtensionRunError> tested) {
                     if (!tested) return done(tested.error());
                     const QString report =
                         tested.value().headline(name) + QLatin1Char('\n') + tested.value().summary();
                     // A test that answers but is not ok turns the status red, and a wiki check
                     // that succeeds afterwards keeps that colour.
                     const ui::Tone tone = tested.value().ok ? ui::Tone::secondary : ui::Tone::red;
                     const std::shared_ptr<ExtensionRuns> runner = weakRunner.lock();
                     // When the runner is gone, the finished first report is still delivered.
                     // Returning without calling done would leave the pane working.
                     if (!wiki || !runner) return done(ui::StatusText{report, tone});
                     KnowledgeExtension::testWiki(
                         name, *wiki, runner,
                         [report, tone, done](Result<QStringList, ExtensionRunError> lines) {
                             // A failed wiki check is passed on as a status, not as an error:
                             // runSingleShot shows just the message of an error, and the report of
                             // the first test would be lost.
                             if (lines)
                                 done(ui::StatusText{report + QStringLiteral("\nWiki check:\n") +
                                                         lines.value().join(QLatin1Char('\n')),
                                                     tone});
                             else
                                 done(ui::StatusText{report + QStringLiteral("\nWiki check failed: ") +
                                                         lines.error().message(),
                                                     ui::Tone::red});
                         });
                 });
         },
         false,
         false,
         {}});
}

void KnowledgeViewController::removeSource() {
    const std::optional<KnowledgeSource> source = selectedSource();
    // The question is reached only with a source selected, since it needs that source to choose
    // its wording.
    if (!source || !dialogs_.confirmRemove(*source)) return;
    const QString name = source->name;
    runSingleShot(
        {name, QString(),
         [runner = runner_, name](Done done) {
             KnowledgeExtension::remove(
                 name, runner, [done, name](Result<KnowledgeExtension::Removal, ExtensionRunError> removed) {
                     if (!removed) return done(removed.error());
                     // The source is gone even though its secret was left behind, so this counts
                     // as success: the remembered document links are still cleared and the list
                     // still reloads. The red tone makes the remainder stand out.
                     if (removed.value().secretLeft)
                         return done(ui::StatusText{QStringLiteral("Removed ") + name + QStringLiteral(". ") +
                                                        *removed.value().secretLeft,
                                                    ui::Tone::red});
                     done(secondary(QStringLiteral("Removed ") + name + QStringLiteral(".")));
                 });
         },
         true, true, [this, name] { KnowledgeDocumentLinks::remember(std::nullopt, name, preferences_); }});
}

// Starts without a question, unlike finishRebuild, which asks first because it ends the chance to
// roll back.
void KnowledgeViewController::rollBackRebuild() {
    const std::optional<KnowledgeSource> source = selectedSource();
    if (!source) return;
    const QString name = source->name;
    runSingleShot(
        {name,
         QString(),
         [runner = runner_, name](Done done) {
             KnowledgeExtension::rollbackRebuild(
                 name, runner,
                 withRetainedNote(name + QStringLiteral(" is back on its previous index."), std::move(done)));
         },
         true,
         true,
         {}});
}

void KnowledgeViewController::finishRebuild() {
    const std::optional<KnowledgeSource> source = selectedSource();
    // Declining returns before anything is sent, with the status line unchanged.
    if (!source || !dialogs_.confirmFinish(source->name)) return;
    const QString name = source->name;
    runSingleShot({name,
                   QString(),
                   [runner = runner_, name](Done done) {
                       KnowledgeExtension::finishRebuild(
                           name, runner,
                           withRetainedNote(QStringLiteral("The rollback window of ") + name +
                                                QStringLiteral(" has ended."),
                                            std::move(done)));
                   },
                   true,
                   true,
                   {}});
}

// Works in two steps: the engine first plans the rebuild, and only a confirmed plan starts the
// load. It manages the working state itself instead of using runSingleShot, because the answer
// leads to a question and perhaps a long run, not to a final status.
void KnowledgeViewController::rebuildWithProfile() {
    const std::optional<KnowledgeSource> source = selectedSource();
    if (!source) return;
    const QString name = source->name;
    std::optional<QString> copy;
    // Only a shipped source gets a copy name; for others copy stays empty and the rebuild applies
    // to the source itself. A source pg is offered "pg-org". Without an accepted name the method
    // ends before any request.
    if (source->shipped.value_or(false)) {
        copy = validated(
            dialogs_.askName(name + QStringLiteral("-org"), QStringLiteral("Name the copy"),
                             QStringLiteral("The bundle shipped with the app is never changed. The copy "
                                            "is indexed with the default for new sources.")));
        if (!copy) return;
    }
    setWorking(true);
    show(secondary(QStringLiteral("Checking what a rebuild of ") + name +
                   QStringLiteral(" would do. Nothing is sent or changed.")));
    KnowledgeExtension::rebuildPlan(
        name, copy, runner_,
        deliverOn(
            this, [this, name, copy](Result<std::optional<KnowledgeRebuildPlan>, ExtensionRunError> plan) {
                // Ended before the branches below, because each of them either returns, opens the
                // question or hands over to runLoad.
                setWorking(false);
                if (!plan) return showError(plan.error().message());
                // An answer without a plan is not a failure, so it gets an ordinary status instead
                // of an error.
                if (!plan.value())
                    return show(
                        secondary(name + QStringLiteral(" already uses this profile, so there is nothing to "
                                                        "rebuild.")));
                if (!dialogs_.confirmRebuild(*plan.value(), name))
                    return show(secondary(QStringLiteral("Nothing was changed.")));
                // An open replace offer is dropped only once the rebuild is confirmed; declining
                // keeps it. The buttons are refreshed after the reset so that they follow the new
                // state.
                replaceOffer_.reset();
                updateEnabled();
                // With copy "pg-org" the load and its closing sentence name pg-org, while the
                // arguments still carry the source pg as well.
                const QString target = copy.value_or(name);
                runLoad({KnowledgeEmbeddingCommands::rebuildArguments(name, copy), target,
                         QStringLiteral("Rebuilding"), std::nullopt, std::nullopt, false,
                         [target](const QString& output) {
                             return KnowledgeEmbeddingText::rebuiltSentence(output, target);
                         }});
            }));
}

}  // namespace quenmar
