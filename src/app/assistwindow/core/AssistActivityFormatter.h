#pragma once

// The styled text of an activity block: a semibold heading over the steps, each step on a line of its own
// (statements in the fixed-pitch font, explanations in the proportional one, hanging indents), then the
// reasoning under "Thinking:". Colours come from the palette the block paints with and the accent setting,
// so a palette or accent change needs a new document, never a new view.

#include "app/assistwindow/core/ActivityLines.h"
#include "platform/Preferences.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace quenmar::AssistActivityFormatter {

// What the text is drawn against: the view's palette and the preferences holding the accent.
struct Surface {
    const QPalette& palette;
    const platform::Preferences& defaults;
};

// Font sizes in pixels.
inline constexpr double kFontSize = 11.5;

// The whole activity; empty without lines and reasoning.
std::unique_ptr<QTextDocument> attributed(const AssistActivity& activity, bool showingReasoning,
                                          const Surface& surface);
// One heading line at the cursor, ending with a line feed.
void heading(QTextCursor& cursor, const QString& text, const Surface& surface);
// One activity line at the cursor, ending with a line feed.
void drawn(QTextCursor& cursor, const ActivityLine& line, const Surface& surface);
// The line's colour: its tone's, or the accent's for an accented line.
QColor colour(const ActivityLine& line, const Surface& surface);

}  // namespace quenmar::AssistActivityFormatter
