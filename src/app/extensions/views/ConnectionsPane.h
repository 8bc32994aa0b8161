#pragma once

// The page of a connection family in the Extensions tab: the introduction, the list of saved connections,
// the member's form, Test Connection, Save Connection and Remove, and one status line. Passive: its
// controller (ConnectionsPaneController<Family>, owned here) decides; the pane shows and forwards.
//
//   ConnectionsPane* pane = ConnectionsPane::make<PostgresFamily, PostgresConnectionForm>(runs, clock,
//   dialogs); pane->helpPanel().refreshIfStale(30);

#include "app/extensions/ConnectionsPaneController.h"
#include "app/ui/views/FocusReturn.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <type_traits>

class QPushButton;
class QVBoxLayout;

namespace quenmar {

namespace ui {
class Dialogs;
class SpinningIndicator;
class StatusLine;
}  // namespace ui

struct ConnectionsPaneLayout {
    QString title;
    QString introduction;
    int listHeight = 150;
    int statusLines = 4;
};

class ConnectionsPane final : public QWidget, public ConnectionsPaneView {
    Q_OBJECT

public:
    // `form` is the member's form widget, placed between the list and the buttons.
    ConnectionsPane(const ConnectionsPaneLayout& layout, QWidget* form, QWidget* parent = nullptr);
    ~ConnectionsPane() override;

    // A member's pane: its form widget (made with the dialogs and the pane as parent) and its controller
    // (the frame's, or the member's own where it does more, given `more` after the form).
    template <class Family, class FormWidget, class Controller = ConnectionsPaneController<Family>,
              class... More>
    static ConnectionsPane* make(std::shared_ptr<ExtensionRuns> runs, platform::Clock& clock,
                                 ui::Dialogs& dialogs, QWidget* parent = nullptr, More&&... more) {
        FormWidget* form = nullptr;
        // A form with a capacity editor also dates new profiles by the clock.
        if constexpr (std::is_constructible_v<FormWidget, ui::Dialogs&, platform::Clock&>) {
            form = new FormWidget(dialogs, clock);
        } else {
            form = new FormWidget(dialogs);
        }
        auto* pane = new ConnectionsPane(
            {Family::title(), Family::introduction(), Family::listHeight, Family::statusLines}, form, parent);
        pane->controller_ =
            std::make_unique<Controller>(std::move(runs), clock, *pane, *form, std::forward<More>(more)...);
        return pane;
    }

    // How the Extensions view drives the pane.
    ExtensionHelpPanel& helpPanel() { return *controller_; }
    ConnectionsPaneControllerBase& controller() { return *controller_; }

    // Places `foot` last on the pane, under a separator line (the Prometheus pane's metric index panel);
    // at most once. The pane takes it.
    void setFoot(QWidget* foot);

    void setActions(Actions actions) override { actions_ = std::move(actions); }
    void showRows(const QStringList& rows) override;
    void showStatus(const ui::StatusText& status) override;
    void setControlEnabled(PaneControl control, bool enabled) override;
    // A spinner beside the buttons while a change or test runs.
    void showBusy(bool busy) override;
    void showEmptyList(const QString& sentence) override;

private:
    QWidget* control(PaneControl which) const;

    std::unique_ptr<ConnectionsPaneControllerBase> controller_;
    Actions actions_;
    class ConnectionList;
    ConnectionList* list_;
    QPushButton* testButton_;
    QPushButton* saveButton_;
    QPushButton* removeButton_;
    ui::SpinningIndicator* busy_;
    ui::StatusLine* status_;
    QVBoxLayout* stack_;
    // A control a flow disables gives the focus to the spinner and gets it back when the flow ends.
    ui::FocusReturn focusReturn_;
};

}  // namespace quenmar
