#pragma once

// Alerts, sheets and open and save panels, behind one seam so that controllers ask their questions
// without a widget in sight and tests answer them without a modal window (FakeDialogs in tests/support).
// The real one (app/ui/views/WidgetDialogs) shows message boxes and file dialogs.
//
// Two ways to ask:
// - `run...`: application-modal; returns the answer when the user has given it (the event loop runs
//   meanwhile, as for any modal dialog).
// - `begin...Sheet`: modal to one window only; returns at once, and the completion is called later on the
//   main thread, never inside the call. Without a usable window (none, not shown, or already showing a
//   sheet) the question is asked application-modal instead, still through the completion.
//
// A window is given as any QObject of it: a widget inside it, its top-level widget or its QWindow.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quenmar::ui {

struct AlertButton {
    QString title = {};
    // Shown as a button that deletes or discards something.
    bool destructive = false;

    bool operator==(const AlertButton&) const = default;
};

enum class AlertStyle { informational, warning, critical };

struct Alert {
    // The bold message.
    QString title = {};
    // The informative text under it; may be empty.
    QString text = {};
    // In order (see defaultButton for the one Return answers); a button titled "Cancel" answers Escape.
    // Without buttons the alert has one, "OK".
    QList<AlertButton> buttons = {};
    AlertStyle style = AlertStyle::informational;

    bool operator==(const Alert&) const = default;
    // The titles of the buttons the alert shows.
    QStringList buttonTitles() const;
    // The index of the button that Return answers and the keyboard starts on: the first, unless it is
    // destructive. A destructive button is never the default, so one Return never deletes: "Cancel" is
    // then, else the first button that is not destructive; none when every button is.
    std::optional<int> defaultButton() const;
};

// The index in `Alert::buttons` of the button that ended the alert; `noButton` when the alert went away
// without one (its window was closed under it).
using AlertAnswer = int;
inline constexpr AlertAnswer noButton = -1;

struct OpenPanel {
    // What the user is asked to choose; the panel's title.
    QString message = {};
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // File-name extensions without the dot ("pdf"); empty for any file.
    QStringList allowedExtensions = {};
    // What the panel calls the allowed files in its list of file types ("Documents"); empty for no name.
    QString allowedTypesName = {};
    // The folder the panel opens in; empty for the home folder.
    QString directory = {};
    // The confirming button's title; empty for the panel's own.
    QString prompt = {};
    // A line of explanation shown in the panel; may be empty.
    QString informativeText = {};
    // Lists hidden files and folders too (client certificates live in hidden folders).
    bool showsHiddenFiles = false;

    bool operator==(const OpenPanel&) const = default;
};

struct SavePanel {
    QString message = {};
    // The file name the panel suggests.
    QString suggestedName = {};
    QStringList allowedExtensions = {};
    // The folder the panel opens in; empty for the home folder.
    QString directory = {};
    // The confirming button's title; empty for the panel's own.
    QString prompt = {};

    bool operator==(const SavePanel&) const = default;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual AlertAnswer runAlert(const Alert& alert) = 0;
    // The chosen paths (at least one), or none when the user cancelled.
    virtual std::optional<QStringList> runOpenPanel(const OpenPanel& panel) = 0;
    // The chosen path, or none when the user cancelled.
    virtual std::optional<QString> runSavePanel(const SavePanel& panel) = 0;

    virtual void beginAlertSheet(const Alert& alert, QObject* window,
                                 std::function<void(AlertAnswer)> done) = 0;
    virtual void beginOpenPanelSheet(const OpenPanel& panel, QObject* window,
                                     std::function<void(std::optional<QStringList>)> done) = 0;
    virtual void beginSavePanelSheet(const SavePanel& panel, QObject* window,
                                     std::function<void(std::optional<QString>)> done) = 0;
};

}  // namespace quenmar::ui
