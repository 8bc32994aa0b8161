#pragma once

// The "Conversation History" window as its controller drives it: a filter field, the table of the visible
// rows, a status line and the Open and Delete buttons. Passive: it shows what it is given and reports the
// user's actions through the handlers.

#include "app/conversations/ConversationHistoryModel.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace quenmar {

class ConversationHistoryView {
public:
    virtual ~ConversationHistoryView() = default;

    // Replaces the table's rows; the selection goes.
    virtual void showRows(const QList<ConversationHistoryRow>& rows) = 0;
    // The selected row's index among the rows shown; -1 without one.
    virtual int selectedRow() const = 0;
    virtual void showStatus(const QString& text) = 0;
    virtual void enableButtons(bool open, bool remove) = 0;
    // Brings the window on screen, in front.
    virtual void present() = 0;
    // Whether the window is on screen (a stand-in view always is).
    virtual bool isShown() const { return true; }
    // The window, for the sheets asked on it.
    virtual QObject* window() = 0;

    // Installed by the controller.
    std::function<void(const QString& text)> onFilterChanged;
    std::function<void()> onSelectionChanged;
    std::function<void()> onOpen;  // the Open button, Return, a double click
    std::function<void()> onDelete;
};

}  // namespace quenmar
