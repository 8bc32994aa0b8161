/*
 * Keeps the document roots of each source in the preferences and judges file links against them.
 * The app roots and the engine roots are loaded separately, merged per source by `combined`, then
 * resolved through the kernel into `ResolvedRoots`. A link goes through the same resolution before
 * the comparison, so both sides are real paths and a plain text comparison is enough. Storing is
 * read, change, write back of a whole map, so entries under other names survive an update.
 */
#include "app/knowledge/core/KnowledgeDocumentLinks.h"

#include "common/Utf8.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

#include <cstdlib>

namespace quenmar {

namespace {

// A path with "." and ".." removed as text (no link resolved), or none for a path that is not absolute.
std::optional<QString> standardized(const QString& path) {
    if (!QDir::isAbsolutePath(path)) return std::nullopt;
    return QDir::cleanPath(path);
}

// The path as the kernel resolves it: links first, then "..". None for a path that is not absolute or does
// not exist.
std::optional<QString> resolved(const QString& path) {
    // The null character is refused because `realpath` takes a C string: it would stop there and
    // resolve a shorter path than the one that was given.
    if (!QDir::isAbsolutePath(path) || path.contains(QChar(0))) return std::nullopt;
    // realpath itself: QFileInfo::canonicalFilePath asks the same of the kernel after a stat of its own,
    // and this runs for every root on every link of every answer.
    char* canonical = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!canonical) return std::nullopt;
    // With a null buffer `realpath` allocates the result itself, so it has to be copied and
    // released here with `free`.
    const QString result = QFile::decodeName(canonical);
    std::free(canonical);
    return result;
}

QJsonObject storedObject(const platform::Preferences& defaults, const char* key) {
    const std::optional<QJsonValue> value = defaults.value(QLatin1String(key));
    return value && value->isObject() ? value->toObject() : QJsonObject();
}

// The path of a file link as written, fully decoded; none when the link is no local file link.
std::optional<QString> linkPath(const QString& link) {
    static const QLatin1String scheme("file:");
    if (!link.startsWith(scheme, Qt::CaseInsensitive)) return std::nullopt;
    QString rest = link.mid(scheme.size());
    // The cut comes before percent decoding, so an encoded "%3F" or "%23" stays part of the file
    // name while a literal "?" or "#" ends the path.
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest.at(i) == QLatin1Char('?') || rest.at(i) == QLatin1Char('#')) {
            rest.truncate(i);
            break;
        }
    }
    if (rest.startsWith(QLatin1String("//"))) {
        // The host as written: "LOCALHOST", "user@localhost" or "localhost:1" name no local file.
        const qsizetype slash = rest.indexOf(QLatin1Char('/'), 2);
        const QString host = rest.mid(2, slash < 0 ? -1 : slash - 2);
        if (!host.isEmpty() && host != QLatin1String("localhost")) return std::nullopt;
        rest = slash < 0 ? QString() : rest.mid(slash);
    }
    // Decoded exactly once: "%2541" becomes "%41", not "A".
    return decodeUtf8(QByteArray::fromPercentEncoding(encodeUtf8(rest)));
}

}  // namespace

std::optional<KnowledgeDocumentRoots> KnowledgeDocumentRoots::fromJson(const QJsonValue& value,
                                                                       JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeDocumentRoots roots;
    roots.folders = reader.texts(QStringLiteral("folders"));
    roots.files = reader.texts(QStringLiteral("files"));
    if (!reader.ok()) return std::nullopt;
    return roots;
}

QJsonObject KnowledgeDocumentRoots::toJson() const {
    return QJsonObject{{QStringLiteral("folders"), QJsonArray::fromStringList(folders)},
                       {QStringLiteral("files"), QJsonArray::fromStringList(files)}};
}

KnowledgeUpdateTarget KnowledgeUpdateTarget::make(const std::optional<KnowledgeDocumentRoots>& app,
                                                  const QStringList& engine) {
    KnowledgeUpdateTarget target;
    // Holds cleaned paths for comparison only; the lists keep each path as it was spelled. With
    // the app folder "/docs/a", an engine root "/docs/./a/" cleans to "/docs/a" and is skipped.
    // Engine roots are added as they pass, so repeats among them drop out too.
    QSet<QString> known;
    if (app) {
        target.folders = app->folders;
        target.files = app->files;
        for (const QStringList* paths : {&app->folders, &app->files}) {
            for (const QString& path : *paths) {
                if (const std::optional<QString> normal = standardized(path)) known.insert(*normal);
            }
        }
    }
    for (const QString& path : engine) {
        const std::optional<QString> normal = standardized(path);
        if (!normal) {
            // A path that is not absolute has no cleaned form to look up in `known`, so repeats
            // are caught by its own text.
            if (!target.missing.contains(path)) target.missing << path;
            continue;
        }
        if (known.contains(*normal)) continue;
        known.insert(*normal);
        // `QFileInfo` follows symbolic links here: a link to a folder is listed as a folder, and a
        // link whose target is gone counts as missing.
        const QFileInfo info(path);
        if (!info.exists()) {
            target.missing << path;
        } else if (info.isDir()) {
            target.folders << path;
        } else {
            target.files << path;
        }
    }
    return target;
}

