/*
 * Supplies the texts, icons, shortcut keys and button width of the panel's actions from one fixed
 * list. An action's place in that list decides its digit in shortcutKeyAt; the key becomes the
 * label and feeds the header hint, and the label counts towards the column width. Reordering the
 * modes or tasks therefore changes the keys users press. The text lookups branch on the kind
 * first, because the mode of an Assist action and the task of a rewrite hold just a default value.
 */
#include "app/shell/PanelAction.h"

#include "app/ui/Fonts.h"
#include "app/ui/TextMeasurer.h"

#include <algorithm>
#include <cmath>

namespace quenmar {
namespace {

// Shared by the labels and the hint, so both show the modifier in the same way.
const QString kControlSign = QStringLiteral("Ctrl+");

}  // namespace

const QList<PanelAction>& PanelAction::allCases() {
    // Built on the first call and then kept, so the returned reference stays valid and positions
    // do not shift while the program runs.
    static const QList<PanelAction> actions = [] {
        QList<PanelAction> list;
        for (RewriteMode mode : quenmar::allCases<RewriteMode>()) list << rewrite(mode);
        for (AssistTask task : quenmar::allCases<AssistTask>()) list << assist(task);
        return list;
    }();
    return actions;
}

std::optional<PanelAction> PanelAction::at(int position) {
    const QList<PanelAction>& actions = allCases();
    // QList's operator[] requires an index inside the list, so both ends are checked before it is
    // used.
    if (position < 0 || position >= actions.size()) return std::nullopt;
    return actions[position];
}

int PanelAction::position() const {
    // The search uses operator==, so an action newly made by rewrite() or assist() finds its
    // place. One absent from the list gives -1, which leads to no digit.
    return int(allCases().indexOf(*this));
}

QString PanelAction::title() const {
    if (kind_ == Kind::rewrite) return quenmar::title(mode_);
    switch (task_) {
        case AssistTask::explain:
            return QStringLiteral("Explain / Ask");
        case AssistTask::draftReply:
            return QStringLiteral("Draft a reply");
        case AssistTask::translate:
            return QStringLiteral("Translate");
    }
    // Reached just for a value outside the listed tasks. With no default label in the switch, a
    // compiler can warn when a new task has no title.
    return {};
}

QString PanelAction::detail() const {
    if (kind_ == Kind::assist) {
        switch (task_) {
            case AssistTask::explain:
                return QStringLiteral("Explain selected text, or chat with no selection");
            case AssistTask::draftReply:
                return QStringLiteral("Write an answer to a message");
            case AssistTask::translate:
                return QStringLiteral("Between English and Spanish, beside your text");
        }
        return {};
    }
    switch (mode_) {
        case RewriteMode::grammar:
            return QStringLiteral("Correct errors with minimal edits");
        case RewriteMode::professional:
            return QStringLiteral("Polished and workplace-ready");
        case RewriteMode::friendly:
            return QStringLiteral("Warm and conversational");
        case RewriteMode::concise:
            return QStringLiteral("Shorter, without losing meaning");
        case RewriteMode::technical:
            return QStringLiteral("Clarify while preserving tokens");
        case RewriteMode::sanitize:
            return QStringLiteral("Replace hosts, IPs and secrets with placeholders");
        case RewriteMode::summarize:
            return QStringLiteral("Replace with a short overview");
        case RewriteMode::keyPoints:
            return QStringLiteral("Replace with a scannable list");
    }
    return {};
}

QString PanelAction::symbolName() const {
    if (kind_ == Kind::assist) {
        switch (task_) {
            case AssistTask::explain:
                return QStringLiteral("questionmark.bubble");
            case AssistTask::draftReply:
                return QStringLiteral("arrowshape.turn.up.left");
            case AssistTask::translate:
                return QStringLiteral("character.bubble");
        }
        return {};
    }
    switch (mode_) {
        case RewriteMode::grammar:
            return QStringLiteral("checkmark.circle");
        case RewriteMode::professional:
            return QStringLiteral("briefcase");
        case RewriteMode::friendly:
            return QStringLiteral("face.smiling");
        case RewriteMode::concise:
            return QStringLiteral("text.badge.minus");
        case RewriteMode::technical:
            return QStringLiteral("chevron.left.forwardslash.chevron.right");
        case RewriteMode::sanitize:
            return QStringLiteral("eye.slash");
        case RewriteMode::summarize:
            return QStringLiteral("text.alignleft");
        case RewriteMode::keyPoints:
            return QStringLiteral("list.bullet");
    }
    return {};
}

QString shortcutKeyAt(int position, const PanelAction& action) {
    // Translate is tested before the position, so it keeps "t" wherever it stands. With eight
    // rewrites ahead of the tasks, explain at 8 gets "9" and draft reply at 9 gets "0"; translate
    // at 10 would have no key by position.
    if (action == PanelAction::assist(AssistTask::translate)) return QStringLiteral("t");
    if (position >= 0 && position <= 8) return QString::number(position + 1);
    if (position == 9) return QStringLiteral("0");
    return {};
}

QString PanelAction::shortcutKey() const {
    return shortcutKeyAt(position(), *this);
}

QString PanelAction::shortcutLabel() const {
    const QString key = shortcutKey();
    return key.isEmpty() ? QString() : kControlSign + key.toUpper();
}

QString shortcutHint(const QList<PanelAction>& actions) {
    QStringList digits;
    QStringList parts;
    for (const PanelAction& action : actions) {
        const QString key = action.shortcutKey();
        // This also passes over actions without a key, so front() is not called on an empty
        // string.
        if (key.size() != 1) continue;
        if (key.front().isDigit()) {
            digits << key;
        } else if (key.front().isLetter()) {
            parts << kControlSign + key.toUpper();
        }
    }
    if (!digits.isEmpty()) {
        QString digitPart;
        // The full list has "1" to "9" and "0", giving "Ctrl+1–9, Ctrl+0". The first three actions
        // end in "3" and give "Ctrl+1–3".
        if (digits.contains(QStringLiteral("0"))) {
            digitPart = kControlSign + QStringLiteral("1–9, ") + kControlSign + QStringLiteral("0");
        } else if (digits.size() == 1) {
            digitPart = kControlSign + digits.front();
        } else {
            digitPart = kControlSign + QStringLiteral("1–") + digits.back();
        }
        // Letters were collected during the loop, so the digits go in front of them: the full hint
        // ends in "Ctrl+T".
        parts.prepend(digitPart);
    }
    return parts.join(QStringLiteral(", "));
}

int actionColumnWidth(const ui::TextMeasurer& measurer) {
    const QFont titleFont = ui::systemFont(12, QFont::Medium);
    const QFont labelFont = ui::systemFont(10);
    const QString spaces = QStringLiteral("  ");
    qreal widest = ui::scaled(132);
    for (const PanelAction& action : PanelAction::allCases()) {
        const QString label = action.shortcutLabel();
        // The leading spaces are measured in the font of the text they precede. At the default
        // font, a title of 90.3 and a label of 34.5 with the fixed 38 make 162.8, which rounds up
        // to 163.
        const qreal width = measurer.lineWidth(spaces + action.title(), titleFont) +
                            (label.isEmpty() ? 0 : measurer.lineWidth(spaces + label, labelFont)) +
                            ui::scaledF(16 + 22);
        // Rounding up before the comparison leaves a whole number, so the final int conversion
        // cannot cut off part of a pixel.
        widest = std::max(widest, std::ceil(width));
    }
    return int(widest);
}

}  // namespace quenmar
