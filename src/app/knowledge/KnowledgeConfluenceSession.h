#pragma once

// The model behind one Confluence sheet: the form, at most one engine run at a time (list the spaces the
// account sees, count the pages of the chosen scope, or read the pages into the source), its progress and
// outcome in a one-line message and a report, Stop, Continue, and the sign-in kept after pages were read.
//
// A typed token or password reaches the engine on standard input (listing, counting, adding) or in the
// run's secrets under "kbwiki/<source>" (updating); it is kept in the keyring only once an index run
// installed pages, and then wiped from the form. The kept sign-in is read when the session is made, after
// each save and when Refresh needs it, never on a redraw: reading a locked keyring can ask the user to
// unlock it. A session (adding or updating) sends a sign-in to a plain http:// address only after the user
// agreed to that very address.
//
// Main thread only. Engine reports come back through deliverOn and are dropped once their run is no longer
// current (Stop, invalidate(), a newer run) or the session is gone; an engine started for a run that was
// given up is ended at once.

#include "app/engine/ExtensionRuns.h"
#include "app/knowledge/KnowledgeSheetRun.h"
#include "app/knowledge/core/KnowledgeConfluenceForm.h"
#include "app/knowledge/core/KnowledgeConfluenceLines.h"
#include "app/knowledge/core/KnowledgeConfluenceReplies.h"
#include "app/knowledge/core/KnowledgeConfluenceResult.h"
#include "app/ui/Dialogs.h"
#include "app/ui/WorkEvent.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

class ConnectionSecretStoring;

class KnowledgeConfluenceSession final : public QObject {
    Q_OBJECT

public:
    // What the sheet is for: adding a source, or updating (refreshing) the named one.
    class Kind {
    public:
        static Kind add() { return Kind(std::nullopt); }
        static Kind refresh(QString source) { return Kind(std::move(source)); }
        bool isAdd() const { return !source_; }
        // The source an update session refreshes; empty for an add session.
        QString refreshedSource() const { return source_.value_or(QString()); }
        bool operator==(const Kind&) const = default;

    private:
        explicit Kind(std::optional<QString> source) : source_(std::move(source)) {}
        std::optional<QString> source_;
    };

    enum class Activity { spaces, count, index };

    struct Phase {
        enum class Step { editing, running, stopping };
        Step step = Step::editing;
        Activity activity = Activity::spaces;  // the run's; meaningless while editing

        bool isEditing() const { return step == Step::editing; }
        bool operator==(const Phase& other) const {
            return step == other.step && (step == Step::editing || activity == other.activity);
        }
    };

    // What the keyring said when the kept sign-in was last read.
    enum class SignIn { notKept, kept, unreadable };

    // `engine` runs the commands; its connection-secret store keeps the sign-in.
    KnowledgeConfluenceSession(Kind kind, std::shared_ptr<ExtensionRuns> engine, KnowledgeConfluenceForm form,
                               QObject* parent = nullptr);
    ~KnowledgeConfluenceSession() override;

    const Kind& kind() const { return kind_; }
    const KnowledgeConfluenceForm& form() const { return form_; }
    // Replaces the form and announces the change.
    void setForm(KnowledgeConfluenceForm form);
    // The form holds what was typed and never taken: it differs from the form the session opened with, or
    // from the one an index run last put pages in with, by more than blanks.
    bool holdsUnsavedForm() const { return form_.withTextsTrimmed() != keptForm_.withTextsTrimmed(); }
    const Phase& phase() const { return phase_; }
    const QList<KnowledgeConfluenceSpace>& spaces() const { return spaces_; }
    const QString& spaceNote() const { return spaceNote_; }
    const std::optional<KnowledgeConfluenceCount>& count() const { return count_; }
    const std::optional<KnowledgeConfluenceResult>& result() const { return result_; }
    const std::optional<KnowledgeConfluenceProgress>& progress() const { return progress_; }
    const QString& message() const { return message_; }
    bool messageIsError() const { return messageIsError_; }
    // The source this session created, once an add run installed it.
    const std::optional<QString>& madeSource() const { return madeSource_; }
    // The refreshed source, else the one made, else the form's name.
    QString sourceName() const;

