#pragma once

#include "app/config/ConnectionSecretName.h"

#include <QList>
#include <QString>

// The words every knowledge command line starts and ends with: the engine's command, and the flag that
// asks it for the reply as JSON.
namespace quenmar::knowledge_words {

inline const QString knowledgeWord = QStringLiteral("knowledge");
inline const QString jsonFlag = QStringLiteral("--json");

// The keyring accounts of knowledge sources and what each holds, for the extensions' registry.
inline QList<SecretKind> secretKinds() {
    return {{QStringLiteral("kb"), QStringLiteral("password")},
            {QStringLiteral("kbwiki"), QStringLiteral("sign-in")},
            {QStringLiteral("kbe"), QStringLiteral("embedding key")}};
}

}  // namespace quenmar::knowledge_words
