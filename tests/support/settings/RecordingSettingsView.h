#pragma once

// The settings window as its controller drives it, recorded: every control's record as last given, the
// tabs, the frame, and the window's operations in order; and the user's side, which reports through the
// controller's events as the real window does.
//
//   RecordingSettingsView* view = ...;        // handed to the controller, which keeps it
//   view->toggle(SettingsControl::diagnosticsCheckbox);
//   EXPECT_EQ(view->shown.at(SettingsControl::statusLabel).text, "Diagnostic log on. ...");

#include "app/settings/SettingsWindowView.h"

#include <QObject>
#include <QRectF>
#include <QStringList>

#include <map>

namespace quenmar::test {

class RecordingSettingsView final : public SettingsWindowView {
public:
    RecordingSettingsView();

    void setEvents(SettingsWindowEvents* e) override { events = e; }
    void apply(SettingsControl control, const SettingsControlState& state) override;
    QList<SettingsTab> tabs() const override { return shownTabs; }
    void setExtensionsTabShown(bool shown) override;
    std::optional<SettingsTab> selectedTab() const override { return selected; }
    void selectTab(SettingsTab tab) override;
    bool isVisible() const override { return visible; }
    void present() override;
    void orderOut() override;
    QRectF frame() const override { return currentFrame; }
    void setFrame(const QRectF& frame) override;
    void centre() override;
    QSizeF largestFrameSize() override;
    QObject* windowObject() override { return &window; }
    void showExplanation(SettingsControl anchor, const QString& text) override;
    ConversationsPaneModel* conversationsPane() override { return pane; }

    // What the user does.
    void edit(SettingsControl control, const QString& text);
    // Clicks a switch: its state flips.
    void toggle(SettingsControl control);
    void choose(SettingsControl control, int index);
    // Chooses the item with this value; fails the test when there is none.
    void chooseValue(SettingsControl control, const QString& value);
    void click(SettingsControl control);
    void pressReturn(SettingsControl control) { events->returnPressed(control); }
    void pressCancel() { events->cancelPressed(); }
    void clickTab(SettingsTab tab);
    // The window manager's close: it closes when the controller lets it.
    void closeFromTitleBar();
    // The user (or the window manager) moves the window.
    void move(const QRectF& frame);

    const SettingsControlState& operator[](SettingsControl control) const { return shown.at(control); }

    SettingsWindowEvents* events = nullptr;
    std::map<SettingsControl, SettingsControlState> shown;
    // Window operations in order: "present", "orderOut", "centre", "setFrame", "select <tab>",
    // "extensions in", "extensions out", "explain", "dismissed".
    QStringList calls;
    QList<SettingsTab> shownTabs{SettingsTab::general, SettingsTab::extensions, SettingsTab::conversations};
    std::optional<SettingsTab> selected = SettingsTab::general;
    bool visible = false;
    QRectF currentFrame{0, 0, 560, 710};
    QList<QRectF> frames;  // every frame set
    // The content height of each tab (the frame adds a 28-point title bar); the tallest shown one counts.
    std::map<SettingsTab, double> contentHeights{
        {SettingsTab::general, 900}, {SettingsTab::extensions, 400}, {SettingsTab::conversations, 500}};
    QObject window;
    ConversationsPaneModel* pane = nullptr;
    QString explanation;

    static constexpr double kTitleBar = 28;
};

}  // namespace quenmar::test