    // Starts a run; each does nothing unless the session is editing, and shows a form problem as an
    // error instead. A plain http:// address needs `consent` first, on an add or an update.
    void listSpaces();
    void countPages();
    void startIndex();
    void continueRun();
    void start(Activity activity);
    // Continue may be offered: editing, and the last index run installed pages and left some unread.
    bool canContinue() const;
    // Asks the running command to stop: its engine is ended now, or the moment it starts.
    void stop();
    // Abandons whatever runs and returns to editing, wiping the typed secret; the outputs and the message
    // stay, and no finish is reported for the abandoned run.
    void invalidate();

    // The question to ask before `activity` may start: only while the address is plain http:// without
    // consent for exactly that address (and, on an add session, once the form passes the activity's
    // checks).
    struct Consent {
        ui::Alert alert;
        QString address;  // the trimmed address the answer is for
    };
    std::optional<Consent> consentNeeded(Activity activity) const;
    // The user agreed to send the sign-in to this address.
    void consent(const QString& address);
    // A button's press: asks the consent question as a sheet on `window` when it is needed, then starts
    // the activity if the user agreed.
    void press(Activity activity, ui::Dialogs& dialogs, QObject* window);

    // What the keyring said at the last read, and why a read failed.
    SignIn signIn() const { return signIn_; }
    bool signInIsKept() const { return signIn_ == SignIn::kept; }
    const QString& signInError() const { return signInError_; }

    // The report under the message: the progress of the run, then the last listing, count and result.
    QString outputText() const;
    // Its two parts: the lines of the run in progress, which change with every progress line, and the
    // reports of the last runs, which do not (the same text is handed back until one of them changes).
    QString outputProgress() const;
    QString outputReports() const;

    static WorkEvent::Outcome workOutcome(const std::optional<KnowledgeConfluenceResult>& result,
                                          bool stopped);

    // Redraw request; set by the sheet.
    std::function<void()> onChange;
    // An index run that was not abandoned ended: whether a source now holds its pages (or no result was
    // read), then its outcome. Set by the knowledge pane.
    std::function<void(bool)> onFinished;
    std::function<void(WorkEvent::Outcome)> onIndexFinished;

private:
    void changed();
    void say(const QString& text, bool error);
    void setPhase(Phase phase);
    void refresh(const QString& source);
    void begin(Activity activity, const QStringList& arguments, std::optional<QByteArray> input,
               ConnectionSecrets secrets);
    void receive(const KnowledgeConfluenceProgress& progress);
    void finish(Result<QString, ExtensionRunError> outcome, std::optional<QString> final, Activity activity);
    void finishListing(const std::optional<QString>& error, const std::optional<QString>& payload,
                       Activity activity, bool stopped);
    void finishIndex(const std::optional<QString>& error, const std::optional<QString>& payload,
                     bool stopped);
    void keepSignIn(const QString& source);
    void readSignIn();
    bool hasConsent() const;

    Kind kind_;
    std::shared_ptr<ExtensionRuns> engine_;
    std::shared_ptr<ConnectionSecretStoring> keeper_;
    KnowledgeConfluenceForm form_;
    KnowledgeConfluenceForm keptForm_;
    Phase phase_;
    QList<KnowledgeConfluenceSpace> spaces_;
    QString spaceNote_;
    std::optional<KnowledgeConfluenceCount> count_;
    std::optional<KnowledgeConfluenceResult> result_;
    std::optional<KnowledgeConfluenceProgress> progress_;
    QString message_;
    bool messageIsError_ = false;
    std::optional<QString> madeSource_;
    SignIn signIn_ = SignIn::notKept;
    QString signInError_;
    std::optional<QString> consentedAddress_;
    KnowledgeSheetRun runs_;
    // The reports for the source name they were made with; a progress line does not remake them.
    mutable std::optional<std::pair<QString, QString>> reports_;
};

}  // namespace quenmar
