#pragma once

// The window showing a document's summary: processing (spinner, Cancel), the result (Copy, Save…, Close)
// or a failure (the message in the text area). Made once and reused for every document.

#include "app/config/DocumentSummaryResult.h"
#include "app/shell/DocumentSummaryView.h"
#include "app/ui/Dialogs.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quenmar {

class DocumentSummaryWindowController : public QObject {
    Q_OBJECT

public:
    struct Setup {
        ui::Dialogs* dialogs = nullptr;
        // Puts plain text on the clipboard.
        std::function<void(const QString&)> copyToClipboard;
    };

    DocumentSummaryWindowController(Setup setup, std::unique_ptr<DocumentSummaryView> view);

    // The processing state while the chosen document is still read, shown at once so a long read can be
    // cancelled; `showProcessing` follows once its text is known.
    void showReading(const QString& fileName, std::function<void()> onCancel);
    void showProcessing(const QString& fileName, qint64 wordCount, const QString& providerName,
                        std::function<void()> onCancel);
    void showResult(const DocumentSummaryResult& result);
    void showError(const QString& message, const std::optional<QString>& fileName);

    // The buttons and the title-bar close. `whenKept` runs once the file is written, unless another
    // document's summary took this one's place meanwhile. Close discards what the window holds.
    void copySummary();
    void saveSummary(std::function<void()> whenKept = nullptr);
    void closeOrCancel();
    // The title bar's close asks before it loses work, and the window stays until the answer: over the
    // only copy of a summary (Save…, Close Without Saving, Cancel), and over a summary still being made
    // (Stop and Close, Cancel: Return keeps the run).
    bool windowShouldClose();
    void windowWillClose();
    void cancelIfNeeded();
    // Escape closes the window only where closing loses nothing: not while a summary is made, and not
    // while the window holds the only copy of one (neither copied nor saved).
    bool escapeClosesWindow() const;
    // Escape: true closes the window; otherwise the status line says why it stays, at every press.
    bool escapePressed();

    // What quitting now would lose, in a line of the question asked first: the summary being made, or one
    // neither copied nor saved.
    std::optional<QString> unsavedWork() const;
    // Quitting: the summary's run is cancelled at once, and the window goes with whatever it held.
    void discard();
    // Another document is to be summarized in this window: over the only copy of a summary the window
    // comes forward and asks first, as its title bar does (Save…, Continue Without Saving, Cancel);
    // `proceed` runs once the summary is saved or given up, at once when there is nothing to lose, and
    // never after Cancel. The summary stays shown until the next document's reading replaces it.
    void beforeReplacing(std::function<void()> proceed);

    // Off screen, holding nothing: the cancelled request's end, a document dropped before its summary.
    void orderOut();

    bool isProcessing() const { return isProcessing_; }
    const QString& summaryText() const { return summaryText_; }
    const QString& sourceFileName() const { return sourceFileName_; }
    const DocumentSummaryViewState& state() const { return state_; }
    DocumentSummaryView& view() { return *view_; }

    // The name the save panel proposes: the source's name without its last extension, then "-summary.md".
    static QString proposedSaveName(const QString& sourceFileName);

private:
    void enterProcessing(const QString& fileName, const QString& status, std::function<void()> onCancel);
    // Asks `alert` as a sheet on the window; `answered` gets the answer unless the question no longer
    // stands (what the window holds changed meanwhile).
    void ask(const ui::Alert& alert, std::function<void(ui::AlertAnswer)> answered);
    void push(bool scrollToTop = false);
    void setStatus(const QString& text);

    Setup setup_;
    std::unique_ptr<DocumentSummaryView> view_;
    DocumentSummaryViewState state_;
    QString summaryText_;
    QString sourceFileName_ = QStringLiteral("Document");
    bool isProcessing_ = false;
    // The window shows a summary that is neither copied nor saved: closing it would lose the summary.
    bool holdsUnkeptSummary_ = false;
    // A question of the window's is open: another close or replacement waits for its answer.
    bool asking_ = false;
    // Counts what the window showed (a reading, a result, a failure): a question asked over one no longer
    // stands once another took its place.
    quint64 shownCount_ = 0;
    std::function<void()> onCancel_;
};

}  // namespace quenmar
