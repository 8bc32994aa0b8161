#pragma once

// What the members of the connection family share unless they say otherwise: the texts of the list, the
// save and the remove, and what a running flow disables. A family description derives from it and
// declares its own function of the same name where it differs (a Prometheus page counts "servers").

#include "app/extensions/ConnectionsPaneView.h"

#include <QString>

namespace quenmar {

struct ConnectionFamilyDefaults {
    // The pane's list height and the status line's most lines.
    static constexpr int listHeight = 150;
    static constexpr int statusLines = 4;
    // "No connections yet. Fill the form and press Save Connection." for 0, else "2 connections.".
    static QString listStatus(qint64 count);
    static QString missingName() { return QStringLiteral("A connection needs a name."); }
    static QString removeNeedsName() { return QStringLiteral("Select a connection, or type its name."); }
    // After a save; `tested`: the last test succeeded with exactly the saved values, so none is asked for.
    static QString savedText(const QString& name, bool tested = false) {
        return QStringLiteral("Saved ") + name +
               (tested ? QStringLiteral(".") : QStringLiteral(". Press Test Connection to check it."));
    }
    static QString removedText(const QString& name) {
        return QStringLiteral("Removed ") + name + QLatin1Char('.');
    }
    static QString testingText() { return QStringLiteral("Connecting\u2026"); }
    // The refusal of a test of a connection that is not saved and has nothing typed to sign in with.
    static QString passwordNeeded() {
        return QStringLiteral("Type the password to test a connection that is not saved yet.");
    }
    // The end of a test report: a line break, then the hint for a connection that is not saved yet.
    static QString closingLine(bool saved) {
        return saved ? QStringLiteral("\n")
                     : QStringLiteral("\nPress Save Connection to keep this connection.");
    }
    // One change at a time: while a save, removal or test runs, no button starts another (two saves, or a
    // removal under a save, would finish in any order).
    static PaneControls oneAtATime() {
        return {PaneControl::testButton, PaneControl::saveButton, PaneControl::removeButton};
    }
    static PaneControls testDisables() { return oneAtATime(); }
    static PaneControls saveDisables() { return oneAtATime(); }
    static PaneControls removeDisables() { return oneAtATime(); }
};

}  // namespace quenmar
