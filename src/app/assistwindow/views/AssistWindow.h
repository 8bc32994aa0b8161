#pragma once

// One Assist conversation's window: the heading with its logo and status, the translation buttons, the
// transcript, the context meter, the composer, the footer with chips and buttons, and the notice at the
// bottom; the "/" list floats above the composer and the sidebar sits at the left when conversations are
// arranged in one. It shows what its controller tells it and reports what the user does. Closing it hides
// it; it is never destroyed by a close.
//
// While a tab host holds it as a page, its window operations go to the host.

#include "app/assistwindow/AssistWindowController.h"
#include "app/assistwindow/AssistWindowView.h"
#include "app/ui/Dialogs.h"
#include "app/ui/views/TonedLabel.h"
#include "platform/Preferences.h"
#include "platform/WindowHints.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>

class QDialog;
class QLabel;
class QPushButton;

namespace quenmar {

class AssistAnswerAccentHolder;
class AssistDetailsReader;
class AssistComposerArea;
class AssistFooterArea;
class AssistSidebarView;
class AssistSuggestionsView;
class AssistTabHost;
class AssistTranscriptView;
class AssistColumn;

class AssistWindow final : public QWidget, public AssistWindowView {
    Q_OBJECT

public:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 600;

    struct Services {
        platform::Preferences& defaults;
        ui::Dialogs& dialogs;
        // Tells the window manager to show the window on every desktop; none leaves it to the manager.
        platform::WindowHints* hints = nullptr;
        AssistWindowController::Delay delay = {};
        // Where Copy puts the transcript.
        platform::Pasteboard* pasteboard = nullptr;
        // The desktop's screens when none.
        const AssistScreens* screens = nullptr;
    };

    AssistWindow(platform::Preferences& defaults, platform::WindowHints* hints, QWidget* parent = nullptr);
    ~AssistWindow() override;

    // A controller with a new window of its own: what the conversations make for every conversation.
    static std::unique_ptr<AssistWindowController> makeController(Services services);

    // The prompt shown modal to the top-level `window` (a sheet), if one is.
    static QDialog* shownSheet(const QWidget* window);
    // Presents the top-level `window`. Modal to a prompt, it takes no key: the prompt gets the keyboard.
    static void presentWithSheet(QWidget* window);

    // --- The tab host ---------------------------------------------------------------------------------
    // Presented and not yet made key (the window system makes a window key a moment after it asked): a
    // group made of the window now is presented in its place. It stops waiting when another window takes
    // the keyboard, or after `kKeyWait`.
    static constexpr std::chrono::milliseconds kKeyWait{2000};
    bool awaitingKey() const { return awaitingKey_; }
    void setTabHost(AssistTabHost* host);
    AssistTabHost* tabHost() const { return host_; }
    // How the window asks to be grouped, for the host.
    AssistTabbingMode tabbingMode() const { return tabbingMode_; }
    const QString& tabbingIdentifier() const { return tabbingIdentifier_; }

    // A close asked for by a command (Close Tab passes its action) rather than by the window's close
    // button; the controller decides whether it happens.
    Q_INVOKABLE void performClose(QObject* sender);
    // Whether the close being decided came from the window's own close button: any close outside
    // performClose, and one whose sender is the window's button (the window manager's, which is no object
    // here, so: no sender).
    bool closeCameFromWindowButton() const;

    // --- The parts, for tests --------------------------------------------------------------------------
    QLabel* headerLabel() const { return headerLabel_; }
    ui::StatusLine* statusLabel() const { return statusLabel_; }
    QWidget* languageTabs() const { return languageTabs_; }
    AssistTranscriptView* transcriptView() const { return transcript_; }
    AssistComposerArea* composerArea() const { return composerArea_; }
    AssistFooterArea* footerArea() const { return footerArea_; }
    AssistSuggestionsView* suggestions() const { return suggestions_; }
    AssistSidebarView* sidebar() const { return sidebar_; }
    // What Tab steps through now, in the window's reading order: the sidebar, the language buttons, the
    // transcript, the composer with its buttons, the chips and the footer's buttons. Only controls that can
    // take the focus now (shown and enabled) are in it.
    QList<QWidget*> keyboardOrder() const;

