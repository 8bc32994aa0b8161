#include "app/config/AppConfigurationStore.h"
#include "platform/XdgPaths.h"
#include "platform/linux/FilePreferences.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace quenmar;
using quenmar::platform::FilePreferences;

namespace {

class FilePreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString userFile() const { return dir.filePath("config/Quenmar/settings.json"); }
    QString managedFile() const { return dir.filePath("etc/managed.json"); }

    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

// The kind of thing at a path, links not followed.
mode_t kindAt(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// The permission bits of a path, links followed.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The usual umask for the length of a test, whatever the test runner's is.
class UsualUmask {
public:
    UsualUmask() : saved_(::umask(022)) {}
    ~UsualUmask() { ::umask(saved_); }

private:
    mode_t saved_;
};

// Makes a first settings object, sets a value and reloads the managed file on a thread of its own, as
// start-up and the managed-settings poll do; the problems it reports, or nothing when it was still waiting
// after a few seconds. A waiting reader is then let go by opening each pipe for writing.
std::optional<QStringList> startWithin(const QString& userFile, const QString& managedFile,
                                       const QStringList& pipes) {
    auto run = std::async(std::launch::async, [&] {
        FilePreferences prefs(userFile, managedFile);
        prefs.setValue("model", "m");
        prefs.flush();
        prefs.reloadManaged();
        return prefs.problems();
    });
    if (run.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return run.get();
    for (int i = 0; i < 200 && run.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready;
         ++i) {
        for (const QString& pipe : pipes) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    }
    return std::nullopt;
}

}  // namespace

TEST_F(FilePreferencesTest, StoreRoundTripsAConfigurationThroughTheFile) {
    AppConfiguration c;
    c.provider = AIProvider::openAI;
    c.ollamaURL = "http://localhost:8080/v1/responses";
    c.model = "local-model";
    c.temperature = 0.3;
    c.contextTokens = 4096;
    c.hotKey = HotKeyChoice::commandOptionR;
    c.cloudConsentProvider = AIProvider::openAI;
    c.cloudConsentEndpoint = c.ollamaURL;
    c.sendsSurroundingText = true;
    {
        FilePreferences prefs(userFile(), managedFile());
        AppConfigurationStore(prefs, QProcessEnvironment()).save(c);
    }
    const QJsonDocument onDisk = QJsonDocument::fromJson(read(userFile()));
    ASSERT_TRUE(onDisk.isObject());
    EXPECT_EQ(onDisk.object().value("model").toString(), "local-model");
    EXPECT_EQ(onDisk.object().value("contextTokens").toInteger(), 4096);

    FilePreferences reopened(userFile(), managedFile());
    EXPECT_EQ(AppConfigurationStore(reopened, QProcessEnvironment()).load(), c);
    EXPECT_TRUE(reopened.problems().isEmpty());
}

TEST_F(FilePreferencesTest, ForcedValuesWinAndAreLeftAloneByWrites) {
    write(userFile(), R"({"model": "mine", "timeoutMilliseconds": 9000})");
    write(managedFile(), R"({"model": "managed", "provider": "ollama"})");
    FilePreferences prefs(userFile(), managedFile());
    EXPECT_TRUE(prefs.objectIsForced("model"));
    EXPECT_FALSE(prefs.objectIsForced("timeoutMilliseconds"));
    EXPECT_EQ(prefs.stringValue("model"), QString("managed"));

    AppConfigurationStore store(prefs, QProcessEnvironment());
    AppConfiguration c = store.load();
    EXPECT_EQ(c.model, "managed");
    EXPECT_EQ(c.timeoutMilliseconds, 9000);
    EXPECT_EQ(store.managedSnapshot(),
              (QMap<QString, QString>{{"model", "managed"}, {"provider", "ollama"}}));

    c.model = "other";
    c.timeoutMilliseconds = 12000;
    store.save(c);
    prefs.flush();
    const QJsonObject user = QJsonDocument::fromJson(read(userFile())).object();
    EXPECT_EQ(user.value("model").toString(), "mine");  // the user's own value is kept under the forced one
    EXPECT_EQ(user.value("timeoutMilliseconds").toInteger(), 12000);
    EXPECT_EQ(read(managedFile()), R"({"model": "managed", "provider": "ollama"})");
}

TEST_F(FilePreferencesTest, ReloadingManagedValuesNotifiesOnlyOnChange) {
    write(managedFile(), R"({"extensionsEnabled": false})");
    FilePreferences prefs(userFile(), managedFile());
    int notifications = 0;
    QObject::connect(&prefs, &platform::Preferences::changed, [&] { ++notifications; });

    prefs.reloadManaged();
    EXPECT_EQ(notifications, 0);

    write(managedFile(), R"({"extensionsEnabled": true, "auditRequired": true})");
    prefs.reloadManaged();
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(prefs.boolValue("auditRequired"), true);

    // A half-written file does not drop what the administrator set.
    write(managedFile(), R"({"extensionsEnabled": tr)");
    prefs.reloadManaged();
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(prefs.objectIsForced("auditRequired"));
    EXPECT_EQ(prefs.problems().size(), 1);

    QFile::remove(managedFile());
    prefs.reloadManaged();
    EXPECT_EQ(notifications, 2);
    EXPECT_FALSE(prefs.objectIsForced("auditRequired"));
}

TEST_F(FilePreferencesTest, EveryWriteNotifiesAndTypedReadsTellAbsentFromWrongType) {
    FilePreferences prefs(userFile(), managedFile());
    int notifications = 0;
    QObject::connect(&prefs, &platform::Preferences::changed, [&] { ++notifications; });
    prefs.setValue("n", 1.5);
    prefs.setValue("flag", true);
    prefs.remove("missing");
    EXPECT_EQ(notifications, 3);

    EXPECT_TRUE(prefs.contains("n"));
    EXPECT_EQ(prefs.integerValue("n"), std::nullopt);
    EXPECT_EQ(prefs.numberValue("n"), 1.5);
    EXPECT_EQ(prefs.boolValue("n"), std::nullopt);
    EXPECT_EQ(prefs.integerValue("flag"), std::nullopt);
    EXPECT_FALSE(prefs.contains("missing"));

    prefs.setValue("n", QJsonValue());
    EXPECT_FALSE(prefs.contains("n"));
    prefs.flush();
    EXPECT_FALSE(QJsonDocument::fromJson(read(userFile())).object().contains("n"));
}

TEST_F(FilePreferencesTest, ACorruptUserFileIsKeptAsideNotOverwritten) {
    write(userFile(), "{\"model\": \"half");
    // As an older version left it: readable to everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(userFile()).constData(), 0644), 0);
    {
        FilePreferences prefs(userFile(), managedFile());
        EXPECT_FALSE(prefs.contains("model"));
        ASSERT_EQ(prefs.problems().size(), 1);
        EXPECT_TRUE(prefs.problems().front().contains("settings.json.corrupt"));
        EXPECT_EQ(read(userFile() + ".corrupt"), "{\"model\": \"half");
        // The copy holds what the settings held: its owner's alone.
        EXPECT_EQ(modeOf(userFile() + ".corrupt"), mode_t(0600));
        prefs.setValue("model", "fresh");
    }
    EXPECT_EQ(QJsonDocument::fromJson(read(userFile())).object().value("model").toString(), "fresh");

    // A second bad file does not replace the first copy.
    write(userFile(), "[1, 2]");
    FilePreferences again(userFile(), managedFile());
    EXPECT_EQ(read(userFile() + ".corrupt"), "{\"model\": \"half");
    EXPECT_EQ(read(userFile() + ".corrupt-2"), "[1, 2]");
}

TEST_F(FilePreferencesTest, WritesNeverWaitForTheDiskAndABurstIsWrittenOnce) {
    std::promise<void> unblock;
    const std::shared_future<void> diskFree = unblock.get_future().share();
    QMutex written;
    QList<QByteArray> writes;
    FilePreferences prefs(userFile(), managedFile(),
                          [&](const QString& path, const QByteArray& bytes, QString&) {
                              EXPECT_EQ(path, userFile());
                              diskFree.wait();
                              QMutexLocker lock(&written);
                              writes.append(bytes);
                              return true;
                          });

    // The disk is stuck: a whole save still returns at once, and reads see what it wrote.
    auto save = std::async(std::launch::async, [&prefs] {
        for (int i = 0; i <= 20; ++i) prefs.setValue("n", i);
        prefs.remove("gone");
    });
    const bool returned = save.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    unblock.set_value();
    ASSERT_TRUE(returned) << "a write waited for the disk";
    EXPECT_EQ(prefs.integerValue("n"), 20);

    prefs.flush();
    QMutexLocker lock(&written);
    ASSERT_FALSE(writes.isEmpty());
    EXPECT_LE(writes.size(), 2);  // the write under way, then everything that came meanwhile
    EXPECT_EQ(QJsonDocument::fromJson(writes.last()).object(), (QJsonObject{{"n", 20}}));
}

TEST_F(FilePreferencesTest, AFailedWriteIsReportedAndTheValueKept) {
    FilePreferences prefs(userFile(), managedFile(), [](const QString&, const QByteArray&, QString& error) {
        error = "No space left on device";
        return false;
    });
    prefs.setValue("model", "m");
    prefs.flush();
    EXPECT_EQ(prefs.problems(), QStringList{"The settings file " + userFile() +
                                            " could not be written (No space left on device)."});
    EXPECT_EQ(prefs.stringValue("model"), QString("m"));
}

// The program's notes live in a file of their own: a note never rewrites the settings, and a note that
// cannot be written is told as what it is, not as the settings file failing.
TEST_F(FilePreferencesTest, NotesGoToTheirOwnFileAndTheirFailureIsNotTheSettings) {
    const QString notes = QFileInfo(userFile()).path() + "/state.json";
    {
        FilePreferences prefs(userFile(), managedFile());
        prefs.setNote("told", "abc");
        prefs.flush();
        EXPECT_TRUE(prefs.problems().isEmpty()) << prefs.problems().join('\n').toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(userFile())) << "a note rewrote the settings";
    EXPECT_EQ(FilePreferences(userFile(), managedFile()).note("told"), QJsonValue("abc"));

    FilePreferences failing(userFile(), managedFile(),
                            [&](const QString& path, const QByteArray&, QString& error) {
                                error = "No space left on device";
                                return path != notes;
                            });
    failing.setNote("told", "def");
    failing.flush();
    ASSERT_EQ(failing.problems().size(), 1);
    const QString problem = failing.problems().first();
    EXPECT_TRUE(problem.contains(notes)) << problem.toStdString();
    EXPECT_FALSE(problem.contains("settings file")) << problem.toStdString();
    EXPECT_EQ(failing.note("told"), QJsonValue("def"));
}

TEST_F(FilePreferencesTest, TheLastChangeReachesTheFileWhenTheObjectGoes) {
    {
        FilePreferences prefs(userFile(), managedFile());
        for (int i = 0; i < 50; ++i) prefs.setValue(QStringLiteral("k%1").arg(i), i);
    }
    const QJsonObject onDisk = QJsonDocument::fromJson(read(userFile())).object();
    EXPECT_EQ(onDisk.size(), 50);
    EXPECT_EQ(onDisk.value("k49").toInteger(), 49);
}

TEST_F(FilePreferencesTest, ConcurrentReadersAndWritersSeeWholeValues) {
    FilePreferences prefs(userFile(), managedFile());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&prefs, t] {
            for (int i = 0; i < 20; ++i) {
                prefs.setValue(QStringLiteral("key%1").arg(t), i);
                const auto seen = prefs.integerValue(QStringLiteral("key%1").arg(t));
                EXPECT_EQ(seen, i);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    prefs.flush();
    const QJsonObject onDisk = QJsonDocument::fromJson(read(userFile())).object();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(onDisk.value(QStringLiteral("key%1").arg(t)).toInteger(), 19);
}

TEST_F(FilePreferencesTest, TheSettingsAreTheOwnersAlone) {
    const UsualUmask umask;
    // Written into folders made here: all of them private, as the XDG rules ask.
    const QString deep = dir.filePath("home/.config/Quenmar/settings.json");
    {
        FilePreferences prefs(deep, managedFile());
        prefs.setValue("model", "m");
    }
    EXPECT_EQ(modeOf(deep), 0600u);
    EXPECT_EQ(modeOf(dir.filePath("home/.config/Quenmar")), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("home/.config")), 0700u);
    EXPECT_EQ(modeOf(dir.filePath("home")), 0700u);

    // Reading changes nothing: a file open to others (an older version's, or the person's own choice) keeps
    // its mode until the program writes it, and is written its owner's alone. A folder found in place is
    // left as it is: nothing tells one made here from one made by someone else.
    write(userFile(), R"({"model": "old"})");
    ASSERT_EQ(::chmod(QFile::encodeName(userFile()).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("config/Quenmar")).constData(), 0755), 0);
    {
        FilePreferences prefs(userFile(), managedFile());
        EXPECT_EQ(prefs.stringValue("model"), QString("old"));
        prefs.flush();
        EXPECT_EQ(modeOf(userFile()), 0644u);
        EXPECT_EQ(modeOf(dir.filePath("config/Quenmar")), 0755u);
        prefs.setValue("model", "new");
    }
    EXPECT_EQ(modeOf(userFile()), 0600u);
    EXPECT_EQ(modeOf(dir.filePath("config/Quenmar")), 0755u);
    // Nor is a read-only file touched by reading it.
    ASSERT_EQ(::chmod(QFile::encodeName(userFile()).constData(), 0444), 0);
    FilePreferences readOnly(userFile(), managedFile());
    EXPECT_EQ(modeOf(userFile()), 0444u);
}

TEST(FilePreferencesPaths, UserFileFollowsTheConfigHome) {
    QProcessEnvironment environment;
    environment.insert("HOME", "/home/ann");
    EXPECT_EQ(FilePreferences::userFileFor(environment), "/home/ann/.config/Quenmar/settings.json");
    environment.insert("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(FilePreferences::userFileFor(environment), "/home/ann/.config/Quenmar/settings.json");
    environment.insert("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(FilePreferences::userFileFor(environment), "/cfg/Quenmar/settings.json");
    EXPECT_EQ(FilePreferences::systemManagedFile(), "/etc/xdg/Quenmar/managed.json");

    // The data home (log folder, policy state) follows the same rules.
    EXPECT_EQ(platform::xdgDataHome(environment), "/home/ann/.local/share");
    environment.insert("XDG_DATA_HOME", "/data/");
    EXPECT_EQ(platform::xdgDataHome(environment), "/data");
}

// A pipe in place of a settings file would block start-up (and the managed-settings poll) for ever.
TEST_F(FilePreferencesTest, APipeInPlaceOfASettingsFileIsReportedAtOnceAndLeftAsItIs) {
    QDir().mkpath(dir.filePath("config/Quenmar"));
    QDir().mkpath(dir.filePath("etc"));
    const QString linkedPipe = dir.filePath("elsewhere");
    ASSERT_EQ(::mkfifo(QFile::encodeName(linkedPipe).constData(), 0600), 0);
    struct Case {
        const char* name;
        bool user;  // else the managed file
        bool link;  // a link to a pipe, else the pipe itself
    };
    for (const Case c : {Case{"user pipe", true, false}, Case{"user link to a pipe", true, true},
                         Case{"managed pipe", false, false}}) {
        SCOPED_TRACE(c.name);
        const QString path = c.user ? userFile() : managedFile();
        QFile::remove(path);
        ASSERT_EQ(
            c.link ? ::symlink(QFile::encodeName(linkedPipe).constData(), QFile::encodeName(path).constData())
                   : ::mkfifo(QFile::encodeName(path).constData(), 0600),
            0);
        const auto problems = startWithin(userFile(), managedFile(), {path, linkedPipe});
        ASSERT_TRUE(problems) << "reading the settings waited for a pipe";
        ASSERT_FALSE(problems->isEmpty());
        EXPECT_TRUE(problems->front().contains(path + " could not be read (not a regular file)"))
            << problems->front().toStdString();
        EXPECT_EQ(kindAt(path), mode_t(c.link ? S_IFLNK : S_IFIFO));
        EXPECT_EQ(kindAt(linkedPipe), mode_t(S_IFIFO));
        EXPECT_FALSE(QFileInfo::exists(path + ".corrupt"));
        QFile::remove(path);
    }
}

// A link to a device could read without end; a directory cannot be read at all. Neither is replaced.
TEST_F(FilePreferencesTest, OnlyARegularFileIsReadAndNothingElseIsWrittenOver) {
    QDir().mkpath(dir.filePath("config/Quenmar"));
    for (const char* target : {"/dev/zero", "/dev/null", "directory"}) {
        SCOPED_TRACE(target);
        const bool directory = QLatin1String(target) == QLatin1String("directory");
        if (directory) {
            ASSERT_TRUE(QDir().mkpath(userFile()));
        } else {
            ASSERT_EQ(::symlink(target, QFile::encodeName(userFile()).constData()), 0);
        }
        const auto problems = startWithin(userFile(), managedFile(), {});
        ASSERT_TRUE(problems);
        EXPECT_EQ(*problems, QStringList{"The settings file " + userFile() +
                                         " could not be read (not a regular file); changes to settings will "
                                         "not be saved."});
        EXPECT_EQ(kindAt(userFile()), mode_t(directory ? S_IFDIR : S_IFLNK));
        if (directory) {
            QDir(userFile()).removeRecursively();
        } else {
            EXPECT_EQ(QFileInfo(userFile()).symLinkTarget(), QString::fromLatin1(target));
            QFile::remove(userFile());
        }
    }

    // A regular file far larger than any settings file is kept aside like a corrupt one, unread.
    write(userFile(), QByteArray(5 * 1024 * 1024, ' ') + "{}");
    const auto problems = startWithin(userFile(), managedFile(), {});
    ASSERT_TRUE(problems);
    ASSERT_EQ(problems->size(), 1);
    EXPECT_TRUE(problems->front().contains("(larger than 4 MiB); it was kept as"))
        << problems->front().toStdString();
    EXPECT_EQ(QFileInfo(userFile() + ".corrupt").size(), 5 * 1024 * 1024 + 2);
}

// A settings file reached through a link is the person's own arrangement: it is read and written through
// the link, but nothing a link points to is ever created, nor its mode narrowed.
TEST_F(FilePreferencesTest, LinksAreNeverFollowedIntoCreatingOrNarrowingAFile) {
    const UsualUmask umask;
    QDir().mkpath(dir.filePath("config/Quenmar"));
    const QString target = dir.filePath("dotfiles/settings.json");
    const QString missing = dir.filePath("dotfiles/missing.json");
    const auto linkTo = [](const QString& to, const QString& at) {
        QFile::remove(at);
        return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
    };

    // A link to a file: its target keeps its mode, at launch and when a change is written through it.
    write(target, R"({"model": "linked"})");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    ASSERT_TRUE(linkTo(target, userFile()));
    {
        FilePreferences prefs(userFile(), managedFile());
        EXPECT_EQ(prefs.stringValue("model"), "linked");
        EXPECT_EQ(modeOf(target), 0644u);
        prefs.setValue("model", "changed");
        prefs.flush();
        EXPECT_TRUE(prefs.problems().isEmpty()) << prefs.problems().join('\n').toStdString();
    }
    EXPECT_EQ(kindAt(userFile()), mode_t(S_IFLNK));
    EXPECT_EQ(QJsonDocument::fromJson(read(target)).object().value("model").toString(), "changed");
    EXPECT_EQ(modeOf(target), 0644u);

    // A link to nothing: told at once, and its target is never made.
    ASSERT_TRUE(linkTo(missing, userFile()));
    {
        FilePreferences prefs(userFile(), managedFile());
        ASSERT_TRUE(prefs.unreadableUserValues());
        EXPECT_TRUE(prefs.unreadableUserValues()->contains(missing))
            << prefs.unreadableUserValues()->toStdString();
        prefs.setValue("model", "m");
        prefs.flush();
    }
    EXPECT_EQ(kindAt(missing), mode_t(0));
    EXPECT_EQ(kindAt(userFile()), mode_t(S_IFLNK));

    // A link to nothing where a corrupt file would be kept: the copy goes to another name.
    QFile::remove(userFile());
    write(userFile(), "{broken");
    ASSERT_TRUE(linkTo(missing, userFile() + ".corrupt"));
    {
        FilePreferences prefs(userFile(), managedFile());
        prefs.setValue("model", "m");
        prefs.flush();
    }
    EXPECT_EQ(kindAt(missing), mode_t(0));
    EXPECT_EQ(kindAt(userFile() + ".corrupt"), mode_t(S_IFLNK));
    EXPECT_EQ(read(userFile() + ".corrupt-2"), "{broken");
}

// The notes file is the program's own, unlike the settings file: a link in its place is neither read nor
// written through. The link itself is replaced by a file of the owner's alone, and what it pointed to stays
// as it was, byte for byte (or missing).
TEST_F(FilePreferencesTest, ALinkInPlaceOfTheNotesIsReplacedNeverFollowed) {
    const UsualUmask umask;
    const QString folder = QFileInfo(userFile()).path();
    const QString notes = folder + "/state.json";
    const QString letter = dir.filePath("documents/letter.txt");
    const QString missing = dir.filePath("documents/missing.txt");
    struct Case {
        const char* name;
        QString target;
    };
    for (const Case& c :
         {Case{"a link to a person's text file", letter}, Case{"a link to the settings file", userFile()},
          Case{"a link to nothing", missing}}) {
        SCOPED_TRACE(c.name);
        write(letter, "Dear Ann,\nthe figures are attached.\n");
        ASSERT_EQ(::chmod(QFile::encodeName(letter).constData(), 0644), 0);
        write(userFile(), R"({"model": "mine"})");
        QFile::remove(notes);
        ASSERT_EQ(::symlink(QFile::encodeName(c.target).constData(), QFile::encodeName(notes).constData()),
                  0);
        const QByteArray before = read(c.target);
        const mode_t kindBefore = kindAt(c.target);
        const mode_t modeBefore = modeOf(c.target);
        {
            FilePreferences prefs(userFile(), managedFile());
            EXPECT_EQ(prefs.note("model"), std::nullopt) << "a note was read through the link";
            prefs.setNote("told", "abc");
            prefs.flush();
            EXPECT_TRUE(prefs.problems().isEmpty()) << prefs.problems().join('\n').toStdString();
            EXPECT_EQ(prefs.stringValue("model"), QString("mine"));
        }
        EXPECT_EQ(kindAt(c.target), kindBefore);
        EXPECT_EQ(read(c.target), before);
        EXPECT_EQ(modeOf(c.target), modeBefore);
        EXPECT_EQ(kindAt(notes), mode_t(S_IFREG));
        EXPECT_EQ(modeOf(notes), 0600u);
        EXPECT_EQ(FilePreferences(userFile(), managedFile()).note("told"), QJsonValue("abc"));
        // Nothing is left beside them from the replacing.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
                  QStringList({"settings.json", "state.json"}));
    }
}

// A file that keeps breaking does not leave a new copy at every start: one copy for each content, and a
// few at most; past them the file is left where it is and nothing is written over it.
TEST_F(FilePreferencesTest, CopiesOfACorruptFileAreFew) {
    const QString copies = dir.filePath("config/Quenmar");
    const auto kept = [&] {
        return QDir(copies)
            .entryList({"settings.json.corrupt*"}, QDir::Files | QDir::System, QDir::Name)
            .join(' ')
            .toStdString();
    };
    for (int start = 0; start < 5; ++start) {
        write(userFile(), "{broken");
        FilePreferences prefs(userFile(), managedFile());
        prefs.setValue("model", "m");
        prefs.flush();
    }
    EXPECT_EQ(kept(), "settings.json.corrupt");

    for (int start = 0; start < 6; ++start) {
        const QByteArray broken = "{broken " + QByteArray::number(start);
        write(userFile(), broken);
        FilePreferences prefs(userFile(), managedFile());
        prefs.setValue("model", "m");
        prefs.flush();
        if (start >= 2) {
            // Every copy is taken: the file stays as it is, unread and unwritten, and the person is told.
            EXPECT_EQ(read(userFile()), broken);
            ASSERT_TRUE(prefs.unreadableUserValues());
            EXPECT_TRUE(prefs.unreadableUserValues()->contains("not be saved"))
                << prefs.unreadableUserValues()->toStdString();
        }
    }
    EXPECT_EQ(kept(), "settings.json.corrupt settings.json.corrupt-2 settings.json.corrupt-3");
}
