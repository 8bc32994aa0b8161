#pragma once

// What the status line under the General tab shows of a message: at most two lines at its width, words
// wrapped, line breaks kept; when more would follow, the second line is cut at its end with an ellipsis. The
// whole message is the line's tooltip. Pure over a measurer.

#include "app/ui/TextMeasurer.h"

#include <QFont>
#include <QString>

namespace quenmar::SettingsStatusLine {

inline constexpr int kMaximumLines = 2;

// The shown text, its lines joined by line feeds.
QString shown(const QString& message, qreal width, const QFont& font, const ui::TextMeasurer& measurer);

}  // namespace quenmar::SettingsStatusLine
