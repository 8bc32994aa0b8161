/*
 * Works out per-user folders from the environment it is handed, not the process's own; each XDG
 * folder takes its variable first and falls back to a folder under the home. Nothing is created or
 * checked on disk.
 */
#include "platform/XdgPaths.h"

#include <QDir>

namespace quenmar::platform {
namespace {

QString baseFolder(const QProcessEnvironment& environment, const QString& variable, const QString& fallback) {
    const QString value = environment.value(variable);
    // With XDG_CACHE_HOME=/tmp/c/ this gives /tmp/c; with "cache" it falls through to the home
    // folder's .cache.
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::cleanPath(homeFolder(environment) + QLatin1Char('/') + fallback);
}

}  // namespace

QString homeFolder(const QProcessEnvironment& environment) {
    const QString home = environment.value(QStringLiteral("HOME"));
    // An empty HOME counts as unset.
    if (!home.isEmpty()) return QDir::cleanPath(home);
    return QDir::homePath();
}

QString xdgConfigHome(const QProcessEnvironment& environment) {
    return baseFolder(environment, QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral(".config"));
}

QString xdgDataHome(const QProcessEnvironment& environment) {
    return baseFolder(environment, QStringLiteral("XDG_DATA_HOME"), QStringLiteral(".local/share"));
}

QString xdgCacheHome(const QProcessEnvironment& environment) {
    return baseFolder(environment, QStringLiteral("XDG_CACHE_HOME"), QStringLiteral(".cache"));
}

}  // namespace quenmar::platform
