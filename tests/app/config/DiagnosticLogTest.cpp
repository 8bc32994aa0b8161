/*
 * Exercises the diagnostic log through its static functions and judges it by the files it leaves:
 * line format, switching, rotation, ageing, permission bits and concurrent writers. The fixture
 * hands the log a folder, a variable lookup and a clock, all backed by its own members, so a test
 * steers the log by editing the environment hash and then reads the folder back. That context is
 * shared by the whole process, so it is set before each test and replaced after it.
 */
#include "app/config/DiagnosticLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>
#include <vector>

using namespace quenmar;

namespace {

// Time stands still here, so every line recorded through the fixture carries the same stamp and
// whole files can be compared as text.
class ManualClock final : public platform::Clock {
public:
    explicit ManualClock(QDateTime time) : time_(std::move(time)) {}
    double now() override { return 0; }
    QDateTime currentDateTime() override { return time_; }
    void sleep(double) override {}
    void runEventLoop(double) override {}

private:
    QDateTime time_;
};

class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running without a usable directory.
        ASSERT_TRUE(dir.isValid());
        // Only the path is set; the folder is not created, because some tests check that it stays
        // absent while the log is off.
        folder = dir.filePath("Quenmar");
        DiagnosticLog::setContext({folder,
                                   [this](const QString& name) -> std::optional<QString> {
                                       // The hash is searched at each call, so a change made in
                                       // mid-test counts at once. An absent variable gives nullopt
                                       // and one set to nothing gives an empty string, which keeps
                                       // the two cases apart.
                                       const auto found = environment.constFind(name);
                                       if (found == environment.constEnd()) return std::nullopt;
                                       return *found;
                                   },
                                   &clock});
    }

    // The lookup installed by SetUp captures this fixture too, so it is replaced by one that finds
    // no variable.
    void TearDown() override {
        // The clock of this fixture dies with it; leave the log with one that lives on.
        DiagnosticLog::setContext(
            {dir.filePath("gone"), [](const QString&) { return std::nullopt; }, &platform::systemClock()});
    }

    QString path(const QString& name) const { return folder + "/" + name; }

    // A missing file and an empty one both read as empty bytes; tests that care about the
    // difference ask QFileInfo::exists.
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Writes past the log itself, so a test can start from an exact size. An existing file is
    // truncated rather than made anew and so keeps its permission bits.
    void writeSized(const QString& name, qint64 size, char fill) const {
        QDir().mkpath(folder);
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(size, fill));
    }

    QTemporaryDir dir;
    QString folder;
    QHash<QString, QString> environment;
    // The offset of two hours makes a missing conversion visible: 09:08:09.123 here must be logged
    // as 07:08:09.123.
    ManualClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 8, 9, 123), QTimeZone(2 * 3600))};
};

}  // namespace

TEST_F(DiagnosticLogTest, FormatsLinesInUTC) {
    EXPECT_EQ(DiagnosticLog::format("assist.tokens", {{"prompt", 812}, {"completion", 140}, {"omitted", 0}}),
              "2024-03-05 07:08:09.123 assist.tokens prompt=812 completion=140 omitted=0\n");
    EXPECT_EQ(DiagnosticLog::format("settings.managed.changed", {}),
              "2024-03-05 07:08:09.123 settings.managed.changed\n");
    EXPECT_EQ(DiagnosticLog::format("x", {{"delta", -5}}), "2024-03-05 07:08:09.123 x delta=-5\n");
}

// The steps build on each other: the final count of two lines holds only if the records made while
// the log was off left nothing behind.
TEST_F(DiagnosticLogTest, OffUnlessTheVariableIsNonEmptyOrTheMarkerExists) {
    DiagnosticLog::record("assist.start", {{"chars", 3}});
    EXPECT_FALSE(QFileInfo::exists(folder));

    environment.insert("QUENMAR_DIAGNOSTICS", "");
    EXPECT_FALSE(DiagnosticLog::isEnabled());
    DiagnosticLog::record("assist.start", {{"chars", 3}});
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Any non-empty value counts, so even "0" switches the log on.
    environment.insert("QUENMAR_DIAGNOSTICS", "0");
    EXPECT_TRUE(DiagnosticLog::isEnabled());
    DiagnosticLog::record("assist.start", {{"chars", 3}, {"context", 10}});
    EXPECT_EQ(read("diagnostics.log"), "2024-03-05 07:08:09.123 assist.start chars=3 context=10\n");

    environment.remove("QUENMAR_DIAGNOSTICS");
    EXPECT_FALSE(DiagnosticLog::isEnabled());
    // The variable was removed just above, so only the marker can be what enables the log here.
    ASSERT_TRUE(DiagnosticLog::setEnabled(true, folder));
    EXPECT_TRUE(DiagnosticLog::isEnabled());
    EXPECT_FALSE(QFileInfo::exists(path("diagnostics.log")));  // switching on starts afresh
    DiagnosticLog::record("rewrite.unapplied", {{"expected", 4}});
    DiagnosticLog::record("assist.start", {});
    EXPECT_EQ(read("diagnostics.log"),
              "2024-03-05 07:08:09.123 rewrite.unapplied expected=4\n2024-03-05 07:08:09.123 assist.start\n");

    ASSERT_TRUE(DiagnosticLog::setEnabled(false, folder));
    EXPECT_FALSE(DiagnosticLog::isEnabled());
    EXPECT_TRUE(QFileInfo::exists(path("diagnostics.log")));  // switching off keeps the log
    DiagnosticLog::record("assist.start", {});
    EXPECT_EQ(read("diagnostics.log").count('\n'), 2);

    // The variable keeps the log on whatever the marker says.
    environment.insert("QUENMAR_DIAGNOSTICS", "1");
    EXPECT_TRUE(DiagnosticLog::isEnabled());
}

