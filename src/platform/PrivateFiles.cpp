#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quenmar::platform {

bool makePrivateFolder(const QString& folder) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) return S_ISDIR(info.st_mode);
    // The parents first, each made private only when it is made here.
    const QString parent = QFileInfo(path).path();
    if (parent != path && !QFileInfo::exists(parent) && !makePrivateFolder(parent)) return false;
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0) return true;
    // Made meanwhile by another thread or process.
    return errno == EEXIST && QFileInfo(path).isDir();
}

void narrowToOwner(const QString& path) {
    // The path itself, never what a link there points to; judged and changed as opened, so that a link put
    // in its place meanwhile is not followed either.
    const int opened = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) return;
    struct stat info {};
    const mode_t others = S_IRWXG | S_IRWXO;
    if (::fstat(opened, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & others) != 0) {
        // What was opened, by the name the kernel keeps for it (a descriptor opened only for its path cannot
        // be changed directly).
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(opened);
        (void)::chmod(self.constData(), info.st_mode & ~others & 07777);
    }
    ::close(opened);
}

}  // namespace quenmar::platform
