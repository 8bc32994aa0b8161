#pragma once

// The controller behind one website sheet: it holds the form the sheet edits, starts the engine runs of a
// website source (preview, add and index, refresh, save settings), reads the lines they stream, keeps the
// latest progress, preview and result, and writes the message line and the report the sheet shows. The
// pane and the sheet share it; everything here lives on the main thread.
//
// Engine callbacks reach it only through deliverOn, carrying the number of the run they belong to; a
// report of a run that is no longer current is dropped. A run the session gives up (invalidated,
// replaced by a newer one, or the session gone) has its engine ended, also when the engine reports its
// start only afterwards (KnowledgeRunLines).

#include "app/engine/ExtensionRuns.h"
#include "app/knowledge/KnowledgeSheetRun.h"
#include "app/knowledge/core/KnowledgeWebsiteForm.h"
#include "app/knowledge/core/KnowledgeWebsiteLines.h"
#include "app/knowledge/core/KnowledgeWebsitePreview.h"
#include "app/knowledge/core/KnowledgeWebsiteProgress.h"
#include "app/knowledge/core/KnowledgeWebsiteResult.h"
#include "app/ui/WorkEvent.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

class KnowledgeWebsiteSession final : public QObject {
    Q_OBJECT

public:
    // What the sheet is for: adding a new website source, or updating the existing source `name`.
    class Kind {
    public:
        static Kind add() { return Kind(std::nullopt); }
        static Kind refresh(QString name) { return Kind(std::move(name)); }
        bool isAdd() const { return !refreshed_; }
        // The source being updated; empty for an add.
        QString name() const { return refreshed_.value_or(QString()); }
        bool operator==(const Kind&) const = default;

    private:
        explicit Kind(std::optional<QString> refreshed) : refreshed_(std::move(refreshed)) {}
        std::optional<QString> refreshed_;
    };

    // An index run covers add-and-index and refresh.
    enum class Activity { preview, index };

    struct Phase {
        enum class Case { editing, running, stopping, saving };
        Case state = Case::editing;
        Activity activity = Activity::preview;  // of a running or stopping phase

        static Phase editing() { return {}; }
        static Phase running(Activity activity) { return {Case::running, activity}; }
        static Phase stopping(Activity activity) { return {Case::stopping, activity}; }
        static Phase saving() { return {Case::saving, Activity::preview}; }
        bool is(Case c) const { return state == c; }
        bool operator==(const Phase& other) const {
            const bool hasActivity = state == Case::running || state == Case::stopping;
            return state == other.state && (!hasActivity || activity == other.activity);
        }
    };

    // `engine` runs the commands, with no input and no secrets of their own.
    KnowledgeWebsiteSession(Kind kind, std::shared_ptr<ExtensionRuns> engine, KnowledgeWebsiteForm form,
                            bool embeddingLocked);
    ~KnowledgeWebsiteSession() override;

    const Kind& kind() const { return kind_; }
    bool embeddingLocked() const { return embeddingLocked_; }
    const KnowledgeWebsiteForm& form() const { return form_; }
    const Phase& phase() const { return phase_; }
    const std::optional<KnowledgeWebsitePreview>& lastPreview() const { return preview_; }
    const std::optional<QStringList>& previewArguments() const { return previewArguments_; }
    const std::optional<KnowledgeWebsiteResult>& result() const { return result_; }
    const std::optional<KnowledgeWebsiteProgress>& progress() const { return progress_; }
    const QString& message() const { return message_; }
    bool messageIsError() const { return messageIsError_; }
    qint64 run() const { return runs_.current(); }

    // The form as read from the sheet's controls: replaces the session's and calls onChange when it
    // differs; an unchanged form changes nothing.
    void replaceForm(const KnowledgeWebsiteForm& form);
    // The form holds what was typed and never taken: it differs from the form the session opened with, or
    // from the one last saved or indexed, by more than blanks.
    bool holdsUnsavedForm() const { return form_.withTextsTrimmed() != keptForm_.withTextsTrimmed(); }

    void preview();
    // Add and index for an add session, refresh for an update session.
    void startIndex();
    // Keeps scope and limits of the source being updated; fetches nothing.
    void saveSettings();
    void stop();
    // Ends the session's current work and drops its late reports; message and reports stay.
    void invalidate();

    // The report under the message line: the lines of the run in progress, then the preview and result
    // reports. The second part is kept between calls while nothing it shows changes, so that a progress
    // line costs no more than its own lines, however long the preview below it.
    QString outputText() const;
    QString outputProgress() const;
    QString outputReports() const;

    // How an ended index run is announced.
    static WorkEvent::Outcome workOutcome(const std::optional<KnowledgeWebsiteResult>& result, bool stopped);

    // Set by the sheet; called after every change the sheet shows.
    std::function<void()> onChange;
    // Set by the pane; called on the main thread when an index run or a save ends. The flag is off when
    // a result was read whose `installed` is not true.
    std::function<void(bool)> onFinished;
    // Set by the pane; called right after onFinished for an index run.
    std::function<void(WorkEvent::Outcome)> onIndexFinished;

private:
    void say(const QString& text, bool error);
    void changed();
    void begin(Activity activity, const QStringList& arguments);
    void receive(const KnowledgeWebsiteProgress& progress);
    void finish(const Result<QString, ExtensionRunError>& outcome, const std::optional<QString>& final,
                Activity activity, const QStringList& arguments);
    void finishPreview(const std::optional<QString>& text, const std::optional<QString>& error,
                       const QStringList& arguments, bool stopped);
    void finishIndex(const std::optional<QString>& text, const std::optional<QString>& error, bool stopped);
    // The name the result report speaks of: the updated source, or the name typed for a new one.
    QString sourceName() const;
    void setPreview(std::optional<KnowledgeWebsitePreview> preview);

    Kind kind_;
    bool embeddingLocked_;
    std::shared_ptr<ExtensionRuns> engine_;
    KnowledgeWebsiteForm form_;
    KnowledgeWebsiteForm keptForm_;
    Phase phase_;
    std::optional<KnowledgeWebsitePreview> preview_;
    std::optional<QStringList> previewArguments_;
    std::optional<KnowledgeWebsiteResult> result_;
    std::optional<KnowledgeWebsiteProgress> progress_;
    QString message_;
    bool messageIsError_ = false;
    KnowledgeSheetRun runs_{this};
    // The preview's report lines, made once per preview: a walk may list thousands of addresses, and the
    // report is asked for after every progress line.
    QString previewReport_;
    // The preview and result reports as last made, with what they were made for: whether the preview was
    // stale, and the name the result spoke of (an add session's name may be edited later).
    struct Reports {
        bool stale = false;
        QString name;
        QString text;
    };
    mutable std::optional<Reports> reports_;
};

}  // namespace quenmar
