#pragma once

// Folders and files that hold what only their owner should read: the settings, the diagnostic log. Folders
// we create are made 0700 (missing parents too, as the XDG rules ask); files 0600. What is found wider
// (an older version's 0755 folder, 0644 file) is narrowed to its owner's bits; nothing is ever widened.

#include <QString>

namespace quenmar::platform {

// Creates `folder`, and every missing folder above it, with mode 0700; an existing `folder` is narrowed to
// its owner. True when the folder exists afterwards.
bool makePrivateFolder(const QString& folder);
// Narrows the mode of an existing file or folder to its owner's bits (0644 becomes 0600, 0755 0700); a
// missing path is left alone. Links are followed.
void narrowToOwner(const QString& path);

}  // namespace quenmar::platform
