#pragma once

// The rules behind the chip row above the Assist composer and the menus it opens: the chip texts, the file
// names marked in a captured selection, the entries of the attach, switch and detach menus, and where a
// menu pops up beside the control that opened it. The widgets only show what these give.

#include "app/conversations/core/AssistSource.h"
#include "app/extensions/core/ExtensionDescription.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct AssistChipState {
    QStringList attached;  // attached systems, then attached knowledge sources, in attach order
    QString model;         // empty hides the model chip
    QStringList files;     // the files the conversation is about
    QStringList addedFiles;
    std::optional<QString> systemCommand;   // whose glyph the system chip shows
    std::optional<double> contextFraction;  // none hides the usage ring
    QHash<QString, QString> titles;         // display title of an attached name
    QHash<QString, QString> tooltips;       // tool tip of an attached name

    bool operator==(const AssistChipState&) const = default;

    // "Nothing attached"; the first attached name's title; with more, " +" and the number of the others.
    QString systemTitle() const;
    // The tool tips of the attached names that have one, and a last line naming those that have none; the
    // chip's own sentence when no attached name has a tool tip.
    QString systemTooltip() const;
    // None without files (the files chip hides).
    std::optional<QString> filesTitle() const;

    // The names between "--- " and " ---" on lines of a captured selection; "Selection" when no line is
    // marked; nothing for an empty selection.
    static QStringList filesInSelection(const QString& selection);
};

struct AssistAttachAction {
    enum class Kind {
        command,  // a "/" command to run
        prefill,  // text to put into the composer
    };

    QString title;
    Kind kind = Kind::command;
    QString text;

    static AssistAttachAction command(const QString& title, const QString& text) {
        return {title, Kind::command, text};
    }
    static AssistAttachAction prefill(const QString& title, const QString& text) {
        return {title, Kind::prefill, text};
    }

    bool operator==(const AssistAttachAction&) const = default;
};

// The first entry of a group's submenu: detaching what is attached, or a disabled "Off".
struct AssistOffEntry {
    QString title;
    std::optional<AssistAttachAction> action;
    std::optional<QString> toolTip;

    bool operator==(const AssistOffEntry&) const = default;
};

// One extension's submenu of its connections.
struct AssistAttachGroup {
    QString title;
    QString command;
    AssistOffEntry off;
    QList<AssistAttachAction> actions;

    bool operator==(const AssistAttachGroup&) const = default;
};

namespace AssistAttachMenu {

// One group per catalogue entry with connections, in catalogue order.
QList<AssistAttachGroup> attachGroups(const QList<ExtensionDescription>& catalogue,
                                      const QList<AssistSource>& attached);
AssistOffEntry offEntry(const QString& command, const QList<AssistSource>& attached);
// "Detach <name> (<label>)" for every attached source, in order.
QList<AssistAttachAction> detachActions(const QList<AssistSource>& sources,
                                        const QList<ExtensionDescription>& catalogue);

}  // namespace AssistAttachMenu

namespace AssistMenuPlacement {

// The top-left corner of a menu opened from `anchor`, in screen coordinates with y growing downwards:
// below the anchor when it fits there, else above it when it fits there or there is more room above
// (never higher than the visible top), else below all the same.
QPointF topLeft(const QRectF& anchor, double menuHeight, const QRectF& visible);

}  // namespace AssistMenuPlacement

}  // namespace quenmar
