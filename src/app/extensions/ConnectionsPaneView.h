#pragma once

// What a connections pane controller drives: the pane's list, buttons and status line, and the member's
// form. The widgets (extensions/views) implement them; tests use recording fakes. Main thread only.

#include "app/ui/StatusText.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quenmar {

// The controls a running flow may disable. `form` is the member form's own lock.
enum class PaneControl { testButton, saveButton, removeButton, list, form };
using PaneControls = QList<PaneControl>;

class ConnectionsPaneView {
public:
    struct Actions {
        std::function<void()> test;
        std::function<void()> save;
        std::function<void()> remove;
        std::function<void(int row)> select;  // the user selected a row (-1: none)
    };

    virtual ~ConnectionsPaneView() = default;

    virtual void setActions(Actions actions) = 0;
    // Replaces the list's rows and clears its selection, without reporting a selection.
    virtual void showRows(const QStringList& rows) = 0;
    virtual void showStatus(const ui::StatusText& status) = 0;
    // For the buttons and the list.
    virtual void setControlEnabled(PaneControl control, bool enabled) = 0;
    // While a save, removal or test runs (a spinner, say); false once none does.
    virtual void showBusy(bool busy) { (void)busy; }
    // The sentence the list shows inside itself while it holds no rows; empty: none.
    virtual void showEmptyList(const QString& sentence) { (void)sentence; }
};

// A member's form, read and filled as the member's plain Form value (texts as typed, choices as words).
template <class Form>
class ConnectionFormView {
public:
    virtual ~ConnectionFormView() = default;

    virtual Form read() const = 0;
    virtual void fill(const Form& form) = 0;
    // The form with the blanks at both ends of each typed text left out: what it holds as typing (blanks
    // alone type nothing). Secrets too: a password of blanks is no work to lose.
    virtual Form withTextsTrimmed(Form form) const { return form; }
    // Locks the fields a flow must not see edited meanwhile; unlocks them again.
    virtual void setLocked(bool locked) = 0;
    // The secret field's placeholder for the connection in the form: "leave blank to keep the stored
    // password" (or token, ...) when one is stored, empty for the field's own.
    virtual void setSecretPlaceholder(const QString& placeholder) { (void)placeholder; }
    // `changed` is called whenever the name field's text changes, typed or filled: the stored secret the
    // placeholder speaks of is the one of the name in the form.
    virtual void watchName(std::function<void()> changed) { (void)changed; }
    // Empties the fields of secrets (passwords, tokens, passphrases). Once saved a secret is in the
    // keyring; left in the form, it would go with whatever connection the form is turned into next.
    virtual void clearSecrets() = 0;
};

}  // namespace quenmar