    // --- AssistWindowView -----------------------------------------------------------------------------
    void setEvents(AssistWindowEvents* events) override;
    void setTitle(const QString& title) override;
    QString title() const override;
    bool isShown() const override;
    void present() override;
    void orderOut() override;
    void closeWindow() override;
    void releasePresence() override;
    void setWindowMinimumSize(const QSize& size) override;
    std::optional<QSize> screenAvailableSize() const override;
    QRect frame() const override;
    QSize frameDecoration() const override;
    void setFrame(const QRect& frame) override;
    std::optional<QRect> screenAvailableGeometry() const override;
    int tabGroupSize() const override;
    void setTabbing(AssistTabbingMode mode, const QString& identifier) override;
    void setSidebarLayout(bool usesSidebar) override;
    void updateSidebar(const QList<AssistSidebarEntry>& entries, bool newTabEnabled,
                       const std::optional<QString>& newTabToolTip) override;
    QPalette windowPalette() const override;
    QObject* windowObject() override;
    QWindow* nativeWindow() const override;
    bool isShowingSheet() const override;
    void apply(const AssistWindowControls& controls) override;
    void announceStatus() override;
    QString composerText() const override;
    void setComposerText(const QString& text, int caret) override;
    void focusComposer() override;
    void dismissSuggestions() override;
    void showSuggestions(const QList<AssistSuggestion>& suggestions) override;
    bool suggestionsShowing() const override;
    void moveSuggestionSelection(int step) override;
    bool takeSelectedSuggestion() override;
    void popUpMenu(const AssistMenu& menu, AssistMenuAnchor anchor) override;
    void selectDetail(AnswerDetail detail) override;
    std::optional<QString> selectedDetailWord() const override;
    void refreshAccent() override;
    void appendBubble(AssistTranscriptItem item, MessageRole role, const QString& text) override;
    void replaceBubble(AssistTranscriptItem item, MessageRole role, const QString& text) override;
    void appendActivity(AssistTranscriptItem item, const std::optional<QString>& source) override;
    void refreshActivity(AssistTranscriptItem item, const AssistActivity& activity,
                         bool showingReasoning) override;
    void appendDraft(AssistTranscriptItem item) override;
    void showDraft(AssistTranscriptItem item, const QString& draft) override;
    void appendEvidence(AssistTranscriptItem item, const QString& supporting) override;
    void appendWebApproval(AssistTranscriptItem item, const QList<PendingWebApproval>& items,
                           std::function<void(const QList<WebApprovalDecision>&)> onDecided) override;
    void appendEmptyStateLogo(AssistTranscriptItem item) override;
    void removeItem(AssistTranscriptItem item) override;
    void clearTranscript() override;
    QString bubbleText(AssistTranscriptItem item) const override;
    void reveal(AssistTranscriptItem item) override;
    void followTranscriptEnd() override;
    void beginChoiceSheet(const ui::Alert& alert, const QStringList& choices,
                          std::function<void(ui::AlertAnswer, int)> done) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    static std::unique_ptr<AssistDetailsReader> detailsReader();
    QWidget* buildHeading();
    QWidget* buildLanguageTabs();
    void wireControls();
    void watchScreen();
    void placeSuggestions();
    // Tells the controller once the window manager's frame of a window just shown is known.
    void noticeFrame();
    void willClose();
    QWidget* topLevel() const;
    void watchForKey();

    platform::Preferences& defaults_;
    platform::WindowHints* hints_;
    std::unique_ptr<AssistAnswerAccentHolder> accent_;
    AssistWindowEvents* events_ = nullptr;
    AssistTabHost* host_ = nullptr;

    QLabel* logoView_ = nullptr;  // an AssistLogoLabel
    QLabel* headerLabel_ = nullptr;
    // A notification, so that a reader hears each new status wherever the focus is.
    ui::StatusLine* statusLabel_ = nullptr;
    QWidget* languageTabs_ = nullptr;
    QList<QPushButton*> languageButtons_;
    AssistTranscriptView* transcript_ = nullptr;
    AssistComposerArea* composerArea_ = nullptr;
    AssistFooterArea* footerArea_ = nullptr;
    AssistSuggestionsView* suggestions_ = nullptr;
    AssistSidebarView* sidebar_ = nullptr;
    std::unique_ptr<AssistColumn> column_;

    AssistTabbingMode tabbingMode_ = AssistTabbingMode::automatic;
    QString tabbingIdentifier_;
    QPointer<QObject> performCloseSender_;
    bool inPerformClose_ = false;
    bool closingByCode_ = false;
    bool awaitingFrame_ = false;
    bool awaitingKey_ = false;
    // Told to take the keyboard while its tab was behind another: it does once the tab comes in front.
    bool composerAwaitsFront_ = false;
    QTimer keyWait_;
    WId hintedWindow_ = 0;
    QPointer<QWindow> watchedWindow_;
};

}  // namespace quenmar
