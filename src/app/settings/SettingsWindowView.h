#pragma once

// The settings window as its controller drives it: it mirrors the controls' records, holds the tabs, measures
// its tallest tab, takes the frames the controller decides, and reports what the user does through
// `SettingsWindowEvents`. Frames are the whole window with its title bar, in Qt's coordinates (y down).

#include "app/extensions/core/SecretStores.h"
#include "app/settings/SettingsControl.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QUrl;

namespace quenmar {

namespace platform {
class Clock;
}

class ConversationsPaneModel;
class ConversationsStore;
class EmbeddingKeyStoring;
class EngineSettings;
class ExtensionsViewController;

// What the maker of the window is given.
struct SettingsViewContext {
    // Whether the build carries extensions: the General tab offers their switch only then.
    bool extensionsPackaged = true;
    // The store the Conversations tab's pane reads and deletes saved conversations through.
    std::shared_ptr<ConversationsStore> conversationsStore;
    // What the Extensions tab's panes use besides the runner: the clock (the system's when none) and the
    // opener of the files they write.
    platform::Clock* clock = nullptr;
    std::function<void(const QUrl&)> openURL;
    // The main runner's settings copy and its store of the metric-embedding key, for the Prometheus
    // page's semantic index panel; either may be null.
    std::shared_ptr<EngineSettings> engineSettings;
    std::shared_ptr<EmbeddingKeyStoring> embeddingKeys;
    // The extensions' registered secret stores, handed to every pane.
    SecretStores secretStores;
};

class SettingsWindowEvents {
public:
    virtual ~SettingsWindowEvents() = default;
    // The user changed a field's text (not reported for texts the controller sets).
    virtual void controlEdited(SettingsControl control, const QString& text) = 0;
    // The user clicked a switch; `on` is its state afterwards.
    virtual void controlToggled(SettingsControl control, bool on) = 0;
    // The user chose an item of a pop-up or combo box.
    virtual void controlChosen(SettingsControl control, int index) = 0;
    // A button was pressed (Return presses Save).
    virtual void controlClicked(SettingsControl control) = 0;
    // Return in a field that acts on it (the trusted CA field).
    virtual void returnPressed(SettingsControl control) = 0;
    // Escape.
    virtual void cancelPressed() = 0;
    // A tab became the selected one, by the user or by `selectTab`.
    virtual void tabSelected(SettingsTab tab) = 0;
    // The window's frame moved, by anyone.
    virtual void windowMoved() = 0;
    // The window manager's frame around the window became known after a frame was given without it.
    virtual void frameMarginsChanged() = 0;
    // The user (or the window manager: Alt+F4, the title bar's ×) asks to close the window: false keeps it
    // open, and no windowWillClose follows.
    virtual bool windowShouldClose() = 0;
    // The user closed the window from its title bar; it has left the presented windows.
    virtual void windowWillClose() = 0;
};

class SettingsWindowView {
public:
    virtual ~SettingsWindowView() = default;

    virtual void setEvents(SettingsWindowEvents* events) = 0;
    virtual void apply(SettingsControl control, const SettingsControlState& state) = 0;

    // Tabs: General, Extensions while shown (always at index 1), Conversations.
    virtual QList<SettingsTab> tabs() const = 0;
    virtual void setExtensionsTabShown(bool shown) = 0;
    virtual std::optional<SettingsTab> selectedTab() const = 0;
    // Reports `tabSelected` when the selection changes.
    virtual void selectTab(SettingsTab tab) = 0;

    // The window.
    virtual bool isVisible() const = 0;
    // Brings it to the front and records it as presented. Opened while hidden, it shows its pages from the
    // top, with the keyboard on the first control of the selected one.
    virtual void present() = 0;
    // Takes it off screen without closing it, and out of the presented windows.
    virtual void orderOut() = 0;
    virtual QRectF frame() const = 0;
    virtual void setFrame(const QRectF& frame) = 0;
    // Lets the platform centre it.
    virtual void centre() = 0;
    // The frame size that shows the tallest of its tabs whole, at the width the widest one needs (a height
    // of 0 when there is no tab).
    virtual QSizeF largestFrameSize() = 0;
    // The window as dialogs take it.
    virtual QObject* windowObject() = 0;

    // Brings a control of the General tab into sight and gives it the keyboard focus.
    virtual void focus(SettingsControl control) { (void)control; }

    // A small transient explanation beside a control.
    virtual void showExplanation(SettingsControl anchor, const QString& text) = 0;
    // The model of the Conversations tab's pane; none without a pane.
    virtual ConversationsPaneModel* conversationsPane() = 0;
    // Puts the Extensions tab's page over its controller, which outlives the view. Called once, from the
    // window controller's construction; a view without the page ignores it.
    virtual void hostExtensions(ExtensionsViewController& controller) { (void)controller; }
};

}  // namespace quenmar
