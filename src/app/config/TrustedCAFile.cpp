#include "app/config/TrustedCAFile.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace quenmar {

std::optional<AppConfigurationError> TrustedCAFile::check(const QString& typed) {
    const QString path = typed.trimmed();
    if (path.isEmpty()) return std::nullopt;
    // stat() only looks: it never opens, so a pipe in the file's place cannot hold the caller.
    struct stat info {};
    // A NUL would end the name early, and the file looked at would not be the one named.
    const bool usable = QDir::isAbsolutePath(path) && !path.contains(QChar(u'\0')) &&
                        ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
                        info.st_size <= kLargestFile;
    if (!usable) return AppConfigurationError::invalidTrustedCA;
    return std::nullopt;
}

}  // namespace quenmar
