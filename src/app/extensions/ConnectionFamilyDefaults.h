#pragma once

// What the members of the connection family share unless they say otherwise: the texts of the list, the
// save and the remove, and what a running flow disables. A family description derives from it and
// declares its own function of the same name where it differs (a Prometheus page counts "servers").
//
// Adding a connection family:
//
// The command word (`<word>`, such as "redis") is listed in one place, the family's registry entry; its tile,
// glyph and keyring wording follow from it.
//
// 1. app/extensions/core: `<X>Connection` (the record, its test reply) by RecordJson's rules, over
//    `connection_fields` when reached by host and port.
// 2. app/extensions: `<X>Family` derived from `ConnectionFamilyDefaults`, meeting `ConnectionFamily`;
//    `word()` returns `<word>`. A member with reads of its own adds a controller derived from
//    `ConnectionsPaneController<Family>`. A member that keeps secrets outside the connection-secret store
//    derives its store from `NamedSecretStore` with a `storeName`, lists its changes with
//    `SecretChange::saveIn` / `removeFrom`, and finds the store in the pane's bundle
//    (`stores_.find<Store>(storeName)`, or in `prepareTest(record, stores)`); a store that gives the engine a
//    sign-in for a question's attached sources overrides `engineVariables()` /
//    `engineVariablesFor(attached)`.
// 3. app/extensions/views: `<X>ConnectionForm` over `ConnectionFormWidget`, one `FormField` table per
//    section.
// 4. app/extensions/views/ExtensionPanes.cpp, `extensionRegistrations()`: one entry,
//    `connectionFamily<Family, Form[, Controller]>(Drawing::<glyph>, {{"<word>", "password"}, …})`: the pane
//    (its own maker, like `prometheusPane`, when it needs more) and so its tile; its glyph (a new drawing is
//    a new `ui::ExtensionGlyph::Drawing` in app/ui/ExtensionGlyph.cpp); every account word with what its
//    secret is; `storeName`/`makeStore` for a store of its own. A kind that can be made again without the
//    user (a saved sign-in) is marked recreatable (`{"<word>session", "saved sign-in", true}`).
//    `connectionFamily` marks the entry a system (`isSystem`: its reads may share a process and its changes
//    advance the read generation); an entry whose reads must not be shared sets it false (like influx). An
//    extension of an area above (like knowledge) registers the same way in
//    app/settings/views/ExtensionPaneTable.cpp, `registeredExtensions()`.
// 5. Its encryption modes, when they differ from the shared `TLSModes::modes()`: `<X>Family::tlsModes()` over
//    the mode words of TLSModes.h (like `RedisFamily::tlsModes()`).
// 6. Tests, as tables over the shared fixtures (tests/app/extensions): a member in ConnectionPanesUiTest's
//    typed suite; its commands as rows in a `FamilyCommandsFixture` table and a stored secret in
//    `FamilyCommandsFixture::stored`; a line in FormReadingTest's name rule; `<X>FormTest` for its own form
//    rules. The registry's word lists: ExtensionPanesUiTest, ExtensionPaneTableUiTest (tests/app/settings),
//    the keyboard walk's catalogue (tests/walk/WalkedProgram.cpp) and bench/settings/SettingsShowBench.cpp.
// 7. README.md: the Extensions tab's list of tiles.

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
