#pragma once

#include <QString>

// The words every knowledge command line starts and ends with: the engine's command, and the flag that
// asks it for the reply as JSON.
namespace quenmar::knowledge_words {

inline const QString knowledgeWord = QStringLiteral("knowledge");
inline const QString jsonFlag = QStringLiteral("--json");

}  // namespace quenmar::knowledge_words
