/*
 * Turns the conversation's attachments and the extension catalogue into chip texts, menu entries
 * and a menu position, all computed afresh from the arguments or fields with no stored state.
 * Sources and extensions are matched through their `command`, and a menu action carries the slash
 * command text to run, such as "/" + command + " off". `attachGroups` relies on `offEntry` for the
 * head of each submenu, while `detachActions` builds a flat list from the attached sources.
 */
#include "app/assistwindow/core/AssistChips.h"

#include <algorithm>

namespace quenmar {

QString AssistChipState::systemTitle() const {
    if (attached.isEmpty()) return QStringLiteral("Nothing attached");
    // A name without an entry in `titles` is shown as it is. With three names attached the result
    // is the first one's title followed by " +2".
    const QString first = titles.value(attached.first(), attached.first());
    if (attached.size() == 1) return first;
    return first + QStringLiteral(" +") + QString::number(attached.size() - 1);
}

QString AssistChipState::systemTooltip() const {
    QStringList lines;
    QStringList without;
    for (const QString& name : attached) {
        const auto tooltip = tooltips.constFind(name);
        if (tooltip != tooltips.constEnd()) {
            lines.append(*tooltip);
        } else {
            without.append(name);
        }
    }
    // This test comes before the names without a tool tip are added, so when no name has one the
    // general sentence is shown and the names are left out.
    if (lines.isEmpty())
        return QStringLiteral("The system this conversation reads. Click to switch or detach.");
    if (!without.isEmpty())
        lines.append(QStringLiteral("Also attached: ") + without.join(QStringLiteral(", ")));
    return lines.join(QStringLiteral("\n\n"));
}

std::optional<QString> AssistChipState::filesTitle() const {
    if (files.isEmpty()) return std::nullopt;
    const QString count = QString::number(files.size()) + QStringLiteral(" files");
    // `addedFiles` only switches the wording; the name and the number come from `files`. Three
    // files give "Attached: 3 files" or "3 files", and a single file is named only in the
    // "Attached: " form.
    if (!addedFiles.isEmpty()) {
        return QStringLiteral("Attached: ") + (files.size() == 1 ? files.first() : count);
    }
    return files.size() == 1 ? QStringLiteral("1 file") : count;
}

QStringList AssistChipState::filesInSelection(const QString& selection) {
    if (selection.isEmpty()) return {};
    QStringList names;
    for (QString line : selection.split(QLatin1Char('\n'))) {
        while (line.startsWith(QLatin1Char('\r'))) line.remove(0, 1);
        while (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // The two markers take 4 characters each, so more than 8 guarantees a name between them
        // that isn't empty. "--- a.cpp ---" has 13 characters, and 13 - 8 = 5 leaves "a.cpp".
        // Carriage returns are stripped first, as one at the end would hide the closing marker.
        if (line.size() > 8 && line.startsWith(QLatin1String("--- ")) &&
            line.endsWith(QLatin1String(" ---"))) {
            names.append(line.mid(4, line.size() - 8));
        }
    }
    if (names.isEmpty()) return {QStringLiteral("Selection")};
    return names;
}

namespace AssistAttachMenu {

QList<AssistAttachGroup> attachGroups(const QList<ExtensionDescription>& catalogue,
                                      const QList<AssistSource>& attached) {
    QList<AssistAttachGroup> groups;
    for (const ExtensionDescription& extension : catalogue) {
        // An extension without connections would open a submenu with nothing to attach, so it gets
        // no group.
        if (extension.sources.isEmpty()) continue;
        AssistAttachGroup group{
            extension.label, extension.command, offEntry(extension.command, attached), {}};
        for (const QString& name : extension.sources) {
            group.actions.append(AssistAttachAction::command(
                name, QLatin1Char('/') + extension.command + QLatin1Char(' ') + name));
        }
        groups.append(group);
    }
    return groups;
}

AssistOffEntry offEntry(const QString& command, const QList<AssistSource>& attached) {
    // The first source with this command supplies the name in the title. The comparison is
    // case-sensitive. Of `action` and `toolTip` exactly one is set in the result.
    const auto source = std::find_if(attached.cbegin(), attached.cend(),
                                     [&](const AssistSource& s) { return s.command == command; });
    if (source == attached.cend()) {
        return {QStringLiteral("Off"), std::nullopt, QStringLiteral("Not attached")};
    }
    const QString title = QStringLiteral("Off (detach ") + source->name + QLatin1Char(')');
    return {title, AssistAttachAction::command(title, QLatin1Char('/') + command + QStringLiteral(" off")),
            std::nullopt};
}

QList<AssistAttachAction> detachActions(const QList<AssistSource>& sources,
                                        const QList<ExtensionDescription>& catalogue) {
    QList<AssistAttachAction> actions;
    for (const AssistSource& source : sources) {
        const auto extension =
            std::find_if(catalogue.cbegin(), catalogue.cend(),
                         [&](const ExtensionDescription& e) { return e.command == source.command; });
        // A source whose extension isn't in the catalogue still gets a detach entry, labelled with
        // its bare command.
        const QString label = extension != catalogue.cend() ? extension->label : source.command;
        actions.append(AssistAttachAction::command(
            QStringLiteral("Detach ") + source.name + QStringLiteral(" (") + label + QLatin1Char(')'),
            QLatin1Char('/') + source.command + QStringLiteral(" off")));
    }
    return actions;
}

}  // namespace AssistAttachMenu

namespace AssistMenuPlacement {

// Only the vertical position adapts; the left edge is taken from the anchor even if the menu then
// runs past the right of `visible`.
QPointF topLeft(const QRectF& anchor, double menuHeight, const QRectF& visible) {
    // Two points of air between the anchor and the menu.
    const double roomBelow = visible.bottom() - (anchor.bottom() + 2);
    const double roomAbove = (anchor.top() - 2) - visible.top();
    const QPointF below(anchor.left(), anchor.bottom() + 2);
    if (menuHeight <= roomBelow) return below;
    // With an anchor from 680 to 700 in a visible area from 0 to 900, there is room for 198 below
    // and 678 above. A menu 250 high goes above, at 680 - 2 - 250 = 428. If it fits on neither
    // side and the room is equal, it stays below.
    if (menuHeight <= roomAbove || roomBelow < roomAbove) {
        return {anchor.left(), std::max(visible.top(), anchor.top() - 2 - menuHeight)};
    }
    return below;
}

}  // namespace AssistMenuPlacement

}  // namespace quenmar
