#include "platform/linux/FilePreferences.h"

#include "platform/XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QSaveFile>
#include <QtDebug>

namespace quenmar::platform {
namespace {

enum class FileRead { missing, unreadable, notAnObject, ok };

FileRead readJsonObject(const QString& path, QJsonObject& object, QString& detail) {
    QFile file(path);
    if (!file.exists()) return FileRead::missing;
    if (!file.open(QIODevice::ReadOnly)) {
        detail = file.errorString();
        return FileRead::unreadable;
    }
    const QByteArray bytes = file.readAll();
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

}  // namespace

FilePreferences::FilePreferences(QString userFile, QString managedFile, QObject* parent)
    : Preferences(parent), userFile_(std::move(userFile)), managedFile_(std::move(managedFile)) {
    loadUserFile();
    QString problem;
    if (!readManagedFile(managed_, problem)) addProblem(problem);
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
        case FileRead::ok:
            return;
        case FileRead::unreadable:
            // What cannot be read must not be replaced by a file holding only what we write next.
            userFileWritable_ = false;
            addProblem(QStringLiteral("The settings file %1 could not be read (%2); changes to settings will "
                                      "not be saved.")
                           .arg(userFile_, detail));
            return;
        case FileRead::notAnObject: {
            const QString aside = asideName(userFile_);
            if (QFile::rename(userFile_, aside)) {
                addProblem(
                    QStringLiteral("The settings file %1 could not be read (%2); it was kept as %3 and "
                                   "the default settings apply.")
                        .arg(userFile_, detail, aside));
            } else {
                userFileWritable_ = false;
                addProblem(
                    QStringLiteral("The settings file %1 could not be read (%2) and could not be moved "
                                   "aside; changes to settings will not be saved.")
                        .arg(userFile_, detail));
            }
            return;
        }
    }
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
    QMutexLocker lock(&mutex_);
    const auto managed = managed_.constFind(key);
    const QJsonValue found = managed != managed_.constEnd() ? *managed : user_.value(key);
    if (found.isNull() || found.isUndefined()) return std::nullopt;
    return found;
}

bool FilePreferences::objectIsForced(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return managed_.contains(key);
}

void FilePreferences::setValue(const QString& key, const QJsonValue& value) {
    {
        QMutexLocker lock(&mutex_);
        if (value.isNull() || value.isUndefined()) {
            storeUserValue(key, std::nullopt);
        } else {
            storeUserValue(key, value);
        }
    }
    emit changed();
}

void FilePreferences::remove(const QString& key) {
    {
        QMutexLocker lock(&mutex_);
        storeUserValue(key, std::nullopt);
    }
    emit changed();
}

void FilePreferences::storeUserValue(const QString& key, const std::optional<QJsonValue>& value) {
    if (managed_.contains(key)) return;
    if (value) {
        if (user_.value(key) == *value) return;
        user_.insert(key, *value);
    } else {
        if (!user_.contains(key)) return;
        user_.remove(key);
    }
    writeUserFile();
}

void FilePreferences::writeUserFile() {
    if (!userFileWritable_) return;
    QDir().mkpath(QFileInfo(userFile_).absolutePath());
    QSaveFile file(userFile_);
    if (!file.open(QIODevice::WriteOnly)) {
        addProblem(QStringLiteral("The settings file %1 could not be written (%2).")
                       .arg(userFile_, file.errorString()));
        return;
    }
    file.write(QJsonDocument(user_).toJson(QJsonDocument::Indented));
    if (!file.commit()) {
        addProblem(QStringLiteral("The settings file %1 could not be written (%2).")
                       .arg(userFile_, file.errorString()));
    }
}

void FilePreferences::reloadManaged() {
    QJsonObject fresh;
    QString problem;
    const bool read = readManagedFile(fresh, problem);
    bool differs = false;
    {
        QMutexLocker lock(&mutex_);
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
    QMutexLocker lock(&mutex_);
    return problems_;
}

void FilePreferences::addProblem(const QString& problem) {
    if (problems_.contains(problem)) return;
    qWarning().noquote() << problem;
    problems_.append(problem);
}

}  // namespace quenmar::platform
