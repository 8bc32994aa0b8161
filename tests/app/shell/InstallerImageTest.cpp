// Installer images: the disk-image tool's listing, which volumes hold this or another build, the relaunch
// watcher's arguments, and the watcher itself under /bin/sh with stand-in verify and open tools.

#include "app/shell/InstallerImage.h"
#include "app/shell/InstallerRelaunch.h"
#include "app/shell/PropertyList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <signal.h>

namespace quenmar {
namespace {

using Build = InstallerImage::Build;

// Wraps `body` in the XML header and plist element, so each test spells out just the value inside.
// `body` goes in as it stands: a test that wants & or < in a string writes the entity itself.
QByteArray plist(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// One entry of the listing's images array, with one system entity per mount point. `path` is not
// escaped here, which is why a caller passes "Two &amp; more.dmg" and expects "Two & more.dmg"
// back.
QByteArray image(const QByteArray& path, const QList<QByteArray>& mountPoints) {
    QByteArray entities;
    for (const QByteArray& mountPoint : mountPoints) {
        entities += "<dict><key>content-hint</key><string>Apple_HFS</string>";
        // An empty mount point leaves the key out altogether, as for a partition that is not
        // mounted.
        if (!mountPoint.isEmpty()) entities += "<key>mount-point</key><string>" + mountPoint + "</string>";
        entities += "</dict>";
    }
    return "<dict><key>image-path</key><string>" + path +
           "</string><key>image-encrypted</key><false/><key>writeable</key><false/>"
           "<key>system-entities</key><array>" +
           entities + "</array></dict>";
}

// The top-level dictionary of a listing. The keys before and after the images show that the reader
// picks its key out among others.
QByteArray info(const QByteArray& images) {
    return plist("<dict><key>framework</key><string>1.2</string><key>images</key><array>" + images +
                 "</array><key>revision</key><integer>10</integer></dict>");
}

TEST(InstallerImageTest, VolumesOfTheListing) {
    // Four cases in one listing: an entity without a mount point beside one that has it, a mount
    // point outside /Volumes, one image with two volumes, and an entry with neither image path nor
    // entities. Three volumes come out: Quenmar, A and B 1. The image with two volumes gives two
    // results with the same path.
    const QByteArray listing =
        info(image("/Users/ann/Downloads/Quenmar-1.4.0.dmg", {"", "/Volumes/Quenmar"}) +
             image("/Users/ann/Downloads/Other.dmg", {"/private/var/mnt"}) +
             image("/Users/ann/Two &amp; more.dmg", {"/Volumes/A", "/Volumes/B 1"}) +
             "<dict><key>system-entities</key><array/></dict>");
    EXPECT_EQ(InstallerImage::volumes(listing),
              QList<InstallerImage>({{"/Users/ann/Downloads/Quenmar-1.4.0.dmg", "/Volumes/Quenmar"},
                                     {"/Users/ann/Two & more.dmg", "/Volumes/A"},
                                     {"/Users/ann/Two & more.dmg", "/Volumes/B 1"}}));
    // A listing that is wrong anywhere yields no volumes at all, not the part that could be read.
    // The fifth holds a good image after a stray string, and the last a complete image whose
    // document lacks its closing tag; both still give an empty list.
    const QList<QByteArray> unreadable{
        "",
        "not a list",
        plist("<array/>"),
        plist("<dict><key>images</key><string>x</string></dict>"),
        plist("<dict><key>images</key><array><string>x</string>" + image("/a.dmg", {"/Volumes/A"}) +
              "</array></dict>"),
        info(image("/a.dmg", {"/Volumes/A"})).replace("</plist>", ""),
    };
    for (const QByteArray& data : unreadable)
        EXPECT_TRUE(InstallerImage::volumes(data).isEmpty()) << data.constData();
}

TEST(InstallerImageTest, PropertyListValues) {
    // One value of each kind the parser turns into a QVariant. The string carries entities, which
    // must come back as < and >, and the data is base64: aGk= is the two bytes "hi".
    const auto value = PropertyList::parse(
        plist("<dict><key>s</key><string>a "
              "&lt;b&gt;</string><key>i</key><integer>-7</integer><key>r</key><real>1.5</real>"
              "<key>t</key><true/><key>d</key><data>aGk=</data><key>a</key><array><integer>1</integer></"
              "array></dict>"));
    ASSERT_TRUE(value.has_value());
    const QVariantMap map = value->toMap();
    EXPECT_EQ(map.value("s"), QVariant(QStringLiteral("a <b>")));
    EXPECT_EQ(map.value("i"), QVariant(qint64(-7)));
    EXPECT_EQ(map.value("r"), QVariant(1.5));
    EXPECT_EQ(map.value("t"), QVariant(true));
    EXPECT_EQ(map.value("d"), QVariant(QByteArray("hi")));
    EXPECT_EQ(map.value("a"), QVariant(QVariantList{qint64(1)}));
    // A hundred nested arrays are well-formed XML, so the refusal can only come from a limit on
    // depth, which has to lie below 100.
    QByteArray deep;
    for (int i = 0; i < 100; ++i) deep += "<array>";
    for (int i = 0; i < 100; ++i) deep += "</array>";
    EXPECT_FALSE(PropertyList::parse(plist(deep)).has_value());
    // A value in a dictionary must follow its key; one without a key fails the whole parse.
    EXPECT_FALSE(PropertyList::parse(plist("<dict><string>no key</string></dict>")).has_value());
}

TEST(InstallerImageTest, BuildsFromTheirTables) {
    // The full table, from which the cases below each change one entry. All values are strings, as
    // the fields of Build are.
    const QVariantMap full{{"CFBundleIdentifier", "com.quenmar.app"},
                           {"CFBundleShortVersionString", "1.4.0"},
                           {"CFBundleVersion", "57"},
                           {"QuenmarBuildCommit", "1a2b3c4"}};
    EXPECT_EQ(Build::fromInfo(full), Build({"com.quenmar.app", "1.4.0", "57", "1a2b3c4"}));
    // The commit is optional: a number in its place reads as an empty commit and the rest of the
    // build still stands.
    QVariantMap noCommit = full;
    noCommit.insert("QuenmarBuildCommit", 5);
    EXPECT_EQ(Build::fromInfo(noCommit)->commit, QString());
    // The build number is required as a string. The integer 57 is not converted, and no build
    // comes back.
    QVariantMap numberBuild = full;
    numberBuild.insert("CFBundleVersion", 57);
    EXPECT_EQ(Build::fromInfo(numberBuild), std::nullopt);
    EXPECT_EQ(Build::fromInfo(std::nullopt), std::nullopt);
    // An identifier alone, without version and build number, makes no build either.
    EXPECT_EQ(Build::fromInfo(BuildInfo({{BuildInfo::identifierKey, QString("com.quenmar.app")}}).table()),
              std::nullopt);

    // The explanation names the image by its file name, without the folder it lies in.
    const InstallerImage leftOver{"/Users/ann/Downloads/Quenmar-1.4.0.dmg", "/Volumes/Quenmar"};
    EXPECT_EQ(
        leftOver.explanation(),
        "Quenmar is installed in Applications. The installer (Quenmar-1.4.0.dmg) is still open, and it is no "
        "longer needed. Eject it and move the file to the Bin, or only eject it.");
    // Both the system's Applications folder and the one in the given home count; a mounted volume
    // or a plain install prefix does not.
    EXPECT_TRUE(InstallerImage::isInApplicationsFolder("/Applications/Quenmar.app", "/Users/ann"));
    EXPECT_TRUE(InstallerImage::isInApplicationsFolder("/Users/ann/Applications/Quenmar.app", "/Users/ann"));
    EXPECT_FALSE(InstallerImage::isInApplicationsFolder("/usr/local", "/home/ann"));
    EXPECT_FALSE(InstallerImage::isInApplicationsFolder("/Volumes/Quenmar/Quenmar.app", "/Users/ann"));
}

TEST(InstallerImageTest, WhichVolumesHoldThisBuildAndWhichAnother) {
    const Build running{"com.quenmar.app", "1.4.0", "57", "abc"};
    // Keyed by the path the lookup is asked for: the volume with Quenmar.app under it. Rebuilt
    // differs from the running build in its commit alone, and Other carries a different
    // identifier.
    const QMap<QString, Build> builds{
        {"/Volumes/Same/Quenmar.app", running},
        {"/Volumes/Same 2/Quenmar.app", running},
        {"/Volumes/Newer/Quenmar.app", {"com.quenmar.app", "1.5.0", "60", "def"}},
        {"/Volumes/Rebuilt/Quenmar.app", {"com.quenmar.app", "1.4.0", "57", "fff"}},
        {"/Volumes/Other/Quenmar.app", {"com.example.other", "9.0", "1", ""}},
    };
    // Stands in for reading a bundle from disk. A path not in the map gives no build, which is how
    // /Volumes/Empty, mounted without an application, is played.
    auto buildAt = [&builds](const QString& path) -> std::optional<Build> {
        if (!builds.contains(path)) return std::nullopt;
        return builds.value(path);
    };
    const QByteArray listing =
        info(image("/d/same.dmg", {"/Volumes/Same"}) + image("/d/same2.dmg", {"/Volumes/Same 2"}) +
             image("/d/new.dmg", {"/Volumes/Newer"}) + image("/d/re.dmg", {"/Volumes/Rebuilt"}) +
             image("/d/other.dmg", {"/Volumes/Other"}) + image("/d/empty.dmg", {"/Volumes/Empty"}));
    // Equal in all four fields, commit included, so Rebuilt is left out. The results keep the
    // order of the listing.
    EXPECT_EQ(InstallerImage::find(listing, running, "/Applications/Quenmar.app", buildAt),
              QList<InstallerImage>({{"/d/same.dmg", "/Volumes/Same"}, {"/d/same2.dmg", "/Volumes/Same 2"}}));
    // Running from the image itself: that volume is not offered.
    EXPECT_EQ(InstallerImage::find(listing, running, "/Volumes/Same/Quenmar.app", buildAt),
              QList<InstallerImage>({{"/d/same2.dmg", "/Volumes/Same 2"}}));
    // The same identifier but any other difference makes an update: Newer by its version, Rebuilt
    // by its commit. Other is a different application and Empty holds none, so neither counts.
    EXPECT_EQ(InstallerRelaunch::updates(listing, running, buildAt),
              QList<InstallerImage>({{"/d/new.dmg", "/Volumes/Newer"}, {"/d/re.dmg", "/Volumes/Rebuilt"}}));
}

TEST(InstallerImageTest, RelaunchStartsTheWatcherOnlyForAnotherBuildInPlace) {
    const BuildInfo buildInfo({{BuildInfo::identifierKey, QString("com.quenmar.app")},
                               {BuildInfo::versionKey, QString("1.4.0")},
                               {BuildInfo::buildKey, QString("57")}});
    // The two lists record what the context's callbacks were asked to do, so no real tool or shell
    // runs. The lambdas hold them by reference; they must outlive the context's use.
    QList<QStringList> toolRuns;
    QList<QStringList> started;
    InstallerRelaunch::Context context;
    context.buildInfo = buildInfo;
    context.bundlePath = "/Applications/Quenmar.app";
    context.home = "/Users/ann";
    context.runTool = [&toolRuns](const QString& path, const QStringList& arguments) {
        toolRuns << (QStringList{path} + arguments);
        return InstallerToolRun{0, info(image("/d/new.dmg", {"/Volumes/Quenmar 1.5"})), {}};
    };
    // Every path asked for holds 1.5.0, so the one volume in the listing always counts as an
    // update over 1.4.0.
    context.buildAt = [](const QString&) { return Build{"com.quenmar.app", "1.5.0", "60", ""}; };
    context.startShell = [&started](const QStringList& arguments) { started << arguments; };

    InstallerRelaunch::startIfUpdating(context);
    EXPECT_EQ(toolRuns, QList<QStringList>({{"/usr/bin/hdiutil", "info", "-plist"}}));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0],
              InstallerRelaunch::arguments("/Applications/Quenmar.app", {"/Volumes/Quenmar 1.5"}));

