#pragma once

// Rules over an engine argument list that the engine gateway asks of every extension run: may identical
// runs share one engine process, and whose data does the run change.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct ExtensionCommand {
    // True for ["extensions"], for ["knowledge", "embedding", "show", "--json"], and for
    // [system, "list", "--json"...] where every word after "list" is "--json".
    static bool isMetadataOnly(const QStringList& arguments);

    // The system word whose data the run changes, or nothing.
    static std::optional<QString> changedSystem(const QStringList& arguments);

    // The command words whose reads may be joined and whose changes are counted: the systems the
    // extensions' registry hands down at start-up, replacing any given before (none until then). Safe
    // beside the rules' use on other threads.
    static void useSystems(QSet<QString> words);
    static bool isSystem(const QString& word);
};

}  // namespace quenmar
