#pragma once

// What the knowledge pane's controller drives: the list of sources, the detail of the selected one, the
// buttons with their looks, the note of reasons under them, the progress row of a running load, the status
// line and the Embeddings block. The widget (knowledge/views) implements it and decides nothing; tests use
// a recording fake. Main thread only.

#include "app/knowledge/KnowledgeMenuEntry.h"
#include "app/ui/ControlLook.h"
#include "app/ui/StatusText.h"
#include "app/ui/WorkPresence.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace quenmar {

class KnowledgeEmbeddingsModel;

// The pane's buttons besides Stop (which belongs to the progress row).
enum class KnowledgeButton { addSource, update, test, remove, more, replace };

// The earlier names, kept until the recording view and the bench that spell them move to the shared ones.
using KnowledgeButtonLook = ui::ControlLook;
using KnowledgeStatusLine = ui::StatusText;

// The row under the buttons while a load runs: spinner, progress sentence and Stop.
struct KnowledgeProgressLook {
    QString text;           // secondary; empty while no load runs
    bool spinning = false;  // the spinner turns (hidden when stopped)
    bool stopShown = false;
    bool stopEnabled = true;

    bool operator==(const KnowledgeProgressLook&) const = default;
    // The whole row is hidden when it has no text and no Stop.
    bool rowShown() const { return !text.isEmpty() || stopShown; }
};

class KnowledgePaneView {
public:
    // What the user does; the view calls these and nothing else.
    struct Actions {
        std::function<void()> addSource;  // "Add Source…": the controller answers with popUpMenu
        std::function<void()> update;     // "Update…": an action or popUpMenu
        std::function<void()> test;
        std::function<void()> remove;
        std::function<void()> more;  // "More…": the controller answers with popUpMenu
        std::function<void()> replace;
        std::function<void()> stop;
        std::function<void(int row)> select;  // the user changed the list's selection (-1: none)
    };

    virtual ~KnowledgePaneView() = default;

    virtual void setActions(Actions actions) = 0;

    // The Embeddings block's model, which the view's block draws. The controller applies the default
    // embedding to it, shows results on it, sets its busy flag and takes its Save and Test.
    virtual KnowledgeEmbeddingsModel& embeddings() = 0;

    // Replaces the list's rows (one line each, cut at the tail) and selects `selected` (-1: none) without
    // reporting a selection.
    virtual void showRows(const QStringList& rows, int selected) = 0;
    // The list's height in points (72 to 138, by the number of rows).
    virtual void setListHeight(int points) = 0;
    // The selected source's detail, several lines in the label colour, selectable; hidden when empty.
    virtual void showDetail(const QString& text) = 0;
    // The status line: at most 12 lines, selectable, in its tone; hidden when empty.
    virtual void showStatus(const ui::StatusText& status) = 0;
    // Shows, hides, enables a button and sets its tool tip; the flow row rewraps.
    virtual void showButton(KnowledgeButton button, const ui::ControlLook& look) = 0;
    // The reasons why buttons cannot be used, one per line, secondary; hidden when empty.
    virtual void showActionNote(const QString& text) = 0;
    virtual void showProgress(const KnowledgeProgressLook& progress) = 0;
    // Pops the menu up under the button (tool tips visible) and returns; a picked item runs its action.
    virtual void popUpMenu(KnowledgeButton under, const KnowledgeMenu& menu) = 0;

    // Any object of the pane's window: the parent of the sheets and questions it opens (may be null).
    virtual QObject* windowObject() = 0;
    // Whether the user looks at the pane's window now (for work notifications).
    virtual WorkPresence presence() const = 0;
};

}  // namespace quenmar
