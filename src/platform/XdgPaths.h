#pragma once

// The per-user base folders of the XDG base-directory rules, computed from a given environment so that
// callers (and tests) decide which environment counts.

#include <QProcessEnvironment>
#include <QString>

namespace quenmar::platform {

// $XDG_CONFIG_HOME, else $HOME/.config. A relative or empty value is ignored, as the rules ask.
QString xdgConfigHome(const QProcessEnvironment& environment);
// $XDG_DATA_HOME, else $HOME/.local/share.
QString xdgDataHome(const QProcessEnvironment& environment);
// $XDG_CACHE_HOME, else $HOME/.cache.
QString xdgCacheHome(const QProcessEnvironment& environment);
// $HOME when it is set and not empty, else the home folder Qt reports.
QString homeFolder(const QProcessEnvironment& environment);

}  // namespace quenmar::platform