    // The install prefix of this desktop is no Applications folder: nothing is asked or started.
    context.bundlePath = "/usr/local";
    InstallerRelaunch::startIfUpdating(context);
    // The path is put back first, so that the empty build information is the only reason left for
    // doing nothing.
    context.bundlePath = "/Applications/Quenmar.app";
    context.buildInfo = BuildInfo();
    InstallerRelaunch::startIfUpdating(context);
    // Still one each, from the first call: the two later calls ended before the disk-image tool
    // was asked.
    EXPECT_EQ(toolRuns.size(), 1);
    EXPECT_EQ(started.size(), 1);
}

TEST(InstallerImageTest, WatcherArguments) {
    const QString app = "/Applications/Q (1).app";
    const QStringList arguments = InstallerRelaunch::arguments(app, {"/Volumes/A", "/Volumes/B"});
    // Two for -c and the script, then seven fixed ones and the two volumes. After -c and its
    // script, sh takes the next argument as $0, so the watcher's name fills that place and the
    // application is $1.
    ASSERT_EQ(arguments.size(), 11);
    EXPECT_EQ(arguments[0], "-c");
    EXPECT_EQ(arguments[1], InstallerRelaunch::script());
    // In order: name, application, rounds, pause in seconds, the pattern for a running copy,
    // verify tool, open tool, volumes. The pattern is a regular expression, so the brackets and
    // the dot of "Q (1).app" are escaped, while the application's own argument stays plain.
    // startWatcher replaces entries by these positions.
    EXPECT_EQ(arguments.mid(2),
              QStringList({"quenmar-installer-watch", app, "600", "1",
                           "^/Applications/Q \\(1\\)\\.app/Contents/MacOS/", "/usr/bin/codesign",
                           "/usr/bin/open", "/Volumes/A", "/Volumes/B"}));
}

// The watcher under /bin/sh, in a temporary folder whose names hold spaces, quotes and a command
// substitution. The verify and open tools are small scripts that record how they were called.
class WatcherFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // Were the script to evaluate a path instead of quoting it, $(touch pwned) would leave a
        // file behind, which TearDown looks for.
        base = root.filePath("it's \"odd\" $(touch pwned) `x`");
        app = base + "/Applications/Quenmar.app";
        mount = base + "/Volumes/Quenmar $(touch pwned)";
        QDir().mkpath(app + "/Contents/MacOS");
        QDir().mkpath(mount + "/Quenmar.app/Contents");
        // The two Info.plist files differ at first, which is the state before the installer has
        // copied anything. A test makes them equal to play the finished copy.
        write(app + "/Contents/Info.plist", "old build\n");
        write(mount + "/Quenmar.app/Contents/Info.plist", "new build\n");
        verifyTool = tool("verify", "exit 0");
        opener = tool("open", "exit 0");
    }

    void TearDown() override {
        // Every watcher still running is ended.
        for (const qint64 pid : watchers()) ::kill(pid_t(pid), SIGKILL);
        // The current folder is checked because the shell inherits it from this process, so a bare
        // `touch pwned` would land there.
        EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("pwned")));
        EXPECT_FALSE(QFileInfo::exists(base + "/pwned"));
    }

    // Opening for writing empties the file first, so a second call replaces the content. The bytes
    // are flushed when `file` is destroyed on return, before a test goes on to wait for the
    // watcher.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A tool that appends its arguments, one per line, to <name>.log and then runs `body`.
    QString tool(const QString& name, const QByteArray& body) {
        const QString path = root.filePath(name);
        // $0 is the path the tool was run by, so each tool logs beside itself, under its own name.
        write(path,
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.log\"\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QStringList calls(const QString& tool) {
        QFile file(tool + ".log");
        // No log means the tool was never run, which reads as no calls. Arguments of all calls
        // come in one flat list: one verify call with four arguments gives four entries.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Runs the watcher as the application would, with a short pause and few rounds.
    void startWatcher(int rounds = 200) {
        // Built by the real function, then changed by position: 4 is the rounds, 5 the pause, 7
        // and 8 the tools. With 200 rounds of 0.02 s the pauses add up to about 4 s, well within
        // the 15 s that watcherEnds allows.
        QStringList arguments = InstallerRelaunch::arguments(app, {mount});
        arguments[4] = QString::number(rounds);
        arguments[5] = "0.02";
        arguments[7] = verifyTool;
        arguments[8] = opener;
        QProcess shell;
        shell.start("/bin/sh", arguments);
        ASSERT_TRUE(shell.waitForFinished(10000));  // the shell itself returns at once
        EXPECT_EQ(shell.exitCode(), 0);
    }

    // Processes whose command line names this test's application (the watcher's background shell).
    QList<qint64> watchers() const {
        QList<qint64> found;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool numeric = false;
            const qint64 pid = entry.toLongLong(&numeric);
            if (!numeric) continue;
            QFile cmdline("/proc/" + entry + "/cmdline");
            // A process may end between the folder's listing and this open; it is then skipped.
            if (!cmdline.open(QIODevice::ReadOnly)) continue;
            const QByteArray line = cmdline.readAll();
            // The arguments in cmdline are parted by zero bytes, so the application's path stands
            // in it whole. Requiring /bin/sh at the start keeps out a program run from the bundle
            // itself. A verify or open script called with that path matches too, as /bin/sh is its
            // interpreter, so watcherEnds also waits for it.
            if (line.startsWith("/bin/sh") && line.contains(app.toUtf8())) found << pid;
        }
        return found;
    }

    // Looks every 20 ms until no watcher is left, and gives up with false after 15 s.
    bool watcherEnds() const {
        QDeadlineTimer deadline(15000);
        while (!watchers().isEmpty()) {
            if (deadline.hasExpired()) return false;
            QThread::msleep(20);
        }
        return true;
    }

    // The temporary folder is removed with the fixture, after TearDown has killed the watchers
    // that read from it.
    QTemporaryDir root;
    QString base;
    QString app;
    QString mount;
    QString verifyTool;
    QString opener;
};

