#pragma once

// Preferences kept in two JSON files: the user's own values in a file the application writes, and the
// values an administrator forces in a read-only file. Both hold one JSON object of key to value.
//
// Reads and writes work on the values held in memory, so callers on the UI thread never wait for the disk.
// After a change the user file is replaced atomically on a private writer thread; a burst of changes (one
// save of the settings) becomes one write. `flush()`, quitting the application and destruction wait for
// the file to catch up. A user file that cannot be read as a JSON object is moved aside (never
// overwritten, and its owner's alone like the file) and the application starts from its defaults; when it
// cannot be moved aside, nothing is written over it for the life of this object. Only a regular file (links
// followed) of a few megabytes at most is read: a pipe, a device or a directory in a file's place is
// reported, never waited for, and the user's is never written over. The user file is its owner's alone:
// written 0600 in a folder made 0700; reading it changes nothing, so a file found readable to others keeps
// its mode until it is written (a folder found in place is left as it is: see PrivateFiles.h). A link in
// its place is the person's own arrangement: read and written through, but what it points to is never made
// (a link to nothing is reported and not written) nor narrowed. A file that keeps breaking leaves a copy
// for each content it had, three at most; past them it is left in place. The program's notes are kept in
// "state.json" beside the user file, written on the same thread. That file is the program's own: a link
// in its place is never followed, neither read nor written through; the link itself is replaced by a file
// of the owner's alone, and what it pointed to is left as it is.

#include "platform/Preferences.h"

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quenmar::platform {

class FilePreferences final : public Preferences {
    Q_OBJECT

public:
    // Replaces the file at `path` with `bytes`; false with the reason when that failed.
    using FileWriter = std::function<bool(const QString& path, const QByteArray& bytes, QString& error)>;

    FilePreferences(QString userFile, QString managedFile, QObject* parent = nullptr);
    // With the writer tests hand in, for both files.
    FilePreferences(QString userFile, QString managedFile, FileWriter writer, QObject* parent = nullptr);
    ~FilePreferences() override;

    // "$XDG_CONFIG_HOME/Quenmar/settings.json" of the given environment.
    static QString userFileFor(const QProcessEnvironment& environment);
    // "/etc/xdg/Quenmar/managed.json".
    static QString systemManagedFile();

    std::optional<QJsonValue> value(const QString& key) const override;
    bool objectIsForced(const QString& key) const override;
    void setValue(const QString& key, const QJsonValue& value) override;
    void remove(const QString& key) override;
    void reloadManaged() override;
    std::optional<QJsonValue> note(const QString& key) const override;
    void setNote(const QString& key, const QJsonValue& value) override;
    std::optional<QString> unreadableUserValues() const override;

    // Waits until every change made so far is in the user file (or has failed and is in `problems()`).
    void flush();

    // One sentence for each problem met with the files so far (unreadable files, failed writes).
    QStringList problems() const;

private:
    FilePreferences(QString userFile, QString managedFile, FileWriter settingsWriter, FileWriter notesWriter,
                    QObject* parent);
    void loadUserFile();
    void loadNotes();
    bool readManagedFile(QJsonObject& into, QString& problem) const;
    // Under `mutex_`; true when a write must be started.
    bool storeUserValue(const QString& key, const std::optional<QJsonValue>& value);
    void startWrite();
    // The writer thread's loop: one write at a time, so the last change is the last to land.
    void writeLoop();
    void addProblem(const QString& problem);

    const QString userFile_;
    const QString managedFile_;
    const QString notesFile_;
    const FileWriter fileWriter_;
    const FileWriter notesWriter_;
    // A std::mutex, so that the race detector sees every handoff to and from the writer thread.
    mutable std::mutex mutex_;
    QJsonObject user_;
    QJsonObject managed_;
    QJsonObject notes_;
    bool userFileWritable_ = true;
    bool notesWritable_ = true;
    bool writePending_ = false;          // a write is queued that has not yet taken its copy of the values
    bool notesPending_ = false;          // likewise for the notes
    bool writing_ = false;               // the writer thread is replacing the file
    bool stopping_ = false;              // the writer thread ends once nothing is pending
    std::condition_variable writeWake_;  // a write is pending, or the writer must stop
    std::condition_variable writeIdle_;  // nothing pending and nothing being written
    QStringList problems_;
    std::optional<QString> unreadableUserFile_;  // set once, as the file is read
    std::thread writer_;                         // started with the first write, joined on destruction
};

}  // namespace quenmar::platform
