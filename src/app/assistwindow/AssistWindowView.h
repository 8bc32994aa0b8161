#pragma once

// The Assist window as its controller drives it. The controller decides; the window only shows what it is
// told, lays out, scrolls and reports what the user did (through AssistWindowEvents). The real window is
// AssistWindow (assistwindow/views); tests drive the controller over a recording fake.
//
// Window operations act on the tab host's page when a tab host holds the window, else on the window itself.

#include "app/assist/core/AnswerDetail.h"
#include "app/assistwindow/AssistComposerCommand.h"
#include "app/assistwindow/AssistMenu.h"
#include "app/assistwindow/AssistSidebarEntry.h"
#include "app/assistwindow/AssistWindowControls.h"
#include "app/assistwindow/core/ActivityLines.h"
#include "app/assistwindow/core/AssistCommandSuggestions.h"
#include "app/engine/PendingWebApproval.h"
#include "app/engine/WebApprovalDecision.h"
#include "app/rendering/MessageContent.h"
#include "app/ui/Dialogs.h"

#include <QList>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;
class QWindow;

namespace quenmar {

// One view of the transcript, named by the controller.
using AssistTranscriptItem = quint64;

// How the window joins a tab group: by the desktop's choice, always, or never.
enum class AssistTabbingMode { automatic, preferred, disallowed };

// What the window tells its controller, on the main thread. The title's change comes as the title is set;
// everything else comes from the user's actions.
class AssistWindowEvents {
public:
    virtual ~AssistWindowEvents() = default;

    // The user asks to close the window: from the window's own close button (`fromWindowButton`), or by a
    // command such as Close Tab. False keeps the window open.
    virtual bool windowShouldClose(bool fromWindowButton) = 0;
    // The window is closing, whoever closed it.
    virtual void windowWillClose() = 0;
    virtual void windowDidBecomeKey() = 0;
    virtual void windowTitleChanged() = 0;
    // The tab bar's new-tab button.
    virtual void newWindowForTab() = 0;

    // Escape that no control of the window took (Stop's key and the "/" list's take theirs first). True:
    // close the window as Close Tab does.
    virtual bool escapeClosesWindow() = 0;

    virtual void send() = 0;
    virtual void stopRunning() = 0;
    virtual void closeButtonPressed() = 0;
    // Return in the composer, with the trimmed text.
    virtual void submit(const QString& text) = 0;
    // The composer recoloured itself for a new palette.
    virtual void composerAppearanceChanged() = 0;
    virtual void sidebarNewTab() = 0;
    virtual void sidebarEditingEnded() = 0;

    // The composer's text after every edit.
    virtual void composerTextChanged(const QString& text) = 0;
    // A key that may steer the "/" list; true when it did. `shift`: the Shift key was held.
    virtual bool handleSuggestionKey(AssistComposerCommand command, bool shift) = 0;
    // A suggestion of the "/" list taken (by key or click).
    virtual void take(const AssistSuggestion& suggestion) = 0;
    // The "+" menu as it should open now.
    virtual AssistMenu plusMenu() = 0;
    virtual void filesDropped(const QList<QUrl>& files) = 0;
    virtual void systemChipClicked() = 0;
    virtual void filesChipClicked() = 0;
    // A language button: its tag (0 English, 1 Spanish).
    virtual void pickLanguage(int tag) = 0;
    // The answer length chosen.
    virtual void detailChanged() = 0;
    virtual void webToggled() = 0;
    virtual void replaceSelection() = 0;
    virtual void clearConversation() = 0;
    virtual void copyTranscript() = 0;
    virtual void saveTranscript() = 0;
    // The window moved to another screen.
    virtual void windowDidChangeScreen() = 0;
    // The window manager framed the window just shown: its frame, title bar included, is known now.
    virtual void windowFramed() = 0;
};

class AssistWindowView {
public:
    virtual ~AssistWindowView() = default;

    // The controller; null detaches it.
    virtual void setEvents(AssistWindowEvents* events) = 0;

