#pragma once

// The main menu shown as a menu bar on each of our windows: the application menu, the File menu while
// Tabs in Ask is on (on the Assist windows, which its commands act on), and Edit. This is the description;
// the views build bars from it.

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

// Which items the File menu carries beyond "New Tab" and "Close Tab".
struct FileMenu {
    bool history = false;  // "History…"
    bool showTab = false;  // "Show Next Tab", "Show Previous Tab"
    bool rename = true;    // "Rename Tab…"
    bool operator==(const FileMenu&) const = default;
};

// Titles mark the letter that chooses the menu or item with Alt (and within an open menu) with "&", as Qt
// menus take them: "&File" shows "File".
struct MenuEntry {
    QString title;     // empty: a separator
    QString action;    // the action's name ("openNewAssistTab", "performClose", "undo", ...)
    QString shortcut;  // a key sequence in portable text ("Ctrl+T"), or empty
    bool separator() const { return title.isEmpty(); }
    bool operator==(const MenuEntry&) const = default;
};

struct MenuDescription {
    QString title;
    QString identifier;  // "quenmar.fileMenu" for the File menu
    QList<MenuEntry> entries;
    bool operator==(const MenuDescription&) const = default;
};

class ApplicationMainMenu {
public:
    static inline const QString fileMenuIdentifier = QStringLiteral("quenmar.fileMenu");

    // The menus in order: application menu, File (when present and asked for), Edit. The File menu's
    // commands act on Assist windows only: other windows' bars leave it out.
    QList<MenuDescription> menus(bool withFile = true) const;
    const std::optional<FileMenu>& file() const { return file_; }

    static MenuDescription applicationMenu();
    static MenuDescription editMenu();
    static MenuDescription fileMenu(const FileMenu& file);

    // Keeps the File menu in step with the settings: none while tabs are off; otherwise one with History
    // while conversations are kept and the tab-switching items with the sidebar. True when it changed
    // (a File menu already matching is left exactly as it is).
    bool refresh(bool tabs, bool keeping, bool sidebar);

private:
    std::optional<FileMenu> file_;
};

}  // namespace quenmar
