#pragma once

// Where a secret typed into a form is kept, said alike in every tool tip and note (and in the README):
// Quenmar keeps it in the desktop's keyring through the Secret Service, which stores its items encrypted,
// and writes no secret to a file of its own (its settings, its log); the engine gets it for the run that
// needs it, in its environment or on its standard input, never on its command line. The Splunk token is
// the one the engine also keeps itself.

#include <QString>

namespace quenmar::ui::SecretKeeping {

// "Kept in your keyring (…), never in Quenmar's files."
inline QString inKeyring() {
    return QStringLiteral(
        "Kept in your keyring (the desktop's Secret Service, which stores it encrypted), never in "
        "Quenmar's files.");
}

// The same, then `more` (a sentence of the field's own).
inline QString inKeyring(const QString& more) {
    return inKeyring() + QLatin1Char(' ') + more;
}

}  // namespace quenmar::ui::SecretKeeping
