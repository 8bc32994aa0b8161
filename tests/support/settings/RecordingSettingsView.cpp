/*
 * Keeps the settings window's state in plain fields and plays both sides of it. Calls from the
 * controller change the fields and, for window operations, add to the calls log; the user's
 * actions change the same fields and then report through events. State is updated before an event
 * goes out, so a handler that reads the view back sees the new value. Controller calls tolerate
 * missing events, but the user's actions that report need setEvents to have been called first.
 */
#include "support/settings/RecordingSettingsView.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quenmar::test {

RecordingSettingsView::RecordingSettingsView() {
    window.setObjectName(QStringLiteral("settingsWindow"));
}

void RecordingSettingsView::apply(SettingsControl control, const SettingsControlState& state) {
    shown[control] = state;
}

// Asking for the state the tabs already have changes and logs nothing. Index 1 puts the tab back
// between general and conversations, its place in the initial list.
void RecordingSettingsView::setExtensionsTabShown(bool show) {
    const bool present = shownTabs.contains(SettingsTab::extensions);
    if (show && !present) {
        shownTabs.insert(1, SettingsTab::extensions);
        calls << QStringLiteral("extensions in");
    } else if (!show && present) {
        shownTabs.removeAll(SettingsTab::extensions);
        calls << QStringLiteral("extensions out");
        // As a tab view does, the next tab takes the place of a removed selected one.
        if (selected == SettingsTab::extensions) {
            selected = SettingsTab::conversations;
            if (events) events->tabSelected(*selected);
        }
    }
}

// The request is logged even when it is then ignored, because the tab is hidden or already
// selected. The early return also stops a handler that selects the same tab again from looping.
void RecordingSettingsView::selectTab(SettingsTab tab) {
    calls << QStringLiteral("select ") + rawValue(tab);
    if (!shownTabs.contains(tab) || selected == tab) return;
    selected = tab;
    if (events) events->tabSelected(tab);
}

void RecordingSettingsView::present() {
    calls << QStringLiteral("present");
    visible = true;
}

void RecordingSettingsView::orderOut() {
    calls << QStringLiteral("orderOut");
    visible = false;
}

// Reports a move just as a move by the user does, so the controller's handler runs inside this
// call.
void RecordingSettingsView::setFrame(const QRectF& frame) {
    calls << QStringLiteral("setFrame");
    frames << frame;
    currentFrame = frame;
    if (events) events->windowMoved();
}

void RecordingSettingsView::centre() {
    calls << QStringLiteral("centre");
}

// With the initial heights and all three tabs this gives 560 by 928, from 900 + 28. A shown tab
// without an entry in contentHeights counts as 0 and gains one.
QSizeF RecordingSettingsView::largestFrameSize() {
    if (shownTabs.isEmpty()) return {};
    double tallest = contentHeights[shownTabs.first()];
    for (SettingsTab tab : shownTabs) tallest = std::max(tallest, contentHeights[tab]);
    return {560, tallest + kTitleBar};
}

void RecordingSettingsView::showExplanation(SettingsControl, const QString& text) {
    calls << QStringLiteral("explain");
    explanation = text;
}

// A control never applied gets a default record here instead of failing; the same holds for toggle
// and choose.
void RecordingSettingsView::edit(SettingsControl control, const QString& text) {
    shown[control].text = text;
    events->controlEdited(control, text);
}

void RecordingSettingsView::toggle(SettingsControl control) {
    const bool on = !shown[control].on;
    shown[control].on = on;
    events->controlToggled(control, on);
}

void RecordingSettingsView::choose(SettingsControl control, int index) {
    shown[control].selected = index;
    events->controlChosen(control, index);
}

// The first item with the value wins, and the controller is told its index, not the value.
void RecordingSettingsView::chooseValue(SettingsControl control, const QString& value) {
    const QList<SettingsItem>& items = shown[control].items;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).value == value) {
            choose(control, i);
            return;
        }
    }
    ADD_FAILURE() << "no item " << value.toStdString() << " in " << rawValue(control).toStdString();
}

void RecordingSettingsView::click(SettingsControl control) {
    events->controlClicked(control);
}

void RecordingSettingsView::clickTab(SettingsTab tab) {
    if (!shownTabs.contains(tab) || selected == tab) return;
    selected = tab;
    events->tabSelected(tab);
}

// A refusal leaves the window visible and logs nothing. Otherwise the window is already hidden and
// "dismissed" logged when windowWillClose runs.
void RecordingSettingsView::closeFromTitleBar() {
    if (!events->windowShouldClose()) return;
    visible = false;
    calls << QStringLiteral("dismissed");
    events->windowWillClose();
}

void RecordingSettingsView::move(const QRectF& frame) {
    currentFrame = frame;
    events->windowMoved();
}

}  // namespace quenmar::test
