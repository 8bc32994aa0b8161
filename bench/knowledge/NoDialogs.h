#pragma once

// Dialogs for the sheet benches: no question is ever asked while a bench plays the engine (its addresses
// are https and nothing is closed over typed work), so each answers as cancelled.

#include "app/ui/Dialogs.h"

namespace quenmar::bench {

class NoDialogs final : public ui::Dialogs {
public:
    ui::AlertAnswer runAlert(const ui::Alert&) override { return ui::noButton; }
    std::optional<QStringList> runOpenPanel(const ui::OpenPanel&) override { return std::nullopt; }
    std::optional<QString> runSavePanel(const ui::SavePanel&) override { return std::nullopt; }
    void beginAlertSheet(const ui::Alert&, QObject*, std::function<void(ui::AlertAnswer)>) override {}
    void beginOpenPanelSheet(const ui::OpenPanel&, QObject*,
                             std::function<void(std::optional<QStringList>)>) override {}
    void beginSavePanelSheet(const ui::SavePanel&, QObject*,
                             std::function<void(std::optional<QString>)>) override {}
};

}  // namespace quenmar::bench
