#pragma once

// Folders and files that hold what only their owner should read: the settings, the diagnostic log. Folders
// we create are made 0700 (missing parents too, as the XDG rules ask); files 0600. A file of this user's
// found wider (an older version's 0644) is narrowed to its owner's bits; nothing is ever widened. A folder
// found in place is left as it is: it may be another's, or a link to one, or the person's own choice, and
// nothing tells one this program made from those. No mode is changed through a link: a link found in the
// place of a file, and whatever it points to, keep their modes (whoever writes the file decides whether it
// writes through the link or replaces it).

#include <QString>

namespace quenmar::platform {

// Creates `folder`, and every missing folder above it, with mode 0700; an existing one is left as it is.
// True when the folder exists afterwards.
bool makePrivateFolder(const QString& folder);
// Narrows the mode of an existing file of this user's to its owner's bits (0644 becomes 0600); a missing
// path, a link, a folder and what is not a file of this user's are left alone.
void narrowToOwner(const QString& path);

}  // namespace quenmar::platform
