#pragma once

// Test side of the scripted fake engine (see README.md): writes the script, points the engine at a record
// folder through the environment, and reads back how each engine process was started.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace quenmar::test {

// A script: cases chosen by the engine's arguments, each a list of steps run in order.
class FakeEngineScript {
public:
    // Starts a case for exactly these arguments. A last word "..." matches any further arguments.
    FakeEngineScript& when(const QStringList& arguments);
    // Starts a case for any arguments.
    FakeEngineScript& whenAny() { return when({QStringLiteral("...")}); }

    FakeEngineScript& readInput();   // reads standard input to its end and records it
    FakeEngineScript& closeInput();  // closes standard input without reading it
    FakeEngineScript& out(const QByteArray& bytes);
    FakeEngineScript& err(const QByteArray& bytes);
    FakeEngineScript& outRepeat(qint64 count, const QByteArray& bytes);
    FakeEngineScript& outForever(const QByteArray& bytes);  // writes the bytes again and again, never ending
    FakeEngineScript& errRepeat(qint64 count, const QByteArray& bytes);
    FakeEngineScript& sleepMs(int milliseconds);
    FakeEngineScript& waitForFile(const QString& path);  // polls every millisecond until it exists
    FakeEngineScript& touch(const QString& path);        // creates an empty file
    FakeEngineScript& hang();                            // waits until killed
    FakeEngineScript& ignoreTerm();                      // SIGTERM no longer ends it
    FakeEngineScript& closeOutputs();                    // closes standard output and error, runs on
    // Starts a descendant that keeps standard output and error open, writes its process id to the file
    // and waits to be killed (a minute at most). A stubborn one ignores SIGTERM; an escaped one also
    // leaves the engine's process group and session.
    enum class Holder { plain, stubborn, escaped };
    FakeEngineScript& holdPipes(const QString& pidFile, Holder holder = Holder::plain);
    FakeEngineScript& exit(int status);
    FakeEngineScript& dieBySignal(int number);  // ends by the signal's default action, without a core file

    QByteArray text() const { return text_; }

private:
    FakeEngineScript& step(const QByteArray& op, const QList<QByteArray>& fields = {});
    QByteArray text_;
};

// One engine process as the fake recorded it.
struct FakeEngineRun {
    qint64 pid = 0;
    QStringList arguments;
    QMap<QString, QString> environment;
    QString workingDirectory;
    std::optional<QByteArray> input;  // absent unless the script read standard input
};

// Installs itself for the lifetime of the object: sets QUENMAR_FAKE_ENGINE_SCRIPT and
// QUENMAR_FAKE_ENGINE_RECORD_DIR in this process's environment, which engine processes inherit.
class FakeEngine {
public:
    FakeEngine();
    ~FakeEngine();
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    // The fake's executable.
    static QString executablePath();

    void setScript(const FakeEngineScript& script);

    // Every recorded run, in the order the runs started.
    QList<FakeEngineRun> runs() const;
    int runCount() const;

    // A path in the fake's private folder, for gates (waitForFile) and signals (touch).
    QString path(const QString& name) const;
    // Creates the file at path(name), opening a gate.
    void open(const QString& name) const;
    // Waits (really) until path(name) exists; false after the timeout.
    bool waitFor(const QString& name, int timeoutMs = 10000) const;

    // Removes the private folder now, for a child process that leaves by _Exit and runs no destructor.
    void removeFiles() { dir_.remove(); }

private:
    QTemporaryDir dir_;
    QString recordDir_;
};

}  // namespace quenmar::test
