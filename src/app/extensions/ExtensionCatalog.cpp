#include "app/extensions/ExtensionCatalog.h"

#include <QSet>

namespace quenmar {

void ExtensionCatalog::state(ExtensionRuns& runs, Completion completion) {
    runs.runExtension({QStringLiteral("extensions")}, std::nullopt, {}, false,
                      [completion = std::move(completion)](Result<QString, ExtensionRunError> output) {
                          if (!output) {
                              completion(output.error());
                              return;
                          }
                          completion(decode(output.value()));
                      });
}

Result<ExtensionCatalogState, ExtensionRunError> ExtensionCatalog::decode(const QString& output) {
    if (output.size() > kMaximumReplyCharacters) {
        return ExtensionRunError(ExtensionFailure::failed(
            QStringLiteral("The engine's list of extensions is too long to read (over 1 MB).")));
    }
    const std::optional<ExtensionCatalogResponse> response =
        decodeJsonDocument<ExtensionCatalogResponse>(output.toUtf8());
    if (!response) {
        if (output.isEmpty())
            return ExtensionRunError(
                ExtensionFailure::failed(QStringLiteral("The engine listed no extensions.")));
        // What the engine printed instead is its message; only its beginning fits a status line.
        return ExtensionRunError(ExtensionFailure::failed(
            output.size() > kMaximumMessageCharacters ? output.left(kMaximumMessageCharacters) + QChar(0x2026)
                                                      : output));
    }
    // One entry per command word (the first), and no more of them than anyone could use.
    QList<ExtensionDescription> entries;
    QSet<QString> words;
    for (const ExtensionDescription& entry : response->extensions) {
        if (entries.size() == kMaximumEntries) break;
        if (words.contains(entry.command)) continue;
        words.insert(entry.command);
        entries.append(entry);
    }
    return ExtensionCatalogState{entries, response->managed, response->reason};
}

}  // namespace quenmar
