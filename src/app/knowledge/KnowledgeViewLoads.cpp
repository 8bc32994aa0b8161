// The knowledge pane's streamed loads: adding and updating documents, adding bundles and loading them into
// a source, building the official documentation, replacing a whole source, and the rebuild run. One load
// runs at a time (the plan disables every other action while `working`), so no run counter is kept: the
// engine's progress reaches the main thread before its completion.

#include "app/engine/OperandName.h"
#include "app/knowledge/KnowledgeViewController.h"
#include "app/knowledge/core/KnowledgeChangeCommands.h"
#include "app/knowledge/core/KnowledgeLatestProgress.h"
#include "app/knowledge/core/KnowledgeText.h"
#include "common/DeliverOn.h"

#include <QFileInfo>

namespace quenmar {

namespace {

const QStringList bundleExtensions = {QStringLiteral("sqlite"), QStringLiteral("qnb")};
const QString nameTitle = QStringLiteral("Name this source");

}  // namespace

std::optional<QString> KnowledgeViewController::validated(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    if (OperandName::isValid(*name)) return name;
    showError(OperandName::rule());
    return std::nullopt;
}

void KnowledgeViewController::addDocuments() {
    const std::optional<KnowledgeDocumentRoots> chosen = dialogs_.chooseDocuments(
        QStringLiteral("Choose a folder, or HTML, Word, PDF, Markdown and text files"));
    if (!chosen) return;
    const QString first = !chosen->folders.isEmpty() ? chosen->folders.first()
                          : !chosen->files.isEmpty() ? chosen->files.first()
                                                     : QString();
    const std::optional<QString> name = validated(
        dialogs_.askName(KnowledgeText::proposedName(first), nameTitle,
                         QStringLiteral("Reading ") + QFileInfo(first).fileName() + QStringLiteral(".")));
    if (!name) return;
    replaceOffer_.reset();
    updateEnabled();
    runLoad({KnowledgeExtension::addDocumentsArguments(*name, chosen->folders, chosen->files),
             *name,
             QStringLiteral("Reading documents into"),
             std::nullopt,
             chosen,
             false,
             {}});
}

void KnowledgeViewController::updateDocuments() {
    const std::optional<KnowledgeSource> source = selectedSource();
    if (!source || source->kind != QStringLiteral("documents")) return;
    const QString name = source->name;
    const auto remembered = KnowledgeDocumentLinks::load(preferences_);
    const KnowledgeStatus* status = statusOf(name);
    KnowledgeUpdateTarget target = KnowledgeUpdateTarget::make(
        remembered.contains(name) ? std::optional(remembered.value(name)) : std::nullopt,
        status && status->roots ? *status->roots : QStringList());
    std::optional<QString> question;
    if (!target.missing.isEmpty()) {
        question = name + QStringLiteral(" was made from ") + target.missing.join(QStringLiteral(", ")) +
                   QStringLiteral(", which no longer exists. Choose where its documents are now.");
        showError(*question);
    } else if (target.folders.isEmpty() && target.files.isEmpty()) {
        question =
            QStringLiteral("Choose the folder, or the files, ") + name + QStringLiteral(" was made from");
    }
    if (question) {
        const std::optional<KnowledgeDocumentRoots> chosen = dialogs_.chooseDocuments(*question);
        if (!chosen) return;
        target.folders << chosen->folders;
        target.files << chosen->files;
    }
    const KnowledgeDocumentRoots roots{target.folders, target.files};
    const std::optional<bool> removeGone =
        dialogs_.confirmDocumentUpdate(name, roots, !roots.folders.isEmpty());
    if (!removeGone) return;
    runLoad({KnowledgeExtension::importDocumentsArguments(name, roots.folders, roots.files, *removeGone),
             name,
             QStringLiteral("Updating"),
             std::nullopt,
             roots,
             false,
             {}});
}

void KnowledgeViewController::addBundle() {
    const std::optional<QString> file = dialogs_.openFile(
        QStringLiteral("Choose a knowledge bundle (.sqlite, or .qnb with its .sha256 beside it)"),
        bundleExtensions);
    if (!file) return;
    const std::optional<QString> name = validated(
        dialogs_.askName(KnowledgeText::proposedName(*file), nameTitle,
                         QStringLiteral("Loading ") + QFileInfo(*file).fileName() + QStringLiteral(".")));
    if (!name) return;
    runLoad({{QStringLiteral("knowledge"), QStringLiteral("add"), *name, QStringLiteral("--bundle"), *file,
              QStringLiteral("--json")},
             *name,
             QStringLiteral("Adding"),
             std::nullopt,
             std::nullopt,
             false,
             {}});
}

void KnowledgeViewController::importIntoStore() {
    const std::optional<KnowledgeSource> source = selectedSource();
    if (!source || source->shipped.value_or(false)) {
        showError(QStringLiteral("Select the source to load the bundle into."));
        return;
    }
    const std::optional<QString> file =
        dialogs_.openFile(QStringLiteral("Choose a bundle to load into ") + source->name, bundleExtensions);
    if (!file) return;
    startImport(*source, *file);
}

void KnowledgeViewController::startImport(const KnowledgeSource& source, const QString& file) {
    replaceOffer_.reset();
    updateEnabled();
    runLoad({KnowledgeExtension::importArguments(source.name, file, false),
             source.name,
             QStringLiteral("Adding versions to"),
             file,
             std::nullopt,
             false,
             {}});
}

void KnowledgeViewController::addPostgresqlDocs() {
    const KnowledgeExtension::PostgresqlDocsOffer offer = KnowledgeExtension::postgresqlDocsOffer(sources_);
    using Offer = KnowledgeExtension::PostgresqlDocsOffer::Case;
    if (offer.kind() != Offer::add && offer.kind() != Offer::update) return;
    const bool existing = offer.kind() == Offer::update;
    const std::optional<QStringList> versions =
        dialogs_.chooseVersions(existing ? offer.versions() : QStringList());
    if (!versions) return;
    if (versions->isEmpty()) {
        showError(QStringLiteral("Choose at least one PostgreSQL version."));
        return;
    }
    replaceOffer_.reset();
    updateEnabled();
    runLoad({KnowledgeExtension::postgresqlDocsArguments(*versions, existing),
             QStringLiteral("postgresql-docs"),
             QStringLiteral("Building PostgreSQL ") + versions->join(QStringLiteral(", ")) +
                 QStringLiteral(" documentation in"),
             std::nullopt,
             std::nullopt,
             true,
             {}});
}

void KnowledgeViewController::replaceWholeSource() {
    if (!replaceOffer_) return;
    const KnowledgeExtension::ReplaceOffer offer = *replaceOffer_;
    if (!dialogs_.confirmReplace(offer)) return;
    replaceOffer_.reset();
    updateEnabled();
    runLoad({KnowledgeExtension::importArguments(offer.name, offer.file, true),
             offer.name,
             QStringLiteral("Replacing"),
             std::nullopt,
             std::nullopt,
             false,
             {}});
}

void KnowledgeViewController::stop() {
    if (!runningProcess_ || !runningProcess_->isRunning()) return;
    stopRequested_ = true;
    progressText_ = QStringLiteral("Stopping…");
    updateEnabled();
    runningProcess_->terminate();
}

void KnowledgeViewController::runLoad(Load load) {
    working_ = true;
    stopRequested_ = false;
    spinning_ = true;
    progressText_ = load.verb + QLatin1Char(' ') + load.name + QStringLiteral("…");
    updateEnabled();
    show({QString(), ui::Tone::secondary});
    const QStringList arguments = load.arguments;
    KnowledgeExtension::load(
        arguments, runner_,
        latestOnMainThread<KnowledgeProgress>(this,
                                              [this](const KnowledgeProgress& progress) {
                                                  if (!working_) return;  // a report that outlived its run
                                                  showProgressText(progress.sentence());
                                              }),
        deliverOn(this,
                  [this](std::shared_ptr<RunningEngine> process) {
                      runningProcess_ = std::move(process);
                      updateEnabled();
                  }),
        deliverOn(this, [this, load = std::move(load)](Result<QString, ExtensionRunError> outcome) {
            finishLoad(load, outcome);
        }));
}

void KnowledgeViewController::finishLoad(const Load& load,
                                         const Result<QString, ExtensionRunError>& outcome) {
    const bool stopped = stopRequested_;
    working_ = false;
    runningProcess_.reset();
    stopRequested_ = false;
    spinning_ = false;
    progressText_.clear();
    updateEnabled();

    WorkEvent::Outcome work = WorkEvent::Outcome::finished;
    if (!outcome && stopped) {
        announceChange({load.name});
        selectAfterReload_ = load.name;  // for the Test the sentence asks for
        show({QStringLiteral("Stopped. Press Test to see what the source holds, and import again to finish."),
              ui::Tone::secondary});
        work = WorkEvent::Outcome::stopped;
    } else if (!outcome) {
        const QString description = outcome.error().message();
        if (load.file) {
            if (KnowledgeText::isModelMismatch(description))
                replaceOffer_ = KnowledgeExtension::ReplaceOffer{load.name, *load.file};
            else
                replaceOffer_.reset();
            updateEnabled();
        }
        const QList<UnverifiedFile> files =
            load.rerunnable ? KnowledgeExtension::unverifiedFiles(description) : QList<UnverifiedFile>();
        if (!files.isEmpty()) {
            QStringList names;
            for (const UnverifiedFile& file : files) names << file.name;
            showError(QStringLiteral("Nothing was built: PostgreSQL publishes no checksum for ") +
                      names.join(QStringLiteral(", ")) + QStringLiteral("."));
            reload();
            confirmUnverified(files, load);
            return;
        }
        showError(description);
        work = WorkEvent::Outcome::failed;
    } else {
        if (load.roots) KnowledgeDocumentLinks::remember(load.roots, load.name, preferences_);
        announceChange({load.name});
        const ui::StatusText status =
            load.sentence ? load.sentence(outcome.value())
                          : ui::StatusText{KnowledgeExtension::loadedSentence(outcome.value(), load.name),
                                           ui::Tone::secondary};
        // The sentence speaks of the source (and may ask for Test, which needs it selected): it is selected.
        selectAfterReload_ = load.name;
        show(status);
    }
    notifyIndexing(load.name, work);
    reload();
}

void KnowledgeViewController::confirmUnverified(const QList<UnverifiedFile>& files, const Load& refused) {
    if (!dialogs_.confirmUnverified(files)) return;
    runLoad({KnowledgeExtension::confirmedArguments(refused.arguments, files),
             refused.name,
             refused.verb,
             std::nullopt,
             std::nullopt,
             false,
             {}});
}

}  // namespace quenmar
