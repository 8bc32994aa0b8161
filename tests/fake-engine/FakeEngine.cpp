/*
 * Builds line-based scripts for the fake engine, hands them over through the environment and turns
 * the files each engine process leaves behind into run records. Each builder call appends one line
 * of text through step(), and when() opens the case that the following steps belong to. FakeEngine
 * saves that text in its temporary folder and names the file in a variable that processes started
 * later inherit, so the script has to be set before the engine starts. The environment belongs to
 * the whole test process, so only one FakeEngine should exist at a time.
 */
#include "fake-engine/FakeEngine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace quenmar::test {
namespace {

// Keeps a field free of raw tabs and newlines, which separate fields and steps in the script. The
// backslash is escaped as well, so that an escaped tab and a literal backslash followed by t stay
// distinct.
QByteArray escape(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
        // control characters below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u < 0x20) {
            // Padded to two digits, so byte 1 becomes \x01 and a digit that follows it in the text
            // is not taken for part of the number.
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out;
}

// A file that cannot be opened reads as empty; pass ok where that must be told apart from a file
// that is empty.
QByteArray readAll(const QString& path, bool* ok = nullptr) {
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok) *ok = opened;
    return opened ? file.readAll() : QByteArray();
}

QList<QByteArray> splitNul(const QByteArray& bytes) {
    QList<QByteArray> parts = bytes.split('\0');
    // An ending NUL leaves one empty part after it, which is dropped. Only one goes, so a last
    // argument that is itself empty survives: "a", NUL, NUL gives "a" and "". Empty input gives an
    // empty list.
    if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    return parts;
}

}  // namespace

// Writes the operation and its fields separated by tabs, as in "exit", tab, "3", newline. Nothing
// is escaped here, so callers must escape any field that may hold a tab, newline or backslash.
FakeEngineScript& FakeEngineScript::step(const QByteArray& op, const QList<QByteArray>& fields) {
    text_ += op;
    for (const QByteArray& field : fields) text_ += '\t' + field;
    text_ += '\n';
    return *this;
}

// Each argument becomes its own field, and no arguments at all give a bare "case" line. The "..."
// word passes through escape() unchanged.
FakeEngineScript& FakeEngineScript::when(const QStringList& arguments) {
    QList<QByteArray> words;
    for (const QString& argument : arguments) words << escape(argument.toUtf8());
    return step("case", words);
}

FakeEngineScript& FakeEngineScript::readInput() {
    return step("read-stdin");
}
FakeEngineScript& FakeEngineScript::closeInput() {
    return step("close-stdin");
}
FakeEngineScript& FakeEngineScript::out(const QByteArray& bytes) {
    return step("out", {escape(bytes)});
}
FakeEngineScript& FakeEngineScript::err(const QByteArray& bytes) {
    return step("err", {escape(bytes)});
}
// The script holds the bytes once beside the count, so even a huge output takes one short line.
FakeEngineScript& FakeEngineScript::outRepeat(qint64 count, const QByteArray& bytes) {
    return step("out-repeat", {QByteArray::number(count), escape(bytes)});
}
FakeEngineScript& FakeEngineScript::errRepeat(qint64 count, const QByteArray& bytes) {
    return step("err-repeat", {QByteArray::number(count), escape(bytes)});
}
FakeEngineScript& FakeEngineScript::outForever(const QByteArray& bytes) {
    return step("out-forever", {escape(bytes)});
}
FakeEngineScript& FakeEngineScript::sleepMs(int milliseconds) {
    return step("sleep", {QByteArray::number(milliseconds)});
}
FakeEngineScript& FakeEngineScript::waitForFile(const QString& path) {
    return step("wait-file", {escape(path.toUtf8())});
}
FakeEngineScript& FakeEngineScript::touch(const QString& path) {
    return step("touch", {escape(path.toUtf8())});
}
FakeEngineScript& FakeEngineScript::hang() {
    return step("hang");
}
FakeEngineScript& FakeEngineScript::ignoreTerm() {
    return step("ignore-term");
}
FakeEngineScript& FakeEngineScript::closeOutputs() {
    return step("close-outputs");
}
FakeEngineScript& FakeEngineScript::holdPipes(const QString& pidFile, Holder holder) {
    // A plain holder is written as an empty second field, so the line then ends with a tab.
    const QByteArray mode = holder == Holder::stubborn  ? QByteArray("stubborn")
                            : holder == Holder::escaped ? QByteArray("escaped")
                                                        : QByteArray();
    return step("hold-pipes", {escape(pidFile.toUtf8()), mode});
}
FakeEngineScript& FakeEngineScript::exit(int status) {
    return step("exit", {QByteArray::number(status)});
}
FakeEngineScript& FakeEngineScript::dieBySignal(int number) {
    return step("die-by-signal", {QByteArray::number(number)});
}

