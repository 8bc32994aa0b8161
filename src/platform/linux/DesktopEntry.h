#pragma once

// Desktop entries (the ".desktop" files of installed applications): finding the one that belongs to a
// window's application and reading its display name.

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar::platform {

// The application directories to search, most important first: $XDG_DATA_HOME/applications, then each
// $XDG_DATA_DIRS entry's applications folder (defaults as the XDG base-directory rules give them).
QStringList desktopEntryDirectories();

// The id (file name without ".desktop") of the first existing entry named after one of `names` (tried as
// given, then in lower case), searched in `directories`.
std::optional<QString> findDesktopEntry(const QStringList& names, const QStringList& directories);

// The path of the entry with id `id` in `directories`.
std::optional<QString> desktopEntryPath(const QString& id, const QStringList& directories);

// At most this much of an entry is read: its name is near the top, and a file of any size is not ours to
// hold or scan.
inline constexpr qint64 kDesktopEntryReadLimit = 64 * 1024;

// The entry's "Name" in the user's language (Name[ll_CC], Name[ll], then Name) from its [Desktop Entry]
// group, each key's first line counting. Only whole lines within the first kDesktopEntryReadLimit bytes
// are read.
std::optional<QString> desktopEntryName(const QString& path, const QString& localeName);

}  // namespace quenmar::platform