TEST_F(DiagnosticLogTest, SwitchingOnDeletesBothLogsAndReportsFailure) {
    writeSized("diagnostics.log", 10, 'a');
    writeSized("diagnostics.log.1", 10, 'b');
    EXPECT_TRUE(DiagnosticLog::setEnabled(true, folder));
    EXPECT_TRUE(QFileInfo::exists(path("diagnostics.on")));
    EXPECT_FALSE(QFileInfo::exists(path("diagnostics.log")));
    EXPECT_FALSE(QFileInfo::exists(path("diagnostics.log.1")));

    // A folder that cannot be made: the switch did not take.
    const QString blocked = dir.filePath("file-in-the-way");
    // A plain file where a parent directory is needed makes creating the folder below it fail,
    // whatever the user's rights.
    QFile in(blocked);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.close();
    EXPECT_FALSE(DiagnosticLog::setEnabled(true, blocked + "/Quenmar"));
    // Switching off succeeds on the same path, as there is no marker to remove.
    EXPECT_TRUE(DiagnosticLog::setEnabled(false, blocked + "/Quenmar"));
}

TEST_F(DiagnosticLogTest, FailureLineStaysOnOneLine) {
    environment.insert("QUENMAR_DIAGNOSTICS", "yes");
    DiagnosticLog::failure("assist", "RewriteRunnerError", "The engine stopped.\r\nTry again.\n");
    // Each carriage return and line feed becomes one space: "\r\n" leaves two before "Try", and
    // the last "\n" leaves one before the line's own ending.
    EXPECT_EQ(
        read("diagnostics.log"),
        "2024-03-05 07:08:09.123 assist.failed type=RewriteRunnerError message=The engine stopped.  Try "
        "again. \n");
}

// The size found before a write decides. One byte under the limit still appends, though the line
// carries the file past it; exactly at the limit rotates first.
TEST_F(DiagnosticLogTest, RotatesOnceTheLogReachesOneMebibyte) {
    environment.insert("QUENMAR_DIAGNOSTICS", "1");
    writeSized("diagnostics.log", DiagnosticLog::kRotationBytes - 1, 'a');
    writeSized("diagnostics.log.1", 5, 'o');
    DiagnosticLog::record("first", {});
    EXPECT_EQ(read("diagnostics.log.1"), "ooooo");
    EXPECT_TRUE(read("diagnostics.log").endsWith("a2024-03-05 07:08:09.123 first\n"));

    writeSized("diagnostics.log", DiagnosticLog::kRotationBytes, 'b');
    DiagnosticLog::record("second", {});
    EXPECT_EQ(read("diagnostics.log"), "2024-03-05 07:08:09.123 second\n");
    // The full size shows that the five old bytes were replaced, not added to.
    EXPECT_EQ(QFileInfo(path("diagnostics.log.1")).size(), DiagnosticLog::kRotationBytes);
    EXPECT_TRUE(read("diagnostics.log.1").startsWith("bbb"));
}

