#include "app/knowledge/KnowledgeWebsiteSession.h"

#include "app/knowledge/core/KnowledgeLatestProgress.h"

#include "app/knowledge/core/KnowledgeWebsiteText.h"

namespace quenmar {
namespace {

const QString engineReturnedNothing = QStringLiteral("The engine returned nothing.");

QString joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

KnowledgeWebsiteSession::KnowledgeWebsiteSession(Kind kind, std::shared_ptr<ExtensionRuns> engine,
                                                 KnowledgeWebsiteForm form, bool embeddingLocked)
    : kind_(std::move(kind)),
      embeddingLocked_(embeddingLocked),
      engine_(std::move(engine)),
      form_(std::move(form)),
      keptForm_(form_) {}

// The run's engine is ended with the session (KnowledgeSheetRun), here or the moment it starts.
KnowledgeWebsiteSession::~KnowledgeWebsiteSession() = default;

void KnowledgeWebsiteSession::changed() {
    if (onChange) onChange();
}

void KnowledgeWebsiteSession::say(const QString& text, bool error) {
    message_ = text;
    messageIsError_ = error;
    changed();
}

void KnowledgeWebsiteSession::replaceForm(const KnowledgeWebsiteForm& form) {
    if (form == form_) return;
    form_ = form;
    changed();
}

QString KnowledgeWebsiteSession::sourceName() const {
    return kind_.isAdd() ? form_.name : kind_.name();
}

void KnowledgeWebsiteSession::setPreview(std::optional<KnowledgeWebsitePreview> preview) {
    preview_ = std::move(preview);
    reports_.reset();
    previewReport_ = preview_ ? joined(KnowledgeWebsiteText::previewLines(*preview_)) : QString();
}

void KnowledgeWebsiteSession::preview() {
    if (!phase_.is(Phase::Case::editing)) return;
    if (const std::optional<QString> problem = form_.problem(false, true)) {
        say(*problem, true);
        return;
    }
    begin(Activity::preview, form_.previewArguments());
}

void KnowledgeWebsiteSession::startIndex() {
    if (!phase_.is(Phase::Case::editing)) return;
    if (!kind_.isAdd()) {
        begin(Activity::index, form_.refreshArguments(kind_.name()));
        return;
    }
    if (const std::optional<QString> problem = form_.problem(true, true)) {
        say(*problem, true);
        return;
    }
    begin(Activity::index, form_.addArguments());
}

void KnowledgeWebsiteSession::begin(Activity activity, const QStringList& arguments) {
    const auto lines = std::make_shared<KnowledgeWebsiteLines>();
    const qint64 run = runs_.begin(lines);
    phase_ = Phase::running(activity);
    changed();
    if (activity == Activity::preview) {
        setPreview(std::nullopt);
        previewArguments_.reset();
    }
    result_.reset();
    reports_.reset();
    progress_.reset();
    if (activity == Activity::preview) {
        say(QStringLiteral("Contacting the site. Nothing will be indexed."), false);
    } else {
        say(kind_.isAdd() ? QStringLiteral("Reading pages into a new source\u2026")
                          : QStringLiteral("Refreshing\u2026"),
            false);
    }

    auto progressed =
        latestOnMainThread<KnowledgeWebsiteProgress>(this, [this, run](KnowledgeWebsiteProgress progress) {
            if (runs_.isCurrent(run)) receive(progress);
        });
    runs_.stream(
        *engine_, arguments, std::nullopt, {},
        [lines, progressed = std::move(progressed)](const QString& line) {
            if (std::optional<KnowledgeWebsiteProgress> progress = lines->take(line))
                progressed(std::move(*progress));
        },
        [this, activity, arguments](Result<QString, ExtensionRunError> outcome,
                                    std::optional<QString> final) {
            finish(outcome, final, activity, arguments);
        });
}

void KnowledgeWebsiteSession::receive(const KnowledgeWebsiteProgress& progress) {
    if (phase_.is(Phase::Case::editing) || phase_.is(Phase::Case::saving)) return;
    progress_ = progress;
    // While stopping the message stays "Stopping…"; the record waits for the report.
    if (phase_.is(Phase::Case::running)) say(progress.sentence(), false);
}

void KnowledgeWebsiteSession::stop() {
    if (!phase_.is(Phase::Case::running)) return;
    phase_ = Phase::stopping(phase_.activity);
    changed();
    say(QStringLiteral("Stopping\u2026"), false);
    runs_.stop();
}

void KnowledgeWebsiteSession::finish(const Result<QString, ExtensionRunError>& outcome,
                                     const std::optional<QString>& final, Activity activity,
                                     const QStringList& arguments) {
    if (phase_.is(Phase::Case::editing) || phase_.is(Phase::Case::saving)) return;
    const bool stopped = phase_.is(Phase::Case::stopping);
    runs_.ended();
    progress_.reset();
    phase_ = Phase::editing();
    changed();

    const std::optional<QString> error = outcome ? std::nullopt : std::optional(outcome.error().message());
    std::optional<QString> text = final;
    if (!text && outcome && !outcome.value().isEmpty()) text = outcome.value();
    if (activity == Activity::preview) {
        finishPreview(text, error, arguments, stopped);
    } else {
        finishIndex(text, error, stopped);
    }
}

void KnowledgeWebsiteSession::finishPreview(const std::optional<QString>& text,
                                            const std::optional<QString>& error, const QStringList& arguments,
                                            bool stopped) {
    std::optional<KnowledgeWebsitePreview> preview =
        text ? decodeJsonDocument<KnowledgeWebsitePreview>(text->toUtf8()) : std::nullopt;
    if (!preview) {
        if (stopped) {
            say(QStringLiteral("Stopped before anything was found."), false);
        } else {
            say(error.value_or(engineReturnedNothing), true);
        }
        return;
    }
    const bool failed = preview->outcome == QStringLiteral("failed");
    const std::optional<QString> previewError = preview->error;
    setPreview(std::move(preview));
    previewArguments_ = arguments;
    if (stopped) {
        say(QStringLiteral("Stopped. What was found before the stop is shown; nothing was indexed."), failed);
    } else if (failed) {
        say(previewError.value_or(error.value_or(QStringLiteral("No page could be read."))), true);
    } else {
        say(QStringLiteral("Preview ready. Nothing was indexed."), false);
    }
}

void KnowledgeWebsiteSession::finishIndex(const std::optional<QString>& text,
                                          const std::optional<QString>& error, bool stopped) {
    result_ = text ? decodeJsonDocument<KnowledgeWebsiteResult>(text->toUtf8()) : std::nullopt;
    reports_.reset();
    if (result_) {
        const bool failed = result_->outcome == QStringLiteral("failed") ||
                            (result_->outcome == QStringLiteral("stopped") && result_->installed != true);
        const QStringList lines = KnowledgeWebsiteText::resultLines(*result_, sourceName());
        say(lines.isEmpty() ? QString() : lines.first(), failed && !stopped);
    } else if (stopped) {
        say(QStringLiteral("Stopped. Nothing was added."), false);
    } else {
        say(error.value_or(engineReturnedNothing), true);
    }
    if (result_ && result_->installed == true) keptForm_ = form_;
    // A slot may drop the session: keep what the next call needs.
    const bool installed = !result_ || result_->installed == true;
    const WorkEvent::Outcome outcome = workOutcome(result_, stopped);
    const auto indexFinished = onIndexFinished;
    if (onFinished) onFinished(installed);
    if (indexFinished) indexFinished(outcome);
}

void KnowledgeWebsiteSession::saveSettings() {
    if (!phase_.is(Phase::Case::editing) || kind_.isAdd()) return;
    if (const std::optional<QString> problem = form_.problem(false, false)) {
        say(*problem, true);
        return;
    }
    // A save streams nothing: its run has no lines to sort.
    const qint64 run = runs_.begin(nullptr);
    phase_ = Phase::saving();
    changed();
    say(QStringLiteral("Saving\u2026"), false);
    engine_->runExtension(
        form_.settingsArguments(kind_.name()), std::nullopt, {}, false,
        runs_.toMainThread<Result<QString, ExtensionRunError>>(
            run, [this, saved = form_](Result<QString, ExtensionRunError> outcome) {
                if (!phase_.is(Phase::Case::saving)) return;
                phase_ = Phase::editing();
                changed();
                if (!outcome) {
                    say(outcome.error().message(), true);
                    return;
                }
                keptForm_ = saved;
                say(QStringLiteral("Saved. Nothing was fetched and no page changed. Press Refresh to "
                                   "read the pages again under these settings."),
                    false);
                if (onFinished) onFinished(true);
            }));
}

void KnowledgeWebsiteSession::invalidate() {
    runs_.abandon();
    progress_.reset();
    phase_ = Phase::editing();
    changed();
}

WorkEvent::Outcome KnowledgeWebsiteSession::workOutcome(const std::optional<KnowledgeWebsiteResult>& result,
                                                        bool stopped) {
    return indexingOutcome(result ? std::optional<QString>(result->outcome) : std::nullopt, stopped);
}

QString KnowledgeWebsiteSession::outputProgress() const {
    if (!progress_ || !(phase_.is(Phase::Case::running) || phase_.is(Phase::Case::stopping))) return {};
    QString text = progress_->sentence();
    if (progress_->current && !progress_->current->isEmpty())
        text += QStringLiteral("\n  ") + *progress_->current;
    for (const QString& limit : progress_->limitsReached.value_or(QStringList{}))
        text += QStringLiteral("\nLimit reached so far: ") + limit;
    for (const QString& warning : progress_->warnings.value_or(QStringList{}))
        text += QStringLiteral("\nNote: ") + warning;
    return text;
}

QString KnowledgeWebsiteSession::outputReports() const {
    const bool stale = preview_ && previewArguments_ != form_.previewArguments();
    const QString name = result_ ? sourceName() : QString();
    if (reports_ && reports_->stale == stale && reports_->name == name) return reports_->text;
    QStringList parts;
    if (stale) {
        parts << QStringLiteral(
            "This preview was made with other values than the ones typed now. Preview again to see the "
            "effect of the change.");
    }
    if (!previewReport_.isEmpty()) parts << previewReport_;
    if (result_) {
        const QString lines = joined(KnowledgeWebsiteText::resultLines(*result_, name));
        if (!lines.isEmpty()) parts << lines;
    }
    reports_ = Reports{stale, name, joined(parts)};
    return reports_->text;
}

QString KnowledgeWebsiteSession::outputText() const {
    QStringList parts{outputProgress(), outputReports()};
    parts.removeAll(QString());
    return joined(parts);
}

}  // namespace quenmar
