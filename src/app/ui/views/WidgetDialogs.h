#pragma once

// The real Dialogs: alerts in an AlertBox, open and save panels in the desktop's file dialog (Qt's own on
// a desktop without one). Sheets are window-modal dialogs on the window's top-level widget. A sheet whose
// window is destroyed before it is answered completes with no answer.

#include "app/ui/Dialogs.h"

namespace quenmar::ui {

class WidgetDialogs final : public Dialogs {
public:
    AlertAnswer runAlert(const Alert& alert) override;
    std::optional<QStringList> runOpenPanel(const OpenPanel& panel) override;
    std::optional<QString> runSavePanel(const SavePanel& panel) override;

    void beginAlertSheet(const Alert& alert, QObject* window, std::function<void(AlertAnswer)> done) override;
    void beginOpenPanelSheet(const OpenPanel& panel, QObject* window,
                             std::function<void(std::optional<QStringList>)> done) override;
    void beginSavePanelSheet(const SavePanel& panel, QObject* window,
                             std::function<void(std::optional<QString>)> done) override;
};

}  // namespace quenmar::ui
