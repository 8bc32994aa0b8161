#pragma once

// One running copy per user. The first copy holds a lock on a lock file and listens on a local socket, both
// named by the application identifier in a folder that is the user's alone: $XDG_RUNTIME_DIR when it is
// one, else a folder of the cache made 0700 (never the shared temporary folder, where another user could
// hold the lock or listen in our place; a folder found there is never narrowed, and not used unless it is
// private already). A later copy finds the lock taken, sends "reopen" to the socket's owner when that is
// this user, and ends once that copy answers that it heard. A copy that holds the lock but does not answer
// in time (one stuck as it ends) is not handed over to: the later copy takes the lock over if the first lets
// go of it meanwhile, else runs on its own and says why. Anything unexpected at either path (a folder, a
// link, another user's file) is said in the log and in a sentence for the person (`runsAloneBecause`), and
// the copy runs on its own rather than end without a word. Another program of the user can reach the socket
// too: the first copy keeps at most `kConnectionLimit` connections open, and closes one that sends no whole
// line in time.
// The lock is the kernel's (flock): it ends with the process that holds it, however that ends, so no stale
// lock is ever judged, and nothing is written to disk on the way to the tray icon. The socket is a plain
// Unix socket read by the event loop: the network library's local sockets would be loaded and kept in
// memory for this one line.

#include <QObject>
#include <QProcessEnvironment>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace quenmar {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr int kConnectionLimit = 8;
    static constexpr std::chrono::milliseconds kLineWait{2000};

    // Without a runtime folder that is the user's alone, the folder is "Quenmar" in the cache folder.
    SingleInstance(const QProcessEnvironment& environment, const QString& identifier,
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    // False after telling the first copy to reopen and hearing it answer. True when this process is the first
    // copy (and now listens; also when the copy before it ended within `handOverMilliseconds`), and when it
    // runs on its own because the first copy did not answer within that time or the folder, lock or socket is
    // not the user's to use.
    bool claim(int handOverMilliseconds = 2000);

    // Why this copy runs on its own, for the person: why a later start will not hand over to it, or why
    // it could not hand over itself. None when it is the one copy as it should be.
    const std::optional<QString>& runsAloneBecause() const { return alone_; }

    QString lockPath() const { return folder_ + QLatin1Char('/') + identifier_ + QStringLiteral(".lock"); }
    QString socketPath() const {
        return folder_ + QLatin1Char('/') + identifier_ + QStringLiteral(".socket");
    }
    // How long a connection may go without a whole line (tests shorten it).
    void setLineWait(std::chrono::milliseconds wait) { lineWait_ = wait; }
    // The connections open now.
    int openConnections() const;

signals:
    // A later copy asked this one to come forward.
    void reopenRequested();

private:
    class Connection;

    bool listen();
    void accept();
    // Says why this copy runs on its own, in the log and, the first reason met, for the person.
    void runAlone(const QString& sentence);
    void close(Connection* connection);

    QString folder_;
    bool folderIsRuntime_ = false;  // else made in the cache folder when claimed
    QString identifier_;
    int lock_ = -1;  // the lock file, locked while this copy runs
    int listening_ = -1;
    std::unique_ptr<QSocketNotifier> acceptor_;
    std::vector<Connection*> connections_;  // children of this object
    std::chrono::milliseconds lineWait_ = kLineWait;
    std::optional<QString> alone_;
};

}  // namespace quenmar
