#include "platform/linux/FilePreferences.h"

#include "platform/PrivateFiles.h"
#include "platform/XdgPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QtDebug>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quenmar::platform {
namespace {

// A settings file is a few kilobytes; anything this large is not one.
constexpr qint64 kLargestFile = 4 * 1024 * 1024;

// missing: nothing there (a dangling link too). unreadable: there but not to be read, nor replaced: an
// unreadable file, or no regular file at all (a pipe would block the reader for ever, a device could read
// without end). notAnObject: a regular file that does not hold settings (corrupt, or far too large).
enum class FileRead { missing, unreadable, notAnObject, ok };

// Up to `limit` bytes and one more, so that a larger file shows; false with the reason when reading failed.
bool readAtMost(int fd, qint64 limit, QByteArray& bytes, QString& error) {
    bytes.resize(limit + 1);
    qint64 filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + filled, std::size_t(bytes.size() - filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (n == 0) break;
        filled += n;
    }
    bytes.resize(filled);
    return true;
}

FileRead readJsonObject(const QString& path, QJsonObject& object, QString& detail) {
    const QByteArray name = QFile::encodeName(path);
    const auto failure = [&](FileRead kind) {
        detail = QString::fromLocal8Bit(std::strerror(errno));
        return kind;
    };
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::missing : failure(FileRead::unreadable);
    const QString notRegular = QStringLiteral("not a regular file");
    if (!S_ISREG(info.st_mode)) {
        detail = notRegular;
        return FileRead::unreadable;
    }
    // Opened without waiting, and looked at again: the path may have been replaced since.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? FileRead::missing : failure(FileRead::unreadable);
    QByteArray bytes;
    FileRead result = FileRead::ok;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        detail = notRegular;
        result = FileRead::unreadable;
    } else if (info.st_size > kLargestFile || !readAtMost(fd, kLargestFile, bytes, detail)) {
        result = info.st_size > kLargestFile ? FileRead::notAnObject : FileRead::unreadable;
    } else if (bytes.size() > kLargestFile) {
        result = FileRead::notAnObject;
    }
    ::close(fd);
    if (result == FileRead::notAnObject)
        detail = QStringLiteral("larger than %1 MiB").arg(kLargestFile / (1024 * 1024));
    if (result != FileRead::ok) return result;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        detail = error.errorString();
        return FileRead::notAnObject;
    }
    if (!document.isObject()) {
        detail = QStringLiteral("not a JSON object");
        return FileRead::notAnObject;
    }
    object = document.object();
    return FileRead::ok;
}

// "settings.json.corrupt", then "settings.json.corrupt-2", ... so that an earlier copy is never replaced.
QString asideName(const QString& path) {
    const QString base = path + QStringLiteral(".corrupt");
    if (!QFileInfo::exists(base)) return base;
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n);
        if (!QFileInfo::exists(candidate)) return candidate;
    }
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString& error) {
    makePrivateFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    // The new file takes the old one's mode otherwise (or 0644 from the umask): settings are the owner's.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

FilePreferences::FilePreferences(QString userFile, QString managedFile, QObject* parent)
    : FilePreferences(std::move(userFile), std::move(managedFile), replaceFile, parent) {}

FilePreferences::FilePreferences(QString userFile, QString managedFile, FileWriter writer, QObject* parent)
    : Preferences(parent),
      userFile_(std::move(userFile)),
      managedFile_(std::move(managedFile)),
      fileWriter_(std::move(writer)) {
    loadUserFile();
    QString problem;
    if (!readManagedFile(managed_, problem)) addProblem(problem);
    // An application that quits without destroying this object still gets its last change written.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &FilePreferences::flush);
    }
}

FilePreferences::~FilePreferences() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        writeWake_.notify_one();
    }
    // The writer finishes what is pending before it ends.
    if (writer_.joinable()) writer_.join();
}

void FilePreferences::flush() {
    std::unique_lock lock(mutex_);
    writeIdle_.wait(lock, [&] { return !writePending_ && !writing_; });
}

QString FilePreferences::userFileFor(const QProcessEnvironment& environment) {
    return xdgConfigHome(environment) + QStringLiteral("/Quenmar/settings.json");
}

QString FilePreferences::systemManagedFile() {
    return QStringLiteral("/etc/xdg/Quenmar/managed.json");
}

