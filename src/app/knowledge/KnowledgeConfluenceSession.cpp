#include "app/knowledge/KnowledgeConfluenceSession.h"

#include "app/knowledge/core/KnowledgeLatestProgress.h"

#include "app/config/ConnectionSecretStoring.h"
#include "app/knowledge/KnowledgeQuestions.h"
#include "app/knowledge/core/KnowledgeConfluenceText.h"
#include "common/TrimBlanks.h"

#include <QPointer>

#include <algorithm>

namespace quenmar {

namespace {

using Form = KnowledgeConfluenceForm;

QString startText(KnowledgeConfluenceSession::Activity activity, bool existingSource) {
    switch (activity) {
        case KnowledgeConfluenceSession::Activity::spaces:
            return QStringLiteral("Signing in and listing spaces…");
        case KnowledgeConfluenceSession::Activity::count:
            return QStringLiteral("Counting pages. Nothing is downloaded.");
        case KnowledgeConfluenceSession::Activity::index:
            break;
    }
    return existingSource ? QStringLiteral("Reading pages…")
                          : QStringLiteral("Reading pages into a new source…");
}

}  // namespace

KnowledgeConfluenceSession::KnowledgeConfluenceSession(Kind kind, std::shared_ptr<ExtensionRuns> engine,
                                                       KnowledgeConfluenceForm form, QObject* parent)
    : QObject(parent),
      kind_(std::move(kind)),
      engine_(std::move(engine)),
      keeper_(engine_ ? engine_->connectionSecrets() : nullptr),
      form_(std::move(form)),
      keptForm_(form_),
      runs_(this) {
    readSignIn();
}

KnowledgeConfluenceSession::~KnowledgeConfluenceSession() = default;

void KnowledgeConfluenceSession::setForm(KnowledgeConfluenceForm form) {
    form_ = std::move(form);
    changed();
}

QString KnowledgeConfluenceSession::sourceName() const {
    if (!kind_.isAdd()) return kind_.refreshedSource();
    return madeSource_.value_or(form_.name);
}

void KnowledgeConfluenceSession::changed() {
    if (onChange) onChange();
}

void KnowledgeConfluenceSession::say(const QString& text, bool error) {
    message_ = text;
    messageIsError_ = error;
    changed();
}

void KnowledgeConfluenceSession::setPhase(Phase phase) {
    phase_ = phase;
    changed();
}

void KnowledgeConfluenceSession::listSpaces() {
    start(Activity::spaces);
}

void KnowledgeConfluenceSession::countPages() {
    start(Activity::count);
}

void KnowledgeConfluenceSession::startIndex() {
    start(Activity::index);
}

void KnowledgeConfluenceSession::start(Activity activity) {
    if (!phase_.isEditing()) return;
    if (activity == Activity::index && !kind_.isAdd()) {
        if (hasConsent()) refresh(kind_.refreshedSource());
        return;
    }
    const bool index = activity == Activity::index;
    if (const std::optional<QString> problem = form_.problem(index, activity != Activity::spaces, true)) {
        say(*problem, true);
        return;
    }
    if (!hasConsent()) return;
    const QStringList arguments = activity == Activity::spaces  ? form_.spacesArguments()
                                  : activity == Activity::count ? form_.countArguments()
                                                                : form_.addArguments();
    // Exactly as typed, blanks included: the engine reads the secret from standard input.
    begin(activity, arguments, form_.secret.toUtf8(), {});
}

void KnowledgeConfluenceSession::continueRun() {
    if (canContinue() && hasConsent()) refresh(sourceName());
}

bool KnowledgeConfluenceSession::canContinue() const {
    return phase_.isEditing() && result_ && result_->installed == true && result_->stillNotRead &&
           result_->stillNotRead->leavesWork();
}

void KnowledgeConfluenceSession::refresh(const QString& source) {
    const QString word = Form::secretWord(form_.auth);
    if (form_.secret.isEmpty()) {
        // Read afresh: the keyring may have been unlocked, or the sign-in kept, since the last read.
        readSignIn();
        changed();
        if (signIn_ == SignIn::unreadable) {
            say(QStringLiteral("The sign-in for ") + source + QStringLiteral(" could not be read: ") +
                    signInError_ + QStringLiteral(". Unlock it, or type the ") + word +
                    QStringLiteral(" below."),
                true);
            return;
        }
        if (signIn_ != SignIn::kept) {
            say(QStringLiteral("This computer keeps no ") + word + QStringLiteral(" for ") + source +
                    QStringLiteral(
                        ". Type it below: it is kept in the keyring once the refresh has read pages."),
                true);
            return;
        }
    }
    if (form_.auth == Form::Auth::password && trimSpaceSeparators(form_.user).isEmpty()) {
        say(QStringLiteral("Type the user name."), true);
        return;
    }
    ConnectionSecrets secrets;
    if (!form_.secret.isEmpty()) secrets.insert(Form::secretAccount(source), form_.secret);
    begin(Activity::index, Form::importArguments(source, form_.auth), std::nullopt, std::move(secrets));
}

void KnowledgeConfluenceSession::begin(Activity activity, const QStringList& arguments,
                                       std::optional<QByteArray> input, ConnectionSecrets secrets) {
    const auto lines = std::make_shared<KnowledgeConfluenceLines>();
    const qint64 run = runs_.begin(lines);
    setPhase({Phase::Step::running, activity});
    switch (activity) {
        case Activity::spaces:
            spaces_.clear();
            spaceNote_.clear();
            break;
        case Activity::count:
            count_.reset();
            break;
        case Activity::index:
            result_.reset();
            break;
    }
    reports_.reset();
    progress_.reset();
    say(startText(activity, !kind_.isAdd() || madeSource_), false);
    auto progress =
        latestOnMainThread<KnowledgeConfluenceProgress>(this, [this, run](KnowledgeConfluenceProgress value) {
            if (runs_.isCurrent(run)) receive(value);
        });
    runs_.stream(
        *engine_, arguments, std::move(input), std::move(secrets),
        [lines, progress = std::move(progress)](const QString& line) {
            if (std::optional<KnowledgeConfluenceProgress> value = lines->take(line))
                progress(std::move(*value));
        },
        [this, activity](Result<QString, ExtensionRunError> outcome, std::optional<QString> final) {
            finish(std::move(outcome), std::move(final), activity);
        });
}

void KnowledgeConfluenceSession::receive(const KnowledgeConfluenceProgress& progress) {
    if (phase_.isEditing()) return;
    progress_ = progress;
    if (phase_.step == Phase::Step::running) {
        say(progress.sentence(), false);
    } else {
        // While stopping the message stays "Stopping…"; the report still follows the run.
        changed();
    }
}

void KnowledgeConfluenceSession::stop() {
    if (phase_.step != Phase::Step::running) return;
    setPhase({Phase::Step::stopping, phase_.activity});
    say(QStringLiteral("Stopping…"), false);
    runs_.stop();
}

void KnowledgeConfluenceSession::invalidate() {
    runs_.abandon();
    progress_.reset();
    form_.secret.clear();
    changed();
    setPhase({});
}

std::optional<KnowledgeConfluenceSession::Consent> KnowledgeConfluenceSession::consentNeeded(
    Activity activity) const {
    if (!phase_.isEditing() || hasConsent()) return std::nullopt;
    // An add run is asked about once its form passes; a refresh checks its sign-in itself, after.
    const bool index = activity == Activity::index;
    if (kind_.isAdd() && form_.problem(index, activity != Activity::spaces, true)) return std::nullopt;
    return Consent{KnowledgeQuestions::plainHttpSignIn(), form_.url.trimmed()};
}

void KnowledgeConfluenceSession::consent(const QString& address) {
    consentedAddress_ = address;
}

bool KnowledgeConfluenceSession::hasConsent() const {
    // Every run of this sheet sends a sign-in (typed or kept), an update's as much as an add's.
    const QString address = form_.url.trimmed();
    return !Form::isPlainHttp(address) || consentedAddress_ == address;
}

void KnowledgeConfluenceSession::press(Activity activity, ui::Dialogs& dialogs, QObject* window) {
    const std::optional<Consent> question = consentNeeded(activity);
    if (!question) {
        start(activity);
        return;
    }
    dialogs.beginAlertSheet(question->alert, window,
                            [self = QPointer<KnowledgeConfluenceSession>(this), activity,
                             address = question->address](ui::AlertAnswer answer) {
                                if (!self || answer != 0) return;
                                self->consent(address);
                                self->start(activity);
                            });
}

void KnowledgeConfluenceSession::finish(Result<QString, ExtensionRunError> outcome,
                                        std::optional<QString> final, Activity activity) {
    if (phase_.isEditing()) return;
    const bool stopped = phase_.step == Phase::Step::stopping;
    runs_.ended();
    progress_.reset();
    // Announced with the outcome below, so that nothing is drawn between the run and its answer.
    phase_ = {};
    const std::optional<QString> error =
        outcome ? std::nullopt : std::optional<QString>(outcome.error().message());
    const std::optional<QString> output =
        outcome && !outcome.value().isEmpty() ? std::optional<QString>(outcome.value()) : std::nullopt;
    const std::optional<QString> payload = final ? final : output;
    if (activity == Activity::index) {
        finishIndex(error, payload, stopped);
    } else {
        finishListing(error, payload, activity, stopped);
    }
}

void KnowledgeConfluenceSession::finishListing(const std::optional<QString>& error,
                                               const std::optional<QString>& payload, Activity activity,
                                               bool stopped) {
    const auto fail = [this, stopped](const QString& text) {
        say(stopped ? QStringLiteral("Stopped.") : text, !stopped);
    };
    const QString nothing = QStringLiteral("The engine returned nothing.");
    // The engine's own failure wins over an answer it printed before failing.
    if (error || !payload) {
        fail(error.value_or(nothing));
        return;
    }
    const QByteArray bytes = payload->toUtf8();
    if (activity == Activity::count) {
        std::optional<KnowledgeConfluenceCount> count = decodeJsonDocument<KnowledgeConfluenceCount>(bytes);
        if (!count) {
            fail(nothing);
            return;
        }
        count_ = std::move(count);
        reports_.reset();
        say(QStringLiteral("Counted. Nothing was downloaded or indexed."), false);
        return;
    }
    const std::optional<KnowledgeConfluenceTest> test = decodeJsonDocument<KnowledgeConfluenceTest>(bytes);
    if (!test) {
        fail(nothing);
        return;
    }
    spaces_ = test->spaces;
    spaceNote_ = KnowledgeConfluenceText::testLines(*test).join(QLatin1Char('\n'));
    reports_.reset();
    // The chosen spaces keep their order, less those the account no longer lists.
    KnowledgeConfluenceForm form = form_;
    form.chosenSpaces.removeIf([this](const QString& key) {
        return std::none_of(spaces_.begin(), spaces_.end(),
                            [&key](const KnowledgeConfluenceSpace& space) { return space.key == key; });
    });
    setForm(std::move(form));
    say(spaces_.isEmpty() ? QStringLiteral("Signed in. The account sees no space.")
                          : QStringLiteral("Signed in. Choose the spaces to read."),
        false);
}

void KnowledgeConfluenceSession::finishIndex(const std::optional<QString>& error,
                                             const std::optional<QString>& payload, bool stopped) {
    // An answer line counts even when the engine failed after printing it.
    std::optional<KnowledgeConfluenceResult> decoded =
        payload ? decodeJsonDocument<KnowledgeConfluenceResult>(payload->toUtf8()) : std::nullopt;
    if (!decoded) {
        say(stopped ? QStringLiteral("Stopped. Nothing was added.")
                    : error.value_or(QStringLiteral("The engine returned nothing.")),
            !stopped);
    } else {
        result_ = std::move(decoded);
        reports_.reset();
        const bool installed = result_->installed == true;
        if (installed && kind_.isAdd()) madeSource_ = form_.name;
        const bool failed = result_->outcome == QStringLiteral("failed") ||
                            (result_->outcome == QStringLiteral("stopped") && !installed);
        say(KnowledgeConfluenceText::resultLines(*result_, sourceName()).value(0), failed && !stopped);
        if (installed) {
            keepSignIn(sourceName());
            keptForm_ = form_;
        }
    }
    const bool madePages = !result_ || result_->installed == true;
    const WorkEvent::Outcome workDone = workOutcome(result_, stopped);
    // The pane may act on the first report; the second only goes to a session that still exists.
    const QPointer<KnowledgeConfluenceSession> self(this);
    if (const auto finished = onFinished) finished(madePages);
    if (!self) return;
    if (const auto indexFinished = onIndexFinished) indexFinished(workDone);
}

void KnowledgeConfluenceSession::keepSignIn(const QString& source) {
    if (form_.secret.isEmpty() || !keeper_) return;
    const Result<void, APIKeyStoreError> saved = keeper_->save(form_.secret, Form::secretAccount(source));
    if (saved) {
        // From now on the sign-in is held only in the keyring.
        form_.secret.clear();
    } else {
        message_ += QStringLiteral("\nThe sign-in could not be kept: ") + saved.error().reason() +
                    QStringLiteral(". Type it again for the next refresh.");
        messageIsError_ = true;
    }
    readSignIn();
    changed();
}

void KnowledgeConfluenceSession::readSignIn() {
    signIn_ = SignIn::notKept;
    signInError_.clear();
    const std::optional<QString> source = kind_.isAdd() ? madeSource_ : kind_.refreshedSource();
    if (!source || !keeper_) return;
    const Result<std::optional<QString>, APIKeyStoreError> loaded =
        keeper_->load(Form::secretAccount(*source));
    if (!loaded) {
        signIn_ = SignIn::unreadable;
        signInError_ = loaded.error().reason();
        return;
    }
    signIn_ = loaded.value() && !loaded.value()->isEmpty() ? SignIn::kept : SignIn::notKept;
}

QString KnowledgeConfluenceSession::outputProgress() const {
    if (!progress_ || phase_.isEditing()) return {};
    QString text = progress_->sentence();
    if (progress_->current && !progress_->current->isEmpty())
        text += QStringLiteral("\n  ") + *progress_->current;
    return text;
}

QString KnowledgeConfluenceSession::outputReports() const {
    const QString name = result_ ? sourceName() : QString();
    if (reports_ && reports_->first == name) return reports_->second;
    QStringList lines;
    if (!spaceNote_.isEmpty()) lines.append(spaceNote_);
    if (count_) lines += KnowledgeConfluenceText::countLines(*count_);
    if (result_) lines += KnowledgeConfluenceText::resultLines(*result_, name);
    reports_.emplace(name, lines.join(QLatin1Char('\n')));
    return reports_->second;
}

QString KnowledgeConfluenceSession::outputText() const {
    QStringList parts{outputProgress(), outputReports()};
    parts.removeAll(QString());
    return parts.join(QLatin1Char('\n'));
}

WorkEvent::Outcome KnowledgeConfluenceSession::workOutcome(
    const std::optional<KnowledgeConfluenceResult>& result, bool stopped) {
    return indexingOutcome(result ? std::optional<QString>(result->outcome) : std::nullopt, stopped);
}

}  // namespace quenmar
