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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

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

// How a link in a file's place is taken: as the person's own arrangement, followed to what it points to; or,
// in the place of a file of the program's own, as nothing there, which is replaced and never followed.
enum class Links { follow, countAsMissing };

// `whole`: every byte of a file that is no settings but small enough to be one, else left empty.
FileRead readJsonObject(const QString& path, QJsonObject& object, QString& detail,
                        QByteArray* whole = nullptr, Links links = Links::follow) {
    const QByteArray name = QFile::encodeName(path);
    const auto failure = [&](FileRead kind) {
        detail = QString::fromLocal8Bit(std::strerror(errno));
        return kind;
    };
    const bool follow = links == Links::follow;
    struct stat info {};
    if ((follow ? ::stat : ::lstat)(name.constData(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return failure(FileRead::unreadable);
        // A link to nothing is there all the same: what is written must not make what it points to.
        if (::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
            detail =
                QStringLiteral("it is a link to %1, which does not exist").arg(QFile::symLinkTarget(path));
            return FileRead::unreadable;
        }
        return FileRead::missing;
    }
    if (S_ISLNK(info.st_mode)) return FileRead::missing;  // not followed
    const QString notRegular = QStringLiteral("not a regular file");
    if (!S_ISREG(info.st_mode)) {
        detail = notRegular;
        return FileRead::unreadable;
    }
    // Opened without waiting, and looked at again: the path may have been replaced since.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ENOENT || (!follow && errno == ELOOP)) return FileRead::missing;
        return failure(FileRead::unreadable);
    }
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
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        detail = error.error != QJsonParseError::NoError ? error.errorString()
                                                         : QStringLiteral("not a JSON object");
        if (whole) *whole = bytes;
        return FileRead::notAnObject;
    }
    object = document.object();
    return FileRead::ok;
}

// A file that keeps breaking leaves this many copies at most.
constexpr int kKeptCopies = 3;

// Where the copies of a file that could not be read are kept: "settings.json.corrupt", then
// "settings.json.corrupt-2", ...
QString copyName(const QString& path, int n) {
    const QString base = path + QStringLiteral(".corrupt");
    return n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
}

// The whole content of a regular file at `path` itself (a link there is not followed), if it is one.
std::optional<QByteArray> regularFileContent(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    QByteArray bytes;
    QString error;
    const bool read =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && readAtMost(fd, kLargestFile, bytes, error);
    ::close(fd);
    if (!read || bytes.size() > kLargestFile) return std::nullopt;
    return bytes;
}

struct KeptAside {
    enum class Outcome { moved, keptBefore, full, failed } outcome;
    QString copy;  // where its content is kept
    QString error;
};

// Moves the file at `path`, which could not be read, to the first free copy's name, unless a copy already
// holds `content` (it is then removed) or every copy is taken. A name with anything at it (a link, even
// to nothing) is taken: nothing is ever replaced, nor made through a link.
KeptAside keepAside(const QString& path, const QByteArray& content) {
    std::optional<QString> free;
    for (int n = 1; n <= kKeptCopies; ++n) {
        const QString copy = copyName(path, n);
        struct stat info {};
        if (::lstat(QFile::encodeName(copy).constData(), &info) != 0) {
            if (!free && errno == ENOENT) free = copy;
            continue;
        }
        if (!content.isEmpty() && regularFileContent(copy) == content) {
            if (!QFile::remove(path))
                return {KeptAside::Outcome::failed, copy, QStringLiteral("it could not be removed")};
            return {KeptAside::Outcome::keptBefore, copy, {}};
        }
    }
    if (!free) return {KeptAside::Outcome::full, {}, {}};
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(*free);
    int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // A file system that cannot refuse to replace: a second name, which is never made over anything.
    if (moved != 0 && errno == EINVAL && ::link(from.constData(), to.constData()) == 0)
        moved = ::unlink(from.constData());
    if (moved != 0) return {KeptAside::Outcome::failed, *free, QString::fromLocal8Bit(std::strerror(errno))};
    return {KeptAside::Outcome::moved, *free, {}};
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString& error) {
    // A link is the person's own arrangement: written through to what it points to, which keeps its mode,
    // and never made when it is missing.
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    const bool linked = ::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode);
    if (linked && ::stat(name.constData(), &info) != 0) {
        error = QStringLiteral("it is a link to %1, which does not exist").arg(QFile::symLinkTarget(path));
        return false;
    }
    if (!linked) makePrivateFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    // The new file takes the old one's mode otherwise (or 0644 from the umask): settings are the owner's.
    if (!linked) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

// Replaces what is at `path` itself, a link too, never following it: a new file of the owner's alone is
// written beside it and renamed over it, so that a reader sees the old file or the new one, whole.
bool replaceOwnFile(const QString& path, const QByteArray& bytes, QString& error) {
    if (!makePrivateFolder(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("its folder could not be made");
        return false;
    }
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    // A new name, made 0600 whatever the umask.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    int cause = fd < 0 ? errno : 0;
    for (qsizetype written = 0; cause == 0 && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
        } else if (n == 0 || errno != EINTR) {
            cause = n == 0 ? EIO : errno;
        }
    }
    if (cause == 0 && ::fsync(fd) != 0) cause = errno;
    if (fd >= 0) ::close(fd);
    // rename() replaces the name itself: a link there goes, and what it pointed to stays as it was.
    if (cause == 0 && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        cause = errno;
    if (cause == 0) return true;
    if (fd >= 0) ::unlink(temporary.constData());
    error = QString::fromLocal8Bit(std::strerror(cause));
    return false;
}

}  // namespace

FilePreferences::FilePreferences(QString userFile, QString managedFile, QObject* parent)
    : FilePreferences(std::move(userFile), std::move(managedFile), replaceFile, replaceOwnFile, parent) {}

