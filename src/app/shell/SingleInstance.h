#pragma once

// One running copy per user. The first copy holds a lock file and listens on a local socket, both in
// $XDG_RUNTIME_DIR and named by the application identifier; a later copy finds the lock taken, sends
// "reopen" to the first and ends. Another program of the user can reach the socket too: the first copy
// keeps at most `kConnectionLimit` connections open, and closes one that sends no whole line in time.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QProcessEnvironment>

#include <chrono>
#include <functional>
#include <memory>

namespace quenmar {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr int kConnectionLimit = 8;
    static constexpr std::chrono::milliseconds kLineWait{2000};

    // Without XDG_RUNTIME_DIR the folder is the system's temporary folder.
    SingleInstance(const QProcessEnvironment& environment, const QString& identifier,
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first copy (and now listens); false after telling the first copy to
    // reopen (or failing to reach it within `handOverMilliseconds`).
    bool claim(int handOverMilliseconds = 2000);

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
    void accept();

    QString folder_;
    QString identifier_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    std::chrono::milliseconds lineWait_ = kLineWait;
};

}  // namespace quenmar