FakeEngine::FakeEngine() {
    recordDir_ = dir_.filePath(QStringLiteral("runs"));
    QDir().mkpath(recordDir_);
    qputenv("QUENMAR_FAKE_ENGINE_RECORD_DIR", QFile::encodeName(recordDir_));
    // A script is in place from the start: whatever its arguments, an engine started before any
    // other setScript() call reads its input to the end.
    setScript(FakeEngineScript().whenAny().readInput());
}

// The variables are removed, not put back to earlier values. The folder goes afterwards, when dir_
// is destroyed.
FakeEngine::~FakeEngine() {
    qunsetenv("QUENMAR_FAKE_ENGINE_SCRIPT");
    qunsetenv("QUENMAR_FAKE_ENGINE_RECORD_DIR");
}

QString FakeEngine::executablePath() {
    return QStringLiteral(QUENMAR_FAKE_ENGINE_PATH);
}

void FakeEngine::setScript(const FakeEngineScript& script) {
    // A fresh file for every script, so that a process still reading an older one is not disturbed.
    static int counter = 0;
    // The counter is shared by all objects in the process. The first object's constructor takes
    // script-1.txt, so the first script a test sets there is script-2.txt.
    const QString scriptPath = dir_.filePath(QStringLiteral("script-%1.txt").arg(++counter));
    QFile file(scriptPath);
    if (file.open(QIODevice::WriteOnly)) file.write(script.text());
    // Closed, and so flushed, before the variable names it; an engine started from then on finds
    // the whole text.
    file.close();
    qputenv("QUENMAR_FAKE_ENGINE_SCRIPT", QFile::encodeName(scriptPath));
}

QList<FakeEngineRun> FakeEngine::runs() const {
    QList<std::pair<qint64, FakeEngineRun>> started;
    // The .args file is what makes a run count; the other files of a run share its base name, the
    // process id.
    const QStringList names = QDir(recordDir_).entryList({QStringLiteral("*.args")}, QDir::Files);
    for (const QString& name : names) {
        FakeEngineRun run;
        const QString base = recordDir_ + QLatin1Char('/') + QFileInfo(name).completeBaseName();
        run.pid = QFileInfo(name).completeBaseName().toLongLong();
        for (const QByteArray& argument : splitNul(readAll(base + QStringLiteral(".args")))) {
            run.arguments << QString::fromUtf8(argument);
        }
        for (const QByteArray& entry : splitNul(readAll(base + QStringLiteral(".env")))) {
            // Splits at the first equals sign only, so "A=b=c" gives the name A and the value
            // "b=c".
            const qsizetype equals = entry.indexOf('=');
            if (equals < 0) continue;
            run.environment.insert(QString::fromUtf8(entry.left(equals)),
                                   QString::fromUtf8(entry.mid(equals + 1)));
        }
        run.workingDirectory = QString::fromUtf8(readAll(base + QStringLiteral(".cwd")));
        bool hasInput = false;
        const QByteArray input = readAll(base + QStringLiteral(".stdin"), &hasInput);
        // Input that was read but empty is kept as an empty value; without a .stdin file it stays
        // absent.
        if (hasInput) run.input = input;
        started.append({readAll(base + QStringLiteral(".start")).toLongLong(), run});
    }
    // In the order they started: process ids wrap around on a busy machine.
    std::sort(started.begin(), started.end(), [](const auto& a, const auto& b) {
        // The process id decides between equal start values. A missing or unreadable start counts
        // as 0 and sorts first.
        return std::pair(a.first, a.second.pid) < std::pair(b.first, b.second.pid);
    });
    QList<FakeEngineRun> result;
    for (auto& [start, run] : started) result << std::move(run);
    return result;
}

// Counts the same .args files that runs() goes by, without reading them.
int FakeEngine::runCount() const {
    return static_cast<int>(QDir(recordDir_).entryList({QStringLiteral("*.args")}, QDir::Files).size());
}

QString FakeEngine::path(const QString& name) const {
    return dir_.filePath(name);
}

void FakeEngine::open(const QString& name) const {
    QFile file(path(name));
    if (file.open(QIODevice::WriteOnly)) file.close();
}

bool FakeEngine::waitFor(const QString& name, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    // The file is looked for before the deadline, so one that already exists gives true even with
    // a timeout of 0. The wait blocks this thread and handles no Qt events meanwhile.
    while (!QFileInfo::exists(path(name))) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(1);
    }
    return true;
}

}  // namespace quenmar::test
