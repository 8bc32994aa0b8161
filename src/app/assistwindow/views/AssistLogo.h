#pragma once

// The picture the Assist window shows as its logo: the application's icon when it has one, else the
// application's glyph drawn in the text colour of the palette in force when it is painted.

#include <QIcon>
#include <QString>

namespace quenmar::AssistLogo {

// What views showing the logo give as its accessible name.
inline const QString accessibleName = QStringLiteral("Quenmar");

QIcon image();

}  // namespace quenmar::AssistLogo