    // --- The window ---------------------------------------------------------------------------------
    virtual void setTitle(const QString& title) = 0;
    virtual QString title() const = 0;
    virtual bool isShown() const = 0;
    // Recorded among the windows shown, raised and activated.
    virtual void present() = 0;
    // Hidden and kept.
    virtual void orderOut() = 0;
    // Closed by code: no close decision is asked, `windowWillClose` follows.
    virtual void closeWindow() = 0;
    // No longer counted among the windows shown.
    virtual void releasePresence() = 0;
    virtual void setWindowMinimumSize(const QSize& size) = 0;
    // The usable size of the window's screen; none without a screen.
    virtual std::optional<QSize> screenAvailableSize() const = 0;
    // The window's outer frame (its title bar included), in screen coordinates; the frame it will have
    // before it is first shown.
    virtual QRect frame() const = 0;
    virtual void setFrame(const QRect& frame) = 0;
    // The usable area of the window's screen; none without a screen.
    virtual std::optional<QRect> screenAvailableGeometry() const = 0;
    // What stands around the window's contents within its outer frame: the window manager's title bar and
    // borders (and a tab group's bar); none before the window is framed.
    virtual QSize frameDecoration() const = 0;
    // The number of windows in the window's tab group (1 alone).
    virtual int tabGroupSize() const = 0;
    virtual void setTabbing(AssistTabbingMode mode, const QString& identifier) = 0;
    // The sidebar shown at the left with the contents after it, or hidden.
    virtual void setSidebarLayout(bool usesSidebar) = 0;
    // The sidebar lists these entries; its New Tab button is usable or not, with a tool tip saying why
    // while it is not.
    virtual void updateSidebar(const QList<AssistSidebarEntry>& entries, bool newTabEnabled,
                               const std::optional<QString>& newTabToolTip) = 0;
    // The palette the window is drawn with: light or dark, and the colours the accent is checked against.
    virtual QPalette windowPalette() const = 0;
    // The window as sheets and placements take it, and whether a sheet is up on it already.
    virtual QObject* windowObject() = 0;
    // The native window the user sees (the host's while a tab host holds the window); none before it exists.
    virtual QWindow* nativeWindow() const = 0;
    virtual bool isShowingSheet() const = 0;

    // --- The controls -------------------------------------------------------------------------------
    virtual void apply(const AssistWindowControls& controls) = 0;
    // Tells a reader the status line's text again (a new text is told as it is applied).
    virtual void announceStatus() = 0;
    virtual QString composerText() const = 0;
    // Replaces the composer's text, the caret at `caret` (UTF-16 units), and fits hint and height.
    virtual void setComposerText(const QString& text, int caret) = 0;
    // The composer's text takes the keyboard focus.
    virtual void focusComposer() = 0;
    virtual void dismissSuggestions() = 0;
    virtual void selectDetail(AnswerDetail detail) = 0;
    // The word behind the answer length chosen ("brief", "normal", "detailed"); none without a choice.
    virtual std::optional<QString> selectedDetailWord() const = 0;
    // Shows the "/" list with these suggestions; an empty list dismisses it.
    virtual void showSuggestions(const QList<AssistSuggestion>& suggestions) = 0;
    virtual bool suggestionsShowing() const = 0;
    // Moves the list's selection, wrapping around.
    virtual void moveSuggestionSelection(int step) = 0;
    // Hands the selected suggestion to `take`; false when there is none that can be taken.
    virtual bool takeSelectedSuggestion() = 0;
    // Pops the menu up beside the control; it is built afresh from `menu`.
    virtual void popUpMenu(const AssistMenu& menu, AssistMenuAnchor anchor) = 0;
    // Colours that come from the accent are drawn again: transcript, suggestions, sidebar.
    virtual void refreshAccent() = 0;

    // --- The transcript -----------------------------------------------------------------------------
    // Every view is added at the end. Activity, draft, evidence and approval views are 4 pixels narrower
    // than the transcript and keep its end in sight while they grow, when the reader is there.
    virtual void appendBubble(AssistTranscriptItem item, MessageRole role, const QString& text) = 0;
    // The bubble of `item` shows `text` in its place.
    virtual void replaceBubble(AssistTranscriptItem item, MessageRole role, const QString& text) = 0;
    virtual void appendActivity(AssistTranscriptItem item, const std::optional<QString>& source) = 0;
    // The activity view shows the record again and keeps the end in sight while it grows.
    virtual void refreshActivity(AssistTranscriptItem item, const AssistActivity& activity,
                                 bool showingReasoning) = 0;
    virtual void appendDraft(AssistTranscriptItem item) = 0;
    virtual void showDraft(AssistTranscriptItem item, const QString& draft) = 0;
    virtual void appendEvidence(AssistTranscriptItem item, const QString& supporting) = 0;
    virtual void appendWebApproval(AssistTranscriptItem item, const QList<PendingWebApproval>& items,
                                   std::function<void(const QList<WebApprovalDecision>&)> onDecided) = 0;
    virtual void appendEmptyStateLogo(AssistTranscriptItem item) = 0;
    virtual void removeItem(AssistTranscriptItem item) = 0;
    virtual void clearTranscript() = 0;
    // The plain text a bubble shows: a rich answer's plain rendering, else its label's text.
    virtual QString bubbleText(AssistTranscriptItem item) const = 0;
    // Brings the view into sight once layout has settled (nothing when it is gone by then).
    virtual void reveal(AssistTranscriptItem item) = 0;
    // Keeps the end of the transcript in sight when the reader is within reach of it.
    virtual void followTranscriptEnd() = 0;

    // --- Sheets -------------------------------------------------------------------------------------
    // An alert on the window with a pop-up list of `choices` above its buttons; `done` gets the button
    // pressed and the index chosen in the list, later on the main thread.
    virtual void beginChoiceSheet(const ui::Alert& alert, const QStringList& choices,
                                  std::function<void(ui::AlertAnswer, int chosen)> done) = 0;
};

}  // namespace quenmar
