#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

namespace quenmar::platform {

bool makePrivateFolder(const QString& folder) {
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) return false;
        narrowToOwner(path);
        return true;
    }
    // The parents first, each made private only when it is made here.
    const QString parent = QFileInfo(path).path();
    if (parent != path && !QFileInfo::exists(parent) && !makePrivateFolder(parent)) return false;
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0) return true;
    // Made meanwhile by another thread or process.
    return errno == EEXIST && QFileInfo(path).isDir();
}

void narrowToOwner(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) return;
    const mode_t others = S_IRWXG | S_IRWXO;
    if ((info.st_mode & others) == 0) return;
    (void)::chmod(name.constData(), info.st_mode & ~others & 07777);
}

}  // namespace quenmar::platform
