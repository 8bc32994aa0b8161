#pragma once

// The settings window as its controller keeps it: one state record per control (what it shows, whether it
// is on, its items, whether it is shown and usable and its tool tip, its placeholder, the colour of its
// text), keyed by the control. The window mirrors the records and reports what the user does; every rule
// about them lives in the controller. The raw value of a control is its widget's object name.

#include "app/config/AppSettingsTable.h"
#include "app/ui/ControlLook.h"
#include "app/ui/Tone.h"
#include "common/RawValues.h"

#include <QList>
#include <QString>

#include <concepts>
#include <optional>
#include <utility>

namespace quenmar {

enum class SettingsTab { general, extensions, conversations };

constexpr RawValueTable<SettingsTab, 3> rawValueTable(SettingsTab) {
    return {{{SettingsTab::general, "general"},
             {SettingsTab::extensions, "extensions"},
             {SettingsTab::conversations, "conversations"}}};
}

// The window's controls. The switches of the settings table have no case of their own: each row's control
// is `switchControl` of its member, and the row gives it its object name; it is a checkbox.
enum class SettingsControl {
    // The Conversations tab.
    tabsInAskCheckbox,
    tabsLayoutLabel,
    tabsLayoutPopup,
    // The General tab.
    endpointField,
    trustedCAField,
    trustedCAChoose,
    trustedCAClear,
    providerPopup,
    modelField,
    timeoutField,
    temperatureField,
    contextTokensField,
    webSearchCheckbox,
    webApprovalCheckbox,
    webSearchURLField,
    streamAnswerCheckbox,
    streamAnswerInfoButton,
    accentPopup,
    hotKeyPopup,
    apiKeyField,
    apiKeyLabel,
    apiKeyRow,
    workspaceIDRow,
    workspaceIDField,
    workspaceIDLabel,
    launchAtLoginCheckbox,
    notifyCheckbox,
    notifyQuestionCheckbox,
    diagnosticsCheckbox,
    showLogButton,
    statusLabel,
    versionLabel,
    privacyLabel,
    privacyGatewayLabel,
    testButton,
    testResultLabel,
    cancelButton,
    saveButton,
};

// What kind of widget shows a control.
enum class SettingsControlKind {
    checkbox,
    label,
    wrappingLabel,
    popup,
    field,
    secureField,
    comboBox,
    button,
    infoButton,
    row
};
SettingsControlKind kind(SettingsControl control);

// A control's object name: a fixed control's own, a switch's from its row; empty for a value that is no
// control.
QString rawValue(SettingsControl control);
namespace settings_control_detail {
std::optional<SettingsControl> named(const QString& objectName);
}
// The control of an object name, fixed or switch, spelt like the lookup of every other raw value (the
// generic one knows only cases, and the switches have none).
template <std::same_as<SettingsControl> E>
std::optional<E> fromRawValue(const QString& objectName) {
    return settings_control_detail::named(objectName);
}

// Every control: the fixed ones in declaration order, then the table's switches in the table's order.
const QList<SettingsControl>& settingsControls();
// The control showing the table's switch held in `member`; every switch row has one.
SettingsControl switchControl(bool AppConfiguration::*member);
// Each switch of the settings table with the control showing it, in the table's order.
const QList<std::pair<const SwitchSetting*, SettingsControl>>& switchControls();
// Each setting of the table that is no switch with the control showing it.
const QList<std::pair<const ValueSetting*, SettingsControl>>& valueControls();

// One entry of a pop-up or combo box: what it shows and the value it stands for.
struct SettingsItem {
    QString title;
    QString value;
    bool operator==(const SettingsItem&) const = default;
};

struct SettingsControlState {
    // A button's or switch's title, a field's or label's text.
    QString text;
    // A switch's state.
    bool on = false;
    QList<SettingsItem> items;
    // The index of the selected item; -1 for none.
    int selected = -1;
    ui::ControlLook look;
    QString placeholder;
    // The colour of its text: the widget's own for plain, else the tone's on the palette the view paints.
    ui::Tone tone = ui::Tone::plain;
    // Why Save or the test refused what the control holds: the control is marked and the reason shown
    // beside it. Empty while nothing is wrong with it.
    QString problem;

    bool operator==(const SettingsControlState&) const = default;
    // The selected item's value, if an item is selected.
    std::optional<QString> selectedValue() const;
};

}  // namespace quenmar
