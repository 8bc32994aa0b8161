#pragma once

// Preferences kept in two JSON files: the user's own values in a file the application writes, and the
// values an administrator forces in a read-only file. Both hold one JSON object of key to value.
//
// The user file is replaced atomically on every write. A user file that cannot be read as a JSON object
// is moved aside (never overwritten) and the application starts from its defaults; when it cannot be
// moved aside, nothing is written over it for the life of this object.

#include "platform/Preferences.h"

#include <QJsonObject>
#include <QMutex>
#include <QProcessEnvironment>
#include <QStringList>

namespace quenmar::platform {

class FilePreferences final : public Preferences {
    Q_OBJECT

public:
    FilePreferences(QString userFile, QString managedFile, QObject* parent = nullptr);

    // "$XDG_CONFIG_HOME/Quenmar/settings.json" of the given environment.
    static QString userFileFor(const QProcessEnvironment& environment);
    // "/etc/xdg/Quenmar/managed.json".
    static QString systemManagedFile();

    std::optional<QJsonValue> value(const QString& key) const override;
    bool objectIsForced(const QString& key) const override;
    void setValue(const QString& key, const QJsonValue& value) override;
    void remove(const QString& key) override;
    void reloadManaged() override;

    // One sentence for each problem met with the files so far (unreadable files, failed writes).
    QStringList problems() const;

private:
    void loadUserFile();
    bool readManagedFile(QJsonObject& into, QString& problem) const;
    // Under `mutex_`.
    void storeUserValue(const QString& key, const std::optional<QJsonValue>& value);
    void writeUserFile();
    void addProblem(const QString& problem);

    const QString userFile_;
    const QString managedFile_;
    mutable QMutex mutex_;
    QJsonObject user_;
    QJsonObject managed_;
    bool userFileWritable_ = true;
    QStringList problems_;
};

}  // namespace quenmar::platform
