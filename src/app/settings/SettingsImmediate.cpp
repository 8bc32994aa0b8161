// What the General tab changes at once, without Save: the trusted CA file, the diagnostic log and the
// accent (tried out until Save keeps it); the explanation of streamed answers; and the status line through
// which the window reports.

#include "app/assistwindow/core/AssistAccent.h"
#include "app/config/DiagnosticLog.h"
#include "app/config/TrustedCAFile.h"
#include "app/extensions/core/ExtensionsTrustedCA.h"
#include "app/settings/SettingsTexts.h"
#include "app/settings/SettingsWindowController.h"
#include "app/ui/Dialogs.h"
#include "app/ui/StatusText.h"

#include <QDir>
#include <QFileInfo>

namespace quenmar {

namespace {

void setReport(SettingsControlState& state, const ui::StatusText& report) {
    state.text = report.text;
    state.tone = report.tone;
    state.look.toolTip = report.text;
}

}  // namespace

void SettingsWindowController::showStatus(const ui::StatusText& report) {
    update(SettingsControl::statusLabel, [&](SettingsControlState& state) { setReport(state, report); });
}

void SettingsWindowController::showTestResult(const ui::StatusText& report) {
    update(SettingsControl::testResultLabel, [&](SettingsControlState& state) {
        setReport(state, report);
        state.look.shown = !report.text.isEmpty();
    });
}

void SettingsWindowController::mark(std::optional<SettingsControl> which, const QString& reason) {
    if (markedControl_ && markedControl_ != which)
        update(*markedControl_, [](SettingsControlState& state) { state.problem.clear(); });
    markedControl_ = which;
    if (!which) return;
    update(*which, [&](SettingsControlState& state) { state.problem = reason; });
    if (control(*which).look.shown) view_->focus(*which);
}

std::optional<AppConfigurationError> SettingsWindowController::storeTrustedCA() {
    if (forced(ExtensionsTrustedCA::key)) return std::nullopt;
    // Every engine run opens the file named here, whichever way it was stored: a pipe, a device or a huge
    // file in its place would hold them all.
    const QString path = control(SettingsControl::trustedCAField).text;
    if (auto unusable = TrustedCAFile::check(path)) return unusable;
    // An empty path is stored as such: the key stays, and says there is no file.
    defaults().setValue(ExtensionsTrustedCA::key, path.trimmed());
    // Stored, it is no edit that Cancel would lose.
    rememberLoaded(SettingsControl::trustedCAField);
    return std::nullopt;
}

void SettingsWindowController::storeTrustedCAAtOnce() {
    if (const std::optional<AppConfigurationError> unusable = storeTrustedCA()) {
        refuseSave(SettingsControl::trustedCAField, unusable->message());
    } else if (markedControl_ == SettingsControl::trustedCAField) {
        // The refusal this path answers is gone with the path.
        clearMark();
        showStatus({});
    }
}

void SettingsWindowController::chooseTrustedCA() {
    if (!setup_.dialogs) return;
    ui::OpenPanel panel;
    panel.message = SettingsTexts::chooseCA;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = false;
    panel.showsHiddenFiles = true;
    const std::optional<QStringList> chosen = setup_.dialogs->runOpenPanel(panel);
    if (!chosen || chosen->isEmpty()) return;
    setText(SettingsControl::trustedCAField, chosen->first());
    storeTrustedCAAtOnce();
}

void SettingsWindowController::clearTrustedCA() {
    setText(SettingsControl::trustedCAField, {});
    storeTrustedCAAtOnce();
}

void SettingsWindowController::diagnosticsChanged() {
    const bool on = control(SettingsControl::diagnosticsCheckbox).on;
    const QString folder = DiagnosticLog::folder();
    const bool switched = DiagnosticLog::setEnabled(on, folder);
    // The log's real state decides: the environment keeps it on whatever the marker says.
    const bool enabled = DiagnosticLog::isEnabled();
    setOn(SettingsControl::diagnosticsCheckbox, enabled);
    setHidden(SettingsControl::showLogButton, !enabled);
    if (switched && enabled == on) {
        showStatus({on ? SettingsTexts::diagnosticsOn : SettingsTexts::diagnosticsOff});
    } else if (switched) {
        showStatus(ui::StatusText::failure(SettingsTexts::diagnosticsStaysOn));
    } else {
        showStatus(ui::StatusText::failure(
            (on ? SettingsTexts::couldNotSwitchOn : SettingsTexts::couldNotSwitchOff) +
            SettingsTexts::couldNotWriteTo + QDir::toNativeSeparators(folder) + QLatin1Char('.')));
    }
}

void SettingsWindowController::showDiagnosticLog() {
    const QString log = QDir(DiagnosticLog::folder()).filePath(DiagnosticLog::logName);
    // Before the first line there is nothing to show: the folder alone would open in whatever program the
    // desktop gives folders, which tells the person nothing.
    if (!QFileInfo(log).isFile()) {
        showStatus({SettingsTexts::nothingLogged});
        return;
    }
    if (setup_.showLog) setup_.showLog(log);
}

void SettingsWindowController::showStreamAnswerInfo() {
    view_->showExplanation(SettingsControl::streamAnswerInfoButton, SettingsTexts::streamAnswerHelp);
}

void SettingsWindowController::accentChanged() {
    const std::optional<QString> value = control(SettingsControl::accentPopup).selectedValue();
    if (!value || !fromRawValue<AssistAccent>(*value)) return;
    if (!forced(AssistAccentSettings::key)) defaults().setValue(AssistAccentSettings::key, *value);
    // Announced also when forced: the windows recolour from whatever the setting holds.
    emit AssistAccentSettings::center().changed();
}

bool SettingsWindowController::accentTriedOut() const {
    return accentAtOpening_ && !forced(AssistAccentSettings::key) &&
           defaults().value(AssistAccentSettings::key) != *accentAtOpening_;
}

void SettingsWindowController::putBackAccent() {
    if (accentTriedOut()) {
        if (const std::optional<QJsonValue>& stored = *accentAtOpening_) {
            defaults().setValue(AssistAccentSettings::key, *stored);
        } else {
            defaults().remove(AssistAccentSettings::key);
        }
        update(SettingsControl::accentPopup, [this](SettingsControlState& state) {
            state.selected = int(AssistAccentSettings::accent(defaults()));
        });
        emit AssistAccentSettings::center().changed();
    }
    accentAtOpening_.reset();
}

}  // namespace quenmar