namespace KnowledgeDocumentLinks {

AppRoots load(const platform::Preferences& defaults) {
    const QJsonObject object = storedObject(defaults, appRootsKey);
    AppRoots map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<KnowledgeDocumentRoots> roots = KnowledgeDocumentRoots::fromJson(it.value());
        // One entry that does not decode makes the whole map read as empty; entries decoded before
        // it are dropped as well.
        if (!roots) return {};
        map.insert(it.key(), std::move(*roots));
    }
    return map;
}

EngineRoots loadEngine(const platform::Preferences& defaults) {
    const QJsonObject object = storedObject(defaults, engineRootsKey);
    EngineRoots map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isArray()) return {};
        QStringList paths;
        for (const QJsonValue& path : it.value().toArray()) {
            // As with the app roots, a single wrong element empties the whole result instead of
            // being skipped.
            if (!path.isString()) return {};
            paths << path.toString();
        }
        map.insert(it.key(), paths);
    }
    return map;
}

void remember(const std::optional<KnowledgeDocumentRoots>& roots, const QString& name,
              platform::Preferences& defaults) {
    AppRoots app = load(defaults);
    if (roots) {
        app.insert(name, *roots);
    } else {
        app.remove(name);
    }
    QJsonObject stored;
    for (auto it = app.cbegin(); it != app.cend(); ++it) stored.insert(it.key(), it->toJson());
    defaults.setValue(QLatin1String(appRootsKey), stored);

    // New app roots leave the engine's entry as it is; only forgetting a source goes on to the
    // second map.
    if (roots) return;
    EngineRoots engine = loadEngine(defaults);
    // Nothing was stored under this name, so the second write is spared.
    if (engine.remove(name) == 0) return;
    QJsonObject storedEngine;
    for (auto it = engine.cbegin(); it != engine.cend(); ++it) {
        storedEngine.insert(it.key(), QJsonArray::fromStringList(*it));
    }
    defaults.setValue(QLatin1String(engineRootsKey), storedEngine);
}

void rememberEngine(const QList<KnowledgeStatus>& statuses, platform::Preferences& defaults) {
    EngineRoots engine = loadEngine(defaults);
    for (const KnowledgeStatus& status : statuses) {
        // An empty list of roots is treated like none. When two statuses share a name, the later
        // one decides.
        if (status.roots && !status.roots->isEmpty()) {
            engine.insert(status.name, *status.roots);
        } else {
            engine.remove(status.name);
        }
    }
    QJsonObject stored;
    for (auto it = engine.cbegin(); it != engine.cend(); ++it) {
        stored.insert(it.key(), QJsonArray::fromStringList(*it));
    }
    defaults.setValue(QLatin1String(engineRootsKey), stored);
}

AppRoots combined(const AppRoots& app, const EngineRoots& engine) {
    // Starting from a copy keeps sources that have only app roots. A source known only to the
    // engine gets an entry built from its engine roots alone.
    AppRoots roots = app;
    for (auto it = engine.cbegin(); it != engine.cend(); ++it) {
        const auto own = app.constFind(it.key());
        const KnowledgeUpdateTarget target = KnowledgeUpdateTarget::make(
            own == app.cend() ? std::nullopt : std::optional<KnowledgeDocumentRoots>(*own), *it);
        // If every engine root is missing and there are no app roots, the target is empty and the
        // source gets no entry. Missing roots are not carried over.
        if (!target.folders.isEmpty() || !target.files.isEmpty()) {
            roots.insert(it.key(), KnowledgeDocumentRoots{target.folders, target.files});
        }
    }
    return roots;
}

std::optional<QString> allowedTarget(const QString& link, const AppRoots& roots) {
    // Resolves every root for this one link; to judge several links, build `ResolvedRoots` once
    // and use the other overload.
    return allowedTarget(link, ResolvedRoots(roots));
}

std::optional<QString> allowedTarget(const QString& link, const ResolvedRoots& roots) {
    const std::optional<QString> path = linkPath(link);
    if (!path) return std::nullopt;
    // Resolving before the comparison means that a symbolic link inside a root folder that leads
    // outside it is refused, and that ".." cannot climb out of a root.
    const std::optional<QString> target = resolved(*path);
    if (!target || !roots.contains(*target)) return std::nullopt;
    return target;
}

ResolvedRoots::ResolvedRoots(const AppRoots& roots) {
    for (const KnowledgeDocumentRoots& source : roots) {
        for (const QString& folder : source.folders) {
            std::optional<QString> inside = resolved(folder);
            if (!inside) continue;
            // The closing slash makes the prefix test stop at a name boundary: "/docs/" matches
            // "/docs/x" but neither "/docs2/x" nor "/docs" itself. The root "/" already ends in
            // one and must not get a second.
            if (!inside->endsWith(QLatin1Char('/'))) *inside += QLatin1Char('/');
            folders_.append(*inside);
        }
        for (const QString& file : source.files) {
            if (const std::optional<QString> path = resolved(file)) files_.insert(*path);
        }
    }
}

// Expects a path already resolved like the roots, since it compares text only; an unresolved
// spelling of the same file would not match.
bool ResolvedRoots::contains(const QString& resolvedPath) const {
    if (files_.contains(resolvedPath)) return true;
    for (const QString& folder : folders_)
        if (resolvedPath.startsWith(folder)) return true;
    return false;
}

bool allows(const QString& link, const AppRoots& roots) {
    return allowedTarget(link, roots).has_value();
}

}  // namespace KnowledgeDocumentLinks

}  // namespace quenmar
