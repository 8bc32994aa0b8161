#pragma once

// An Assist window that records what its controller tells it and lets a test act as the user: the
// transcript as a list, the controls as last applied, and every window operation in order.
//
//   auto window = std::make_unique<RecordingAssistWindow>();
//   RecordingAssistWindow& seen = *window;
//   AssistWindowController controller(std::move(window), {defaults, dialogs});
//   controller.showChat(u"llama3"_s, false, false);
//   EXPECT_EQ(seen.controls.heading, u"Ask Quenmar"_s);

#include "app/assistwindow/AssistTabHost.h"
#include "app/assistwindow/AssistWindowView.h"

#include <QList>
#include <QPair>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar::test {

class RecordingAssistWindow final : public AssistWindowView {
public:
    struct Item {
        enum class Kind { bubble, activity, draft, evidence, webApproval, logo };

        AssistTranscriptItem item = 0;
        Kind kind = Kind::bubble;
        MessageRole role = MessageRole::note;
        QString text = {};                      // bubbles, evidence, the draft shown
        std::optional<QString> shownText = {};  // bubbles: what the bubble shows, when not its text
        std::optional<QString> source = {};     // activities
        AssistActivity activity = {};           // activities, as last refreshed
        bool showingReasoning = false;
        int refreshes = 0;
        QList<PendingWebApproval> approvals = {};
        std::function<void(const QList<WebApprovalDecision>&)> onDecided = {};
    };

    struct ChoiceSheet {
        ui::Alert alert;
        QStringList choices;
        std::function<void(ui::AlertAnswer, int)> done;
    };

    RecordingAssistWindow();

    // --- What the controller said ---------------------------------------------------------------------
    AssistWindowEvents* events = nullptr;
    // With a host the window is a page there: showing, hiding, closing and its title act on the host too,
    // as the real window's do.
    AssistTabHost* host = nullptr;
    QString shownTitle;
    bool visible = false;
    QSize minimumSize;
    std::optional<QSize> screen = QSize(1280, 800);
    QPoint screenOrigin;
    QRect frameNow = QRect(0, 0, 540, 600);
    // The window manager's title bar and borders around the contents, once framed.
    QSize decoration{0, 0};
    QList<QRect> frames;
    // The "/" list: what it shows (empty while dismissed) and the selected row.
    QList<AssistSuggestion> suggestions;
    int selectedSuggestion = 0;
    QList<QPair<AssistMenuAnchor, AssistMenu>> menus;
    int tabGroup = 1;
    AssistTabbingMode tabbingMode = AssistTabbingMode::automatic;
    QString tabbingIdentifier;
    bool sidebarLayout = false;
    // The sidebar's last update.
    QList<AssistSidebarEntry> sidebarEntries;
    bool sidebarNewTabEnabled = true;
    std::optional<QString> sidebarNewTabToolTip;
    int sidebarUpdates = 0;
    QPalette palette;
    bool sheetUp = false;
    AssistWindowControls controls;
    int applied = 0;
    QString composer;
    int caret = 0;
    std::optional<QString> detailWord;
    int accentRefreshes = 0;
    QList<Item> transcript;
    QList<ChoiceSheet> choiceSheets;
    // Window operations in order: "present", "orderOut", "close", "release", "focus", "dismiss",
    // "suggest <count>", "reveal <item>", "follow", "announce".
    QStringList calls;

    // The transcript's kinds and texts in order, as "kind:text" ("you:Why?", "activity", "evidence:...").
    QStringList outline() const;
    const Item* find(AssistTranscriptItem item) const;
    const Item* last(Item::Kind kind) const;
    int count(const QString& call) const;

    // --- The user -----------------------------------------------------------------------------------
    // The window manager's close button: asks the controller, closes when it agrees.
    bool pressWindowCloseButton();

    // --- AssistWindowView ---------------------------------------------------------------------------
    void setEvents(AssistWindowEvents* events) override;
    void setTitle(const QString& title) override;
    QString title() const override { return shownTitle; }
    bool isShown() const override;
    void present() override;
    void orderOut() override;
    void closeWindow() override;
    void releasePresence() override;
    void setWindowMinimumSize(const QSize& size) override { minimumSize = size; }
    std::optional<QSize> screenAvailableSize() const override { return screen; }
    QRect frame() const override { return frameNow; }
    QSize frameDecoration() const override { return decoration; }
    void setFrame(const QRect& next) override;
    std::optional<QRect> screenAvailableGeometry() const override;
    int tabGroupSize() const override { return tabGroup; }
    void setTabbing(AssistTabbingMode mode, const QString& identifier) override;
    void setSidebarLayout(bool usesSidebar) override { sidebarLayout = usesSidebar; }
    void updateSidebar(const QList<AssistSidebarEntry>& entries, bool newTabEnabled,
                       const std::optional<QString>& newTabToolTip) override {
        sidebarEntries = entries;
        sidebarNewTabEnabled = newTabEnabled;
        sidebarNewTabToolTip = newTabToolTip;
        ++sidebarUpdates;
    }
    QPalette windowPalette() const override { return palette; }
    QObject* windowObject() override { return &object_; }
    QWindow* nativeWindow() const override { return nullptr; }
    bool isShowingSheet() const override { return sheetUp; }
    void apply(const AssistWindowControls& next) override;
    void announceStatus() override { calls.append(QStringLiteral("announce")); }
    QString composerText() const override { return composer; }
    void setComposerText(const QString& text, int caretAt) override;
    void focusComposer() override { calls.append(QStringLiteral("focus")); }
    void dismissSuggestions() override;
    void showSuggestions(const QList<AssistSuggestion>& next) override;
    bool suggestionsShowing() const override { return !suggestions.isEmpty(); }
    void moveSuggestionSelection(int step) override;
    bool takeSelectedSuggestion() override;
    void popUpMenu(const AssistMenu& menu, AssistMenuAnchor anchor) override;
    void selectDetail(AnswerDetail detail) override;
    std::optional<QString> selectedDetailWord() const override { return detailWord; }
    void refreshAccent() override { ++accentRefreshes; }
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
    void clearTranscript() override { transcript.clear(); }
    QString bubbleText(AssistTranscriptItem item) const override;
    void reveal(AssistTranscriptItem item) override;
    void followTranscriptEnd() override { calls.append(QStringLiteral("follow")); }
    void beginChoiceSheet(const ui::Alert& alert, const QStringList& choices,
                          std::function<void(ui::AlertAnswer, int)> done) override;

private:
    Item* findItem(AssistTranscriptItem item);

    QObject object_;
};

}  // namespace quenmar::test
