#pragma once

// What the "/" suggestions list offers for the composer's text, and the "/help" answer: the built-in
// commands, one command per extension of the catalogue with its configured connections as arguments.
// Runs on every edit of the composer; linear in the catalogue.

#include "app/extensions/core/ExtensionDescription.h"

#include <QList>
#include <QString>

namespace quenmar {

struct AssistSuggestion {
    QString completion;  // the composer's text after taking the row; empty: informational, cannot be taken
    QString title;
    QString detail;
    bool expectsArgument = false;  // taking it keeps the list open with the argument rows
    bool startsSelected = false;   // the list may put its first selection here

    bool operator==(const AssistSuggestion&) const = default;
};

struct AssistBuiltInCommand {
    QString name;      // without "/"
    QString argument;  // hint; empty for none
    QString detail;
};

namespace AssistCommandSuggestions {

const QList<AssistBuiltInCommand>& builtIns();

// Rows for the composer's whole text: none unless it begins with "/" and holds no line feed; commands
// while no space is typed; the arguments of one command after it; none after a second space.
QList<AssistSuggestion> suggestions(const QString& text, const QList<ExtensionDescription>& extensions);

// The "/help" answer.
QString help(const QList<ExtensionDescription>& extensions);

}  // namespace AssistCommandSuggestions

}  // namespace quenmar
