/*
 * Assembles menu bars as plain values: titles, action names and key sequences, with no widget
 * touched. Static builders describe one menu apiece, and menus() strings them together. The single
 * piece of state is file_, which refresh() sets from the settings, so a File menu appears in
 * menus() after a refresh() with tabs on. The result of refresh() tells the caller whether bars
 * built earlier are out of date.
 */
#include "app/shell/ApplicationMainMenu.h"

namespace quenmar {

MenuDescription ApplicationMainMenu::applicationMenu() {
    return {QStringLiteral("&Quenmar"),
            {},
            {{QStringLiteral("&Quit Quenmar"), QStringLiteral("terminate"), QStringLiteral("Ctrl+Q")}}};
}

MenuDescription ApplicationMainMenu::editMenu() {
    // The bare {} entries have an empty title, which makes them separators; the {} after the title
    // leaves the menu without an identifier.
    return {QStringLiteral("&Edit"),
            {},
            {{QStringLiteral("&Undo"), QStringLiteral("undo"), QStringLiteral("Ctrl+Z")},
             {QStringLiteral("&Redo"), QStringLiteral("redo"), QStringLiteral("Ctrl+Shift+Z")},
             {},
             {QStringLiteral("Cu&t"), QStringLiteral("cut"), QStringLiteral("Ctrl+X")},
             {QStringLiteral("&Copy"), QStringLiteral("copy"), QStringLiteral("Ctrl+C")},
             {QStringLiteral("&Paste"), QStringLiteral("paste"), QStringLiteral("Ctrl+V")},
             {},
             {QStringLiteral("Select &All"), QStringLiteral("selectAll"), QStringLiteral("Ctrl+A")}}};
}

MenuDescription ApplicationMainMenu::fileMenu(const FileMenu& file) {
    MenuDescription menu{QStringLiteral("&File"), fileMenuIdentifier, {}};
    menu.entries << MenuEntry{QStringLiteral("&New Tab"), QStringLiteral("openNewAssistTab"),
                              QStringLiteral("Ctrl+T")}
                 << MenuEntry{QStringLiteral("&Close Tab"), QStringLiteral("performClose"),
                              QStringLiteral("Ctrl+W")};
    if (file.rename)
        menu.entries << MenuEntry{QStringLiteral("&Rename Tab…"), QStringLiteral("renameAssistTab"), {}};
    // The separator is added inside the condition, so leaving the group out leaves no stray line
    // behind. The History group below does the same.
    if (file.showTab) {
        menu.entries << MenuEntry{}
                     << MenuEntry{QStringLiteral("Show Ne&xt Tab"), QStringLiteral("showNextAssistTab"),
                                  QStringLiteral("Ctrl+Tab")}
                     << MenuEntry{QStringLiteral("Show &Previous Tab"),
                                  QStringLiteral("showPreviousAssistTab"), QStringLiteral("Ctrl+Shift+Tab")};
    }
    if (file.history) {
        menu.entries << MenuEntry{}
                     << MenuEntry{QStringLiteral("&History…"), QStringLiteral("showConversationHistory"),
                                  QStringLiteral("Ctrl+H")};
    }
    return menu;
}

QList<MenuDescription> ApplicationMainMenu::menus(bool withFile) const {
    QList<MenuDescription> result{applicationMenu()};
    // Both conditions must hold: with tabs off, file_ is empty and asking for the File menu
    // changes nothing.
    if (file_ && withFile) result << fileMenu(*file_);
    result << editMenu();
    return result;
}

bool ApplicationMainMenu::refresh(bool tabs, bool keeping, bool sidebar) {
    if (!tabs) {
        // Dropping the menu counts as a change once: refresh(false, ...) called twice after tabs
        // were on gives true, then false.
        if (!file_) return false;
        file_.reset();
        return true;
    }
    // The rename flag needs no comparison because the line below always stores it as true.
    if (file_ && file_->history == keeping && file_->showTab == sidebar) return false;
    // The values are positional: history, showTab, rename. Reordering the fields of FileMenu would
    // silently swap the two settings.
    file_ = FileMenu{keeping, sidebar, true};
    return true;
}

}  // namespace quenmar
