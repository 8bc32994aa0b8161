#pragma once

// The memory of the folders and files that documents sources were built from, and the decision whether a
// file link in an answer may be opened: only a file that lies inside those roots.
//
// Two memories live in the preferences: the roots the user chose when adding or updating a source
// ("knowledgeDocumentRoots", name -> {"folders": [...], "files": [...]}) and the roots the engine reports
// in its statuses ("knowledgeEngineRoots", name -> [paths]). Each key holds the JSON object itself; a value
// of any other shape reads as an empty map. Nothing is cached: every call reads or writes the preferences
// afresh. Callers are on the main thread.

#include "app/knowledge/core/KnowledgeStatus.h"
#include "common/RecordJson.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

namespace platform {
class Preferences;
}

// The roots of one documents source, stored exactly as given (normally absolute paths).
struct KnowledgeDocumentRoots {
    QStringList folders;  // every file beneath a folder belongs to the source
    QStringList files;    // single files

    bool operator==(const KnowledgeDocumentRoots&) const = default;

    // Both keys are required.
    static std::optional<KnowledgeDocumentRoots> fromJson(const QJsonValue& value,
                                                          JsonDecodeError* error = nullptr);
    QJsonObject toJson() const;
};

// What to hand to the engine when a documents source is updated.
struct KnowledgeUpdateTarget {
    QStringList folders;
    QStringList files;
    QStringList missing;  // reported roots that are not on disk (or name no place: not absolute)

    bool operator==(const KnowledgeUpdateTarget&) const = default;

    // The app roots first, as stored; then each engine root that is not already among them (compared
    // after removing "." and ".." and repeated slashes), sorted by what the disk holds now. An engine root
    // that is not an absolute path would depend on our own working directory, so it counts as missing.
    static KnowledgeUpdateTarget make(const std::optional<KnowledgeDocumentRoots>& app,
                                      const QStringList& engine);
};

namespace KnowledgeDocumentLinks {

using AppRoots = QMap<QString, KnowledgeDocumentRoots>;
using EngineRoots = QMap<QString, QStringList>;

inline constexpr char appRootsKey[] = "knowledgeDocumentRoots";
inline constexpr char engineRootsKey[] = "knowledgeEngineRoots";

AppRoots load(const platform::Preferences& defaults);
EngineRoots loadEngine(const platform::Preferences& defaults);

// Stores the app roots of one source, or with none forgets them together with the engine's roots of that
// name: a removed source's files must stop opening even though no status will ever report it again.
void remember(const std::optional<KnowledgeDocumentRoots>& roots, const QString& name,
              platform::Preferences& defaults);

// For each status in order: stores its roots under its name, or forgets the name when it reports none.
// Names without a status here keep their entries.
void rememberEngine(const QList<KnowledgeStatus>& statuses, platform::Preferences& defaults);

// The roots that count for links now: the app roots, where a source with engine roots gets the folders
// and files of its update target (when that holds any).
AppRoots combined(const AppRoots& app, const EngineRoots& engine);

// The file a link in an answer may open, judged on the link text as written: a "file" link without a host
// or with exactly "localhost", whose fully decoded path (query and fragment cut off) resolves, as the
// kernel resolves it, to an existing file equal to a root file or inside a root folder (the folder itself
// is refused). Roots are resolved the same way; one that is not an absolute path counts for nothing. The
// result is the resolved path, the one to open; none when the link is refused.
std::optional<QString> allowedTarget(const QString& link, const AppRoots& roots);

// Whether the link may be opened (it has an allowed target).
bool allows(const QString& link, const AppRoots& roots);

// Roots resolved as the kernel resolves them, once, to judge many links: every file link of one answer.
// A root that does not exist or is no absolute path counts for nothing.
class ResolvedRoots {
public:
    ResolvedRoots() = default;
    explicit ResolvedRoots(const AppRoots& roots);
    // Whether a resolved path equals a root file or lies inside a root folder (not the folder itself).
    bool contains(const QString& resolvedPath) const;

private:
    QStringList folders_;  // each ending in "/"
    QSet<QString> files_;
};

// `allowedTarget` against roots resolved beforehand.
std::optional<QString> allowedTarget(const QString& link, const ResolvedRoots& roots);

}  // namespace KnowledgeDocumentLinks

}  // namespace quenmar
