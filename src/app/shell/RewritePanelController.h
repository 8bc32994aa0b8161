#pragma once

// The rewrite panel's rules: what it shows for a capture or an error, which actions are enabled, how tall
// it asks to be, and where a chosen action goes. The panel itself (shell/views) is passive: it shows the
// content it is given, reports clicks, shortcuts and Escape, and places itself by the pointer.

#include "app/shell/PanelAction.h"
#include "app/shell/PanelContext.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace quenmar {

// `notice`: a rewrite that was written but could not be checked, kept one step away (like `error`, it does
// not keep the shortcut from opening the panel again).
enum class PresentationState { hidden, actions, error, notice };

struct RewritePanelContent {
    QString previewLine;
    QString countLine;
    QString footer;
    bool footerInCaution = false;  // the caution colour, else the tertiary label colour
    QList<bool> enabledActions;    // by position in PanelAction::allCases()
    QString status;                // the error, trimmed; empty outside the error state
    QString statusToolTip;         // the error as given
    bool statusIsError = false;    // red, else the secondary label colour
    int statusHeight = 0;
    // The notice's two buttons, "Copy" and "Show", under the status: the rewrite one step away.
    bool offersRewrite = false;
    QSize contentSize;

    bool operator==(const RewritePanelContent&) const = default;
};

class RewritePanelView {
public:
    virtual ~RewritePanelView() = default;
    virtual void setContent(const RewritePanelContent& content) = 0;
    // Places the panel by the pointer and brings it to the front with the keyboard focus; Escape dismisses
    // it from then on.
    virtual void present() = 0;
    // Places the panel by the pointer and brings it to the front, the keyboard left where it is: with the
    // document a paste just went to, whose own undo is the person's way back.
    virtual void presentBesideKeyboard() = 0;
    // Hides the panel; Escape no longer reaches it.
    virtual void orderOut() = 0;
    // Does, while nothing waits for the panel, what its first drawing would do when the shortcut shows it
    // (looking up the icon theme and its pictures): that drawing then keeps the main thread no longer.
    virtual void prepareDrawing() {}

    // Set by the controller: an action's button or shortcut (its position), and Escape; the notice's Copy
    // and Show.
    std::function<void(int position)> onAction;
    std::function<void()> onEscape;
    std::function<void()> onCopyRewrite;
    std::function<void()> onShowRewrite;
};

class RewritePanelController {
public:
    static constexpr int width = 306;
    static constexpr int height = 260;
    static constexpr int heightWithTwoLineFooter = 278;
    static constexpr int heightWithError = 368;
    static constexpr int heightWithOffer = 404;
    static constexpr int statusAreaHeight = 108;

    // Without a view the controller keeps its state and shows nothing.
    explicit RewritePanelController(std::unique_ptr<RewritePanelView> view);

    // Shows the actions for a capture; the handler receives the chosen action (it replaces any earlier one).
    void show(const PanelContext& context, std::function<void(PanelAction)> onActionSelected);
    // Shows a message in red; the buttons only say why they cannot act until the next show().
    void showError(const QString& message);
    // A capture that failed: the message in red under selection lines that say nothing was read (no earlier
    // read's text stays beside it) and the model line alone; every action is disabled, as none has
    // anything to act on. `readingAgainHelps` false: no new read in this program can get the selection (its
    // message says what works instead), so an action key does not send the person to read it again.
    void showCaptureError(const QString& message, const QString& modelSummary, bool readingAgainHelps = true);
    // A rewrite that was written but could not be checked: the message in the secondary colour, with Copy
    // and Show for the rewrite; until the next show() the action buttons only say why they cannot act. The
    // keyboard stays with the document the rewrite went to (Ctrl+Z there takes it back): the panel takes it
    // only when clicked. Returns the notice's number, by which updateNotice finds it.
    quint64 showUnverified(const QString& message, std::function<void()> onCopy,
                           std::function<void()> onShow);
    // A newer message for notice `notice`, in place, without bringing the panel forward; false when the panel
    // no longer shows that notice (it shows another, or something else).
    bool updateNotice(quint64 notice, const QString& message);
    void copyRewrite();
    void showRewrite();
    void dismiss();
    // See RewritePanelView::prepareDrawing.
    void prepareDrawing() {
        if (view_) view_->prepareDrawing();
    }
    // Escape: dismisses, then tells the owner, which hands the focus back.
    void escape();
    std::function<void()> onEscaped;
    // What a button or its shortcut does: the action at that position goes to the handler where the panel
    // offers it; otherwise the message line says why it cannot act (a key pressed always answers).
    void selectAction(int position);

    PresentationState presentationState() const { return state_; }
    const RewritePanelContent& content() const { return content_; }
    RewritePanelView* view() const { return view_.get(); }

private:
    // The error (red) or the notice (with Copy and Show) under the actions, which are enabled unless
    // `actionsEnabled` is false. The error takes the keyboard; the notice leaves it where it is.
    void showStatus(PresentationState state, const QString& message, bool actionsEnabled = true);
    // Says on the message line why the action chosen cannot act now.
    void sayWhyNot();

    std::unique_ptr<RewritePanelView> view_;
    PresentationState state_ = PresentationState::hidden;
    quint64 notice_ = 0;  // the number of the notice shown last
    std::function<void(PanelAction)> handler_;
    std::function<void()> copy_;
    std::function<void()> show_;
    RewritePanelContent content_;
    bool selectionUnreadable_ = false;  // the capture shown got no copy from the program
    QString statusMessage_;             // the error or notice shown, before any reason added to it
    bool readingAgainHelps_ = true;     // a new read may get the selection the shown error lacks
};

// Where the panel's top-left corner goes, in y-down screen coordinates: 12 right of and 12 below the
// pointer, pushed back inside the available area of its screen; the right and top edges win when the panel
// does not fit.
QPoint panelOrigin(const QPoint& pointer, const QSize& size, const QRect& available);
// The panel's height: what the content asks for, or what it needs where that is more, but no taller than
// the available area where the content fits in it (a short screen at a large scale).
int panelHeight(int asked, int needed, int available);

}  // namespace quenmar
