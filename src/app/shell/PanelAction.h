#pragma once

// The eleven actions of the rewrite panel: the eight rewrite modes, then the three Assist tasks. An
// action's position in `allCases()` is its identity in the panel (its button and its shortcut digit).
// Inside our own windows the shortcut modifier is Control, so the labels use the Control sign: "⌃1".

#include "app/config/RewriteMode.h"
#include "app/conversations/core/AssistTask.h"
#include "app/ui/Fonts.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

namespace ui {
class TextMeasurer;
}

class PanelAction {
public:
    enum class Kind { rewrite, assist };

    static PanelAction rewrite(RewriteMode mode) { return PanelAction(Kind::rewrite, mode, {}); }
    static PanelAction assist(AssistTask task) { return PanelAction(Kind::assist, {}, task); }

    // The eight rewrites in mode order, then explain, draft reply and translate.
    static const QList<PanelAction>& allCases();
    // The action at a position of allCases(), or none.
    static std::optional<PanelAction> at(int position);

    Kind kind() const { return kind_; }
    // The mode of a rewrite action; the task of an Assist action.
    RewriteMode mode() const { return mode_; }
    AssistTask task() const { return task_; }

    int position() const;
    QString title() const;
    QString detail() const;
    // A symbol name of the icon map.
    QString symbolName() const;
    // "1" ... "9", "0", "t"; empty for an action without a key.
    QString shortcutKey() const;
    // "⌃" and the key in upper case; empty without a key.
    QString shortcutLabel() const;

    bool operator==(const PanelAction& other) const {
        return kind_ == other.kind_ && (kind_ == Kind::rewrite ? mode_ == other.mode_ : task_ == other.task_);
    }

private:
    PanelAction(Kind kind, RewriteMode mode, AssistTask task) : kind_(kind), mode_(mode), task_(task) {}
    Kind kind_;
    RewriteMode mode_;
    AssistTask task_;
};

// The key rule behind the labels: translate has "t"; other actions at positions 0 to 8 have the digit of
// their position plus one, position 9 has "0", later positions have none.
QString shortcutKeyAt(int position, const PanelAction& action);

// The header's hint from every action's key: "⌃1–9, ⌃0, ⌃T".
QString shortcutHint(const QList<PanelAction>& actions = PanelAction::allCases());

// The width of every action button: for each action, two spaces and its title at 12 px medium, two
// spaces and its label at 10 px (when it has one), 16 and 22 for the icon and the padding, rounded up; the
// widest of these, and at least 132. Fonts and fixed sizes grow with the desktop's font.
int actionColumnWidth(const ui::TextMeasurer& measurer);
// The gap between two buttons of a row: 6 at the default font, growing with the desktop's font.
inline int actionGap() {
    return ui::scaled(6);
}
// Two buttons and the gap between them.
inline int actionRowWidth(int columnWidth) {
    return 2 * columnWidth + actionGap();
}

}  // namespace quenmar