void FilePreferences::loadUserFile() {
    QString detail;
    switch (readJsonObject(userFile_, user_, detail)) {
        case FileRead::missing:
            return;
        case FileRead::ok:
            // An older version left both readable to everyone.
            narrowToOwner(QFileInfo(userFile_).absolutePath());
            narrowToOwner(userFile_);
            return;
        case FileRead::unreadable:
            // What cannot be read must not be replaced by a file holding only what we write next.
            userFileWritable_ = false;
            unreadableUserFile_ = QStringLiteral(
                                      "The settings file %1 could not be read (%2); changes to settings will "
                                      "not be saved.")
                                      .arg(userFile_, detail);
            break;
        case FileRead::notAnObject: {
            const QString aside = asideName(userFile_);
            if (QFile::rename(userFile_, aside)) {
                // It holds what the settings held (an older version left those readable to everyone).
                narrowToOwner(aside);
                unreadableUserFile_ =
                    QStringLiteral(
                        "The settings file %1 could not be read (%2); it was kept as %3 and "
                        "the default settings apply.")
                        .arg(userFile_, detail, aside);
            } else {
                userFileWritable_ = false;
                unreadableUserFile_ =
                    QStringLiteral(
                        "The settings file %1 could not be read (%2) and could not be moved "
                        "aside; changes to settings will not be saved.")
                        .arg(userFile_, detail);
            }
            break;
        }
    }
    if (unreadableUserFile_) addProblem(*unreadableUserFile_);
}

std::optional<QString> FilePreferences::unreadableUserValues() const {
    std::lock_guard lock(mutex_);
    return unreadableUserFile_;
}

bool FilePreferences::readManagedFile(QJsonObject& into, QString& problem) const {
    QJsonObject object;
    QString detail;
    switch (readJsonObject(managedFile_, object, detail)) {
        case FileRead::missing:
            into = QJsonObject();
            return true;
        case FileRead::ok:
            into = object;
            return true;
        case FileRead::unreadable:
        case FileRead::notAnObject:
            problem =
                QStringLiteral("The administrator's settings file %1 could not be read (%2); it is ignored.")
                    .arg(managedFile_, detail);
            return false;
    }
    return false;
}

std::optional<QJsonValue> FilePreferences::value(const QString& key) const {
    std::lock_guard lock(mutex_);
    const auto managed = managed_.constFind(key);
    const QJsonValue found = managed != managed_.constEnd() ? *managed : user_.value(key);
    if (found.isNull() || found.isUndefined()) return std::nullopt;
    return found;
}

bool FilePreferences::objectIsForced(const QString& key) const {
    std::lock_guard lock(mutex_);
    return managed_.contains(key);
}

void FilePreferences::setValue(const QString& key, const QJsonValue& value) {
    bool write = false;
    {
        std::lock_guard lock(mutex_);
        if (value.isNull() || value.isUndefined()) {
            write = storeUserValue(key, std::nullopt);
        } else {
            write = storeUserValue(key, value);
        }
    }
    if (write) startWrite();
    emit changed();
}

void FilePreferences::remove(const QString& key) {
    bool write = false;
    {
        std::lock_guard lock(mutex_);
        write = storeUserValue(key, std::nullopt);
    }
    if (write) startWrite();
    emit changed();
}

bool FilePreferences::storeUserValue(const QString& key, const std::optional<QJsonValue>& value) {
    if (managed_.contains(key)) return false;
    if (value) {
        if (user_.value(key) == *value) return false;
        user_.insert(key, *value);
    } else {
        if (!user_.contains(key)) return false;
        user_.remove(key);
    }
    // A write already queued has not copied the values yet, so it takes this change along.
    if (!userFileWritable_ || writePending_) return false;
    writePending_ = true;
    return true;
}

void FilePreferences::startWrite() {
    std::lock_guard lock(mutex_);
    if (!writer_.joinable()) writer_ = std::thread([this] { writeLoop(); });
    writeWake_.notify_one();
}

void FilePreferences::writeLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        writeWake_.wait(lock, [&] { return writePending_ || stopping_; });
        if (!writePending_) return;
        writePending_ = false;
        writing_ = true;
        const QByteArray bytes = QJsonDocument(user_).toJson(QJsonDocument::Indented);
        lock.unlock();
        QString error;
        const bool written = fileWriter_(userFile_, bytes, error);
        lock.lock();
        if (!written) {
            addProblem(
                QStringLiteral("The settings file %1 could not be written (%2).").arg(userFile_, error));
        }
        writing_ = false;
        if (!writePending_) writeIdle_.notify_all();
    }
}

void FilePreferences::reloadManaged() {
    QJsonObject fresh;
    QString problem;
    const bool read = readManagedFile(fresh, problem);
    bool differs = false;
    {
        std::lock_guard lock(mutex_);
        if (!read) {
            // Keep enforcing what was last read rather than dropping an administrator's values because of a
            // file caught half-written.
            addProblem(problem);
            return;
        }
        differs = fresh != managed_;
        managed_ = fresh;
    }
    if (differs) emit changed();
}

QStringList FilePreferences::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

void FilePreferences::addProblem(const QString& problem) {
    if (problems_.contains(problem)) return;
    qWarning().noquote() << problem;
    problems_.append(problem);
}

}  // namespace quenmar::platform