TEST_F(WatcherFixture, OpensTheCopyOnceItMatchesAndVerifies) {
    startWatcher();
    // Time for a few rounds at 0.02 s each, in which the differing Info.plist must keep the
    // watcher from opening anything.
    QThread::msleep(100);
    EXPECT_TRUE(calls(opener).isEmpty());                // the copy in place is still the old one
    write(app + "/Contents/Info.plist", "new build\n");  // the installer copied the new build
    ASSERT_TRUE(watcherEnds());
    // Exact lists, so each tool ran once: verified first, opened once, and no further round after
    // that.
    EXPECT_EQ(calls(verifyTool), QStringList({"--verify", "--deep", "--strict", app}));
    EXPECT_EQ(calls(opener), QStringList({app}));
}

TEST_F(WatcherFixture, AnUnverifiedCopyIsStillBeingWritten) {
    // Set before startWatcher, which copies the tool's path into the arguments. The new name also
    // gives this tool a log of its own.
    verifyTool = tool("verify-fails", "exit 1");
    // The copy matches from the start, so every round gets as far as the verify tool.
    write(app + "/Contents/Info.plist", "new build\n");
    startWatcher(10);
    ASSERT_TRUE(watcherEnds());               // after its rounds
    EXPECT_EQ(calls(verifyTool).size(), 40);  // four arguments in each of ten rounds
    EXPECT_TRUE(calls(opener).isEmpty());
}