TEST_F(DiagnosticLogTest, DiscardsLogsOlderThanSevenDaysAndNothingElse) {
    const QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    // The time is set after the content, since writing would move it to the present; setFileTime
    // needs the file open.
    const auto age = [&](const QString& name, qint64 seconds) {
        writeSized(name, 3, 'x');
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(now.addSecs(-seconds), QFileDevice::FileModificationTime));
    };
    // An age of exactly the limit is kept and one second more is discarded. The marker stays
    // however old it is, or the log would switch itself off.
    age("diagnostics.log", DiagnosticLog::kMaximumAgeSeconds);
    age("diagnostics.log.1", DiagnosticLog::kMaximumAgeSeconds + 1);
    age("diagnostics.on", DiagnosticLog::kMaximumAgeSeconds * 10);
    DiagnosticLog::discardStale(now, folder);
    EXPECT_TRUE(QFileInfo::exists(path("diagnostics.log")));
    EXPECT_FALSE(QFileInfo::exists(path("diagnostics.log.1")));
    EXPECT_TRUE(QFileInfo::exists(path("diagnostics.on")));

    age("diagnostics.log", DiagnosticLog::kMaximumAgeSeconds + 1);
    DiagnosticLog::discardStale(now, folder);
    EXPECT_FALSE(QFileInfo::exists(path("diagnostics.log")));
    DiagnosticLog::discardStale(now, dir.filePath("missing"));  // nothing there: nothing happens
}

TEST_F(DiagnosticLogTest, TheFolderAndTheLogsAreTheOwnersAlone) {
    // An empty name means the folder itself. A failed stat gives 0, which matches none of the
    // modes expected below.
    const auto modeOf = [&](const QString& name) {
        struct stat info {};
        return ::stat(QFile::encodeName(name.isEmpty() ? folder : path(name)).constData(), &info) == 0
                   ? (info.st_mode & 07777)
                   : 0u;
    };
    // Under 022 a plain creation gives files 0644 and folders 0755, so 0600 and 0700 must come
    // from the log. The umask belongs to the process, so the destructor restores it even when an
    // ASSERT returns early.
    const struct UsualUmask {
        mode_t saved = ::umask(022);
        ~UsualUmask() { ::umask(saved); }
    } umask;
    environment.insert("QUENMAR_DIAGNOSTICS", "1");
    DiagnosticLog::record("first", {});
    EXPECT_EQ(modeOf({}), 0700u);
    EXPECT_EQ(modeOf("diagnostics.log"), 0600u);
    // The rotated log keeps its mode.
    writeSized("diagnostics.log", DiagnosticLog::kRotationBytes, 'a');
    DiagnosticLog::record("second", {});
    EXPECT_EQ(modeOf("diagnostics.log.1"), 0600u);
    EXPECT_EQ(modeOf("diagnostics.log"), 0600u);

    // Logs left open by an older version: narrowed at launch, and nothing widened. A folder found in place
    // is left as it is: it may not be one this program made.
    for (const auto& [name, mode] : {std::pair{QString(), 0755}, std::pair{QString("diagnostics.log"), 0644},
                                     std::pair{QString("diagnostics.log.1"), 0400}}) {
        ASSERT_EQ(::chmod(QFile::encodeName(name.isEmpty() ? folder : path(name)).constData(), mode), 0);
    }
    // Narrowing takes bits away instead of setting a fixed mode: 0644 becomes 0600, but 0400
    // stays, since 0600 would add a write bit.
    DiagnosticLog::discardStale(clock.currentDateTime(), folder);
    EXPECT_EQ(modeOf({}), 0755u);
    EXPECT_EQ(modeOf("diagnostics.log"), 0600u);
    EXPECT_EQ(modeOf("diagnostics.log.1"), 0400u);

    // Switching the log on makes the folder private too.
    const QString other = dir.filePath("other/Quenmar");
    ASSERT_TRUE(DiagnosticLog::setEnabled(true, other));
    struct stat info {};
    // modeOf looks only inside the fixture's folder, so this one needs its own stat.
    ASSERT_EQ(::stat(QFile::encodeName(other).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(DiagnosticLogTest, LinesFromManyThreadsNeverInterleaveAndKeepEachCallersOrder) {
    environment.insert("QUENMAR_DIAGNOSTICS", "1");
    constexpr int kThreads = 4;
    constexpr int kLines = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) DiagnosticLog::record("event", {{"thread", t}, {"seq", i}});
        });
    }
    for (auto& thread : threads) thread.join();

    const QStringList lines = QString::fromUtf8(read("diagnostics.log")).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kThreads * kLines);
    // Anchored at both ends, so two lines run together do not match. One digit is enough for
    // thread numbers 0 to 3.
    const QRegularExpression shape("^2024-03-05 07:08:09\\.123 event thread=(\\d) seq=(\\d+)$");
    // Holds the sequence number due next from each thread. Threads may alternate freely, but each
    // one's own lines must run 0, 1, 2 up to 49.
    int next[kThreads] = {};
    for (const QString& line : lines) {
        const auto match = shape.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const int t = match.captured(1).toInt();
        EXPECT_EQ(match.captured(2).toInt(), next[t]++);
    }
}
