#pragma once

// How the Extensions view drives every pane it embeds. Main thread only.

#include <QString>

#include <optional>

namespace quenmar {

class ExtensionHelpPanel {
public:
    virtual ~ExtensionHelpPanel() = default;

    // Sets the status line at once, without an engine run.
    virtual void showStaticHelp(std::optional<int> sourceCount) = 0;
    // Invalidates the pane's reads in flight.
    virtual void panelWasHidden() = 0;
    // Starts a new list read unless the list was read less than maxAge seconds ago.
    virtual void refreshIfStale(double maxAge) = 0;
    // What quitting now would lose in the pane, as a line of the question Quit asks first: a form typed
    // in and not saved. The pane keeps it while the program runs, shown or not.
    virtual std::optional<QString> unsavedWork() const { return std::nullopt; }
};

}  // namespace quenmar