TEST_F(WatcherFixture, EndsWhenTheApplicationRunsAgain) {
    // A link to sleep inside the bundle gives a process whose command line begins with the
    // application's Contents/MacOS/ path, which is what the watcher's pattern looks for.
    QFile::link("/bin/sleep", app + "/Contents/MacOS/quenmar");
    QProcess running;
    // 30 s is longer than the 15 s of watcherEnds, so the program is still running for as long as
    // the test waits.
    running.start(app + "/Contents/MacOS/quenmar", {"30"});
    ASSERT_TRUE(running.waitForStarted());
    startWatcher();
    ASSERT_TRUE(watcherEnds());
    running.kill();
    running.waitForFinished();
    EXPECT_TRUE(calls(opener).isEmpty());
}

TEST_F(WatcherFixture, EndsWhenNoInstallerIsMountedAnyMore) {
    startWatcher();
    QThread::msleep(60);
    // Taking the volume's Info.plist away plays the ejected image: there is nothing left to
    // compare the copy with. The old build is still in place, so neither tool may have been
    // called.
    QFile::remove(mount + "/Quenmar.app/Contents/Info.plist");
    ASSERT_TRUE(watcherEnds());
    EXPECT_TRUE(calls(verifyTool).isEmpty());
    EXPECT_TRUE(calls(opener).isEmpty());
}

}  // namespace
}  // namespace quenmar
