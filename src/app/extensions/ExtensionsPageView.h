#pragma once

// The Extensions tab's page as its controller drives it: a look pushed whole after each change, the tiles
// laid out in rows, and the panes embedded below the heading. The widget (extensions/views) implements it;
// tests record it.

#include "app/extensions/core/ExtensionHelpPanel.h"
#include "app/ui/StatusText.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace quenmar {

struct ExtensionTileLook {
    QString command;  // the glyph's command word
    QString title;    // the entry's label
    QString count;    // "2 configured" or "none yet"
    QString toolTip;  // the entry's summary

    bool operator==(const ExtensionTileLook&) const = default;
};

struct ExtensionsPageLook {
    QString heading = QStringLiteral("Extensions");
    // The introduction, the tiles and the forecast-history row; hidden while a pane is shown.
    bool pickerShown = true;
    bool backShown = false;
    bool noteShown = false;
    ui::StatusText note;
    qint64 historyDays = 14;

    bool operator==(const ExtensionsPageLook&) const = default;
};

class ExtensionsPageView {
public:
    virtual ~ExtensionsPageView() = default;

    virtual void apply(const ExtensionsPageLook& look) = 0;
    // Replaces the tiles: `rows` gives how many tiles each row holds, in order. A click on a tile reports its
    // index in `tiles` to the controller.
    virtual void showTiles(const QList<ExtensionTileLook>& tiles, const QList<int>& rows) = 0;
    // Embeds the pane that serves `command`, made on its first opening and kept while the page lives; none
    // when no pane serves it. The panel is null for a pane outside the help protocol (the security review).
    virtual std::optional<ExtensionHelpPanel*> embedPane(const QString& command) = 0;
    // Whether a pane is registered for `command`: only such a word gets a tile.
    virtual bool opensPane(const QString& command) const = 0;
    // Takes the embedded pane out of the page (it is kept for its next opening).
    virtual void removePane() = 0;
    // The page's width now, for laying out the tiles: in the units of the controller's measures (the default
    // font's), so that as many tiles as it counts fit the page as drawn.
    virtual double pageWidth() const = 0;
    // The object the settings window's refit notice names: the page itself.
    virtual QObject* poster() = 0;
};

}  // namespace quenmar
