/*
 * Numbers the settings window's controls and derives each one's widget kind and object name from
 * that number. A fixed control's number is its index in the name table, and the switches take the
 * numbers after it, so a switch is a SettingsControl value with no enumerator. The pair lists and
 * the list of all controls are built on first use and then kept; the lookups by name and by member
 * walk them.
 */
#include "app/settings/SettingsControl.h"

#include <QtGlobal>

#include <array>
#include <cstddef>

namespace quenmar {
namespace {

using enum SettingsControl;

// The object names of the fixed controls, each at its case's place.
constexpr auto kFixedControls = std::to_array<RawValue<SettingsControl>>({
    {tabsInAskCheckbox, "tabsInAskCheckbox"},
    {tabsLayoutLabel, "tabsLayoutLabel"},
    {tabsLayoutPopup, "tabsLayoutPopup"},
    {endpointField, "endpointField"},
    {trustedCAField, "trustedCAField"},
    {trustedCAChoose, "trustedCAChoose"},
    {trustedCAClear, "trustedCAClear"},
    {providerPopup, "providerPopup"},
    {modelField, "modelField"},
    {timeoutField, "timeoutField"},
    {temperatureField, "temperatureField"},
    {contextTokensField, "contextTokensField"},
    {webSearchCheckbox, "webSearchCheckbox"},
    {webApprovalCheckbox, "webApprovalCheckbox"},
    {webSearchURLField, "webSearchURLField"},
    {streamAnswerCheckbox, "streamAnswerCheckbox"},
    {streamAnswerInfoButton, "streamAnswerInfoButton"},
    {accentPopup, "accentPopup"},
    {hotKeyPopup, "hotKeyPopup"},
    {apiKeyField, "apiKeyField"},
    {apiKeyLabel, "apiKeyLabel"},
    {apiKeyRow, "apiKeyRow"},
    {workspaceIDRow, "workspaceIDRow"},
    {workspaceIDField, "workspaceIDField"},
    {workspaceIDLabel, "workspaceIDLabel"},
    {launchAtLoginCheckbox, "launchAtLoginCheckbox"},
    {notifyCheckbox, "notifyCheckbox"},
    {notifyQuestionCheckbox, "notifyQuestionCheckbox"},
    {diagnosticsCheckbox, "diagnosticsCheckbox"},
    {showLogButton, "showLogButton"},
    {statusLabel, "statusLabel"},
    {versionLabel, "versionLabel"},
    {privacyLabel, "privacyLabel"},
    {privacyGatewayLabel, "privacyGatewayLabel"},
    {testButton, "testButton"},
    {testResultLabel, "testResultLabel"},
    {cancelButton, "cancelButton"},
    {saveButton, "saveButton"},
});

// Runs at compile time. The position test is what lets rawValue index the table by a control's
// number, and distinct names are what make a lookup by name unambiguous. The inner loop starts at
// i + 1, so each pair is compared once.
constexpr bool fixedControlsInOrderAndDistinct() {
    for (std::size_t i = 0; i < kFixedControls.size(); ++i) {
        if (std::size_t(kFixedControls[i].value) != i || kFixedControls[i].text.empty()) return false;
        for (std::size_t j = i + 1; j < kFixedControls.size(); ++j) {
            if (kFixedControls[i].text == kFixedControls[j].text) return false;
        }
    }
    return true;
}
// The check below walks only the entries present, so a case missing at the end of the table would
// pass it; comparing the counts catches that.
static_assert(kFixedControls.size() == raw_values_detail::caseCount<SettingsControl>(),
              "every case of SettingsControl needs its object name");
static_assert(fixedControlsInOrderAndDistinct(), "object names in declaration order, distinct and not empty");

// The switches' controls follow the last case, one per row of the table in its order.
constexpr int kFirstSwitch = int(kFixedControls.size());

// The length is passed along, so the conversion needs no terminating zero.
QString text(const RawValue<SettingsControl>& entry) {
    return QString::fromLatin1(entry.text.data(), qsizetype(entry.text.size()));
}

}  // namespace

// Save's tracking of edits depends on this answer: the kind decides whether a control's value
// counts as an edit, and whether its state, its selection or its text is compared.
SettingsControlKind kind(SettingsControl control) {
    // Switches match no case label, so they are sorted out before the switch. With 38 fixed
    // controls, saveButton is 37 and the first switch is 38.
    if (int(control) >= kFirstSwitch) return SettingsControlKind::checkbox;
    switch (control) {
        case tabsInAskCheckbox:
        case webSearchCheckbox:
        case webApprovalCheckbox:
        case streamAnswerCheckbox:
        case launchAtLoginCheckbox:
        case notifyCheckbox:
        case notifyQuestionCheckbox:
        case diagnosticsCheckbox:
            return SettingsControlKind::checkbox;
        case tabsLayoutLabel:
        case apiKeyLabel:
        case workspaceIDLabel:
        case statusLabel:
        case versionLabel:
            return SettingsControlKind::label;
        case privacyLabel:
        case privacyGatewayLabel:
        case testResultLabel:
            return SettingsControlKind::wrappingLabel;
        case tabsLayoutPopup:
        case providerPopup:
        case accentPopup:
        case hotKeyPopup:
            return SettingsControlKind::popup;
        case endpointField:
        case trustedCAField:
        case timeoutField:
        case temperatureField:
        case contextTokensField:
        case webSearchURLField:
        case workspaceIDField:
            return SettingsControlKind::field;
        case apiKeyField:
            return SettingsControlKind::secureField;
        case modelField:
            return SettingsControlKind::comboBox;
        case trustedCAChoose:
        case trustedCAClear:
        case showLogButton:
        case testButton:
        case cancelButton:
        case saveButton:
            return SettingsControlKind::button;
        case streamAnswerInfoButton:
            return SettingsControlKind::infoButton;
        case apiKeyRow:
        case workspaceIDRow:
            return SettingsControlKind::row;
    }
    // Reached only by a value below the switches that is no enumerator, such as a negative one.
    return SettingsControlKind::label;
}

QString rawValue(SettingsControl control) {
    const int index = int(control);
    if (index >= 0 && index < kFirstSwitch) return text(kFixedControls[std::size_t(index)]);
    const auto rows = switchSettings();
    // Number 38 is row 0 and 40 is row 2; a number past the last row falls through to the empty
    // name.
    if (index >= kFirstSwitch && std::size_t(index - kFirstSwitch) < rows.size())
        return rows[std::size_t(index - kFirstSwitch)].control;
    return {};
}

// Compares the name with each control's in turn, fixed ones first; the first match wins.
std::optional<SettingsControl> settings_control_detail::named(const QString& objectName) {
    for (SettingsControl which : settingsControls()) {
        if (rawValue(which) == objectName) return which;
    }
    return std::nullopt;
}

// The fixed controls come first and the switches follow in row order, so the element at index i is
// the control numbered i.
const QList<SettingsControl>& settingsControls() {
    static const QList<SettingsControl> controls = [] {
        QList<SettingsControl> all;
        for (const RawValue<SettingsControl>& entry : kFixedControls) all.append(entry.value);
        for (const auto& [row, which] : switchControls()) all.append(which);
        return all;
    }();
    return controls;
}

// Finds the row by the configuration field it points to, so neither its key nor its object name
// matters.
SettingsControl switchControl(bool AppConfiguration::*member) {
    for (const auto& [row, which] : switchControls()) {
        if (row->member == member) return which;
    }
    // Ends the program, so no return value is needed: a member without a row is a programming
    // error, not a case callers handle.
    qFatal("no switch of the settings table holds this member");
}

const QList<std::pair<const SwitchSetting*, SettingsControl>>& switchControls() {
    static const auto controls = [] {
        QList<std::pair<const SwitchSetting*, SettingsControl>> pairs;
        // The size is read before the append, so row 0 gets 38 and row 1 gets 39. The row
        // addresses are kept until the program ends, so the table's rows must stay in place.
        for (const SwitchSetting& row : switchSettings())
            pairs.append({&row, SettingsControl(kFirstSwitch + int(pairs.size()))});
        return pairs;
    }();
    return controls;
}

// A row naming no fixed control of this window has none to show it (the table's test rules that out).
const QList<std::pair<const ValueSetting*, SettingsControl>>& valueControls() {
    static const auto controls = [] {
        QList<std::pair<const ValueSetting*, SettingsControl>> pairs;
        for (const ValueSetting& row : valueSettings()) {
            for (const RawValue<SettingsControl>& entry : kFixedControls) {
                // Fixed names are distinct, so a row matches at most one entry and gets at most
                // one pair.
                if (text(entry) == row.control) pairs.append({&row, entry.value});
            }
        }
        return pairs;
    }();
    return controls;
}

std::optional<QString> SettingsControlState::selectedValue() const {
    // Besides -1, this catches an index left over after the items shrank: with two items, 2
    // already gives no value.
    if (selected < 0 || selected >= items.size()) return std::nullopt;
    return items.at(selected).value;
}

}  // namespace quenmar
