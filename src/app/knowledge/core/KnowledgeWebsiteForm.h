#pragma once

// The values the website sheet edits: the site's address, how much of it to read, the limits of a run,
// the embedding of a new source and whether a refresh removes pages that are gone. It checks them before
// anything is sent and builds the engine argument lists of a website source (preview, add and index,
// refresh, save settings). No I/O.

#include "app/knowledge/core/KnowledgeWebsiteStatus.h"
#include "common/RawValues.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeWebsiteForm {
    // Listed in the order the sheet's pop-up shows them.
    enum class Scope { section, page };
    enum class Embedding { standard, builtIn };

    QString name = {};  // the new source's name; used only when adding
    QString url = {};   // as typed
    Scope scope = Scope::section;
    QString pathPrefix = {};   // bounds a section; empty: the folder of the address
    QString maxPages = {};     // as typed; empty: the engine's default
    QString maxDepth = {};     // as typed; empty: the engine's default
    QString concurrency = {};  // as typed; empty: the engine's default
    Embedding embedding = Embedding::standard;
    bool removeGone = false;  // a refresh also removes pages the site no longer has

    bool operator==(const KnowledgeWebsiteForm&) const = default;
    // The form with the blanks at both ends of each typed text left out: what it holds as typing (blanks
    // alone type nothing).
    KnowledgeWebsiteForm withTextsTrimmed() const;

    // The form of an existing source, filled from its status when there is one.
    static KnowledgeWebsiteForm fromStatus(const QString& source,
                                           const std::optional<KnowledgeWebsiteStatus>& status);

    // The first problem, checked in this order: the name (when asked), the address (when asked), then
    // the three limits; nothing when the form may be sent.
    std::optional<QString> problem(bool needsName, bool needsAddress) const;

    // "--mode" and the scope, the path prefix of a section, and each limit that is not empty.
    QStringList scopeAndLimitArguments() const;
    // "--embedding", "bundled" for the built-in model; nothing for the default.
    QStringList embeddingArguments() const;

    QStringList previewArguments() const;
    QStringList addArguments() const;
    // The settings list never carries the embedding; the refresh list carries neither scope nor limits,
    // since a refresh runs under the settings saved with the source.
    QStringList settingsArguments(const QString& source) const;
    QStringList refreshArguments(const QString& source) const;
};

constexpr RawValueTable<KnowledgeWebsiteForm::Scope, 2> rawValueTable(KnowledgeWebsiteForm::Scope) {
    using Scope = KnowledgeWebsiteForm::Scope;
    return {{{Scope::section, "section"}, {Scope::page, "page"}}};
}

constexpr RawValueTable<KnowledgeWebsiteForm::Embedding, 2> rawValueTable(KnowledgeWebsiteForm::Embedding) {
    using Embedding = KnowledgeWebsiteForm::Embedding;
    return {{{Embedding::standard, "default"}, {Embedding::builtIn, "bundled"}}};
}

}  // namespace quenmar