FilePreferences::FilePreferences(QString userFile, QString managedFile, FileWriter writer, QObject* parent)
    : FilePreferences(std::move(userFile), std::move(managedFile), writer, writer, parent) {}

FilePreferences::FilePreferences(QString userFile, QString managedFile, FileWriter settingsWriter,
                                 FileWriter notesWriter, QObject* parent)
    : Preferences(parent),
      userFile_(std::move(userFile)),
      managedFile_(std::move(managedFile)),
      notesFile_(QFileInfo(userFile_).path() + QStringLiteral("/state.json")),
      fileWriter_(std::move(settingsWriter)),
      notesWriter_(std::move(notesWriter)) {
    loadUserFile();
    loadNotes();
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
    writeIdle_.wait(lock, [&] { return !writePending_ && !notesPending_ && !writing_; });
}

QString FilePreferences::userFileFor(const QProcessEnvironment& environment) {
    return xdgConfigHome(environment) + QStringLiteral("/Quenmar/settings.json");
}

QString FilePreferences::systemManagedFile() {
    return QStringLiteral("/etc/xdg/Quenmar/managed.json");
}

void FilePreferences::loadUserFile() {
    QString detail;
    QByteArray content;
    switch (readJsonObject(userFile_, user_, detail, &content)) {
        case FileRead::missing:
            return;
        case FileRead::ok:
            // Read as it is: a mode open to others (an older version's, or the person's) is narrowed only
            // when the file is written.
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
            const KeptAside kept = keepAside(userFile_, content);
            switch (kept.outcome) {
                case KeptAside::Outcome::moved:
                    // It holds what the settings held (an older version left those readable to everyone).
                    narrowToOwner(kept.copy);
                    unreadableUserFile_ =
                        QStringLiteral(
                            "The settings file %1 could not be read (%2); it was kept as %3 "
                            "and the default settings apply.")
                            .arg(userFile_, detail, kept.copy);
                    break;
                case KeptAside::Outcome::keptBefore:
                    unreadableUserFile_ =
                        QStringLiteral(
                            "The settings file %1 could not be read (%2); it was kept as %3 "
                            "before, so it was removed and the default settings apply.")
                            .arg(userFile_, detail, kept.copy);
                    break;
                case KeptAside::Outcome::full:
                    userFileWritable_ = false;
                    unreadableUserFile_ =
                        QStringLiteral(
                            "The settings file %1 could not be read (%2), and %3 earlier copies are kept "
                            "beside it already, so it was left as it is; changes to settings will not be "
                            "saved.")
                            .arg(userFile_, detail)
                            .arg(kKeptCopies);
                    break;
                case KeptAside::Outcome::failed:
                    userFileWritable_ = false;
                    unreadableUserFile_ = QStringLiteral(
                                              "The settings file %1 could not be read (%2) and could not be "
                                              "moved aside (%3); changes to settings will not be saved.")
                                              .arg(userFile_, detail, kept.error);
                    break;
            }
            break;
        }
    }
    if (unreadableUserFile_) addProblem(*unreadableUserFile_);
}

void FilePreferences::loadNotes() {
    QString detail;
    // Notes that cannot be read are started afresh: they are ours, and only say what was told already. A
    // link in their place is not ours to follow, whatever it points to: it counts as no notes, and the
    // first note replaces the link itself. Anything else but a regular file there is left alone.
    if (readJsonObject(notesFile_, notes_, detail, nullptr, Links::countAsMissing) == FileRead::unreadable)
        notesWritable_ = false;
}

std::optional<QJsonValue> FilePreferences::note(const QString& key) const {
    std::lock_guard lock(mutex_);
    const QJsonValue found = notes_.value(key);
    if (found.isNull() || found.isUndefined()) return std::nullopt;
    return found;
}

void FilePreferences::setNote(const QString& key, const QJsonValue& value) {
    {
        std::lock_guard lock(mutex_);
        const bool remove = value.isNull() || value.isUndefined();
        if (remove ? !notes_.contains(key) : notes_.value(key) == value) return;
        if (remove) {
            notes_.remove(key);
        } else {
            notes_.insert(key, value);
        }
        if (!notesWritable_ || notesPending_) return;
        notesPending_ = true;
    }
    startWrite();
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
        writeWake_.wait(lock, [&] { return writePending_ || notesPending_ || stopping_; });
        if (!writePending_ && !notesPending_) return;
        // Each file only when it changed: a note never rewrites the person's settings.
        std::vector<std::tuple<QString, QByteArray, const FileWriter*>> writes;
        if (writePending_)
            writes.emplace_back(userFile_, QJsonDocument(user_).toJson(QJsonDocument::Indented),
                                &fileWriter_);
        if (notesPending_)
            writes.emplace_back(notesFile_, QJsonDocument(notes_).toJson(QJsonDocument::Indented),
                                &notesWriter_);
        writePending_ = false;
        notesPending_ = false;
        writing_ = true;
        lock.unlock();
        QStringList failures;
        for (const auto& [path, bytes, writer] : writes) {
            QString error;
            if ((*writer)(path, bytes, error)) continue;
            // The notes only say what was told: losing them costs a notice shown again, no setting.
            failures
                << (path == notesFile_
                        ? QStringLiteral("Quenmar's notes file %1 could not be written (%2); a notice "
                                         "already shown may be shown again.")
                              .arg(path, error)
                        : QStringLiteral("The settings file %1 could not be written (%2).").arg(path, error));
        }
        lock.lock();
        for (const QString& failure : failures) addProblem(failure);
        writing_ = false;
        if (!writePending_ && !notesPending_) writeIdle_.notify_all();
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
