// The background chores as the application runs them: the daily update check and its menu item, the
// download page, work notifications and their clicks, the command-line tool, and the installer offers.

#include "ShellTestSupport.h"
#include "app/shell/InstallerCleanup.h"
#include "app/ui/WorkNotifier.h"

#include <QDir>
#include <QMutex>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Answers every request with the current response and counts the requests.
class ManifestServer {
public:
    // Listening and answering both run on the thread that builds the server, so a request is
    // served while the test runs the event loop, as waitUntil and settle do.
    ManifestServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // A request may arrive in several pieces, so each connection gathers its bytes in
                // a buffer that its lambda keeps alive until the socket is destroyed.
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    // The blank line ends the headers; until it has arrived the request is neither
                    // counted nor answered.
                    if (!request->contains("\r\n\r\n")) return;
                    ++requests;
                    // The body is read at the moment of answering, so a serve() call also changes
                    // the answer to a request that is still arriving. QByteArray's size is in
                    // bytes, as Content-Length needs.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    // Qt sends what is still waiting to be written before it closes, so the answer
                    // is not cut short.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // With no port given the system picks a free one, so url() has a usable port only after
        // this call.
        server_.listen(QHostAddress::LocalHost);
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/latest.json").arg(server_.serverPort()));
    }
    // Both values go into the JSON unescaped: they must hold no quotes or backslashes.
    void serve(const QString& version, const QString& download) {
        body = R"({"version":")" + version.toUtf8() + R"(","download":")" + download.toUtf8() + R"("})";
    }

    QByteArray body;
    int requests = 0;

private:
    QTcpServer server_;
};

struct ChoresFixture : ShellFixture {
    ManifestServer server;
    // Time stands still unless a test moves it, so the daily limit can be tried to the second.
    QDateTime clock = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);

    // These hooks must be in place before launch(), since the launch itself can start a check. The
    // clock lambda holds this object's address, so the fixture must stay where it was built.
    ChoresFixture() {
        releaseManifestURL = server.url();
        siteCheckDelayMilliseconds = 0;
        now = [this] { return clock; };
        server.serve("9.0", "https://quenmar.app/get");
    }
    // Lets the check at hand finish (or not start).
    void settle() {
        // Twenty rounds with a 2 ms sleep each give at least 40 ms. It is meant for asserting that
        // nothing happened, where there is no condition to wait for.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }
};

// The limit is tried from both sides: 86399 seconds after the launch check a save sends nothing,
// at exactly 86400 it sends the second request.
TEST(BackgroundChoresTest, TheUpdateCheckRunsOnceADay) {
    ChoresFixture f;
    AppDelegate& delegate = f.launch();
    ASSERT_TRUE(waitUntil([&] { return f.status->updateVisible; }));
    EXPECT_EQ(f.status->updateTitle, "Update available: 9.0");
    EXPECT_EQ(f.server.requests, 1);

    delegate.applyConfiguration(delegate.configuration());
    f.clock = f.clock.addSecs(86399);
    delegate.applyConfiguration(delegate.configuration());
    f.settle();
    EXPECT_EQ(f.server.requests, 1);

    f.clock = f.clock.addSecs(1);
    f.server.serve("1.0", "https://quenmar.app/old");  // nothing newer: the item stays
    delegate.applyConfiguration(delegate.configuration());
    // The server counts a request before it writes the answer, so the count alone does not show
    // that the answer was handled; settle() gives it time to arrive.
    ASSERT_TRUE(waitUntil([&] { return f.server.requests == 2; }));
    f.settle();
    EXPECT_TRUE(f.status->updateVisible);
    // The older version's address must not replace the one already found, or the menu item would
    // lead to the wrong page.
    EXPECT_EQ(delegate.availableUpdate()->download, "https://quenmar.app/get");

    // The last check now lies seven days in the future, so the elapsed time is negative and must
    // not count as a day gone by.
    f.clock = f.clock.addSecs(-7 * 86400);  // a clock set back waits too
    delegate.applyConfiguration(delegate.configuration());
    f.settle();
    EXPECT_EQ(f.server.requests, 2);
}

// The check after launch waits a moment, so that the tray icon need not share the processor with it; a
// settings save meanwhile checks at once.
TEST(BackgroundChoresTest, TheCheckAfterLaunchWaits) {
    ChoresFixture f;
    // Ten minutes is far longer than the test runs, so the request counted below comes from the
    // save and not from the delayed check.
    f.siteCheckDelayMilliseconds = 600000;
    AppDelegate& delegate = f.launch();
    f.settle();
    EXPECT_EQ(f.server.requests, 0);
    delegate.applyConfiguration(delegate.configuration());
    ASSERT_TRUE(waitUntil([&] { return f.status->updateVisible; }));
    EXPECT_EQ(f.server.requests, 1);
}

TEST(BackgroundChoresTest, NothingIsSentWhileTheCheckIsOff) {
    ChoresFixture f;
    // Set before launch, because with a delay of zero the launch check would otherwise go out at
    // once.
    f.defaults.setValue("checksQuenmarSite", false);
    AppDelegate& delegate = f.launch();
    // Three days pass so that the daily limit cannot be what keeps the count at zero.
    f.clock = f.clock.addDays(3);
    delegate.applyConfiguration(delegate.configuration());
    f.settle();
    EXPECT_EQ(f.server.requests, 0);
    EXPECT_FALSE(f.status->updateVisible);
}

TEST(BackgroundChoresTest, OnlyASecureWebPageIsOpened) {
    ChoresFixture f;
    AppDelegate& delegate = f.launch();
    delegate.openDownloadPage();  // nothing found yet
    // Each address is paired with whether it may be opened. The last one has the right scheme but
    // no host, so testing the scheme alone would not be enough.
    const QList<std::pair<QString, bool>> cases{
        {"https://quenmar.app/get", true}, {"http://quenmar.app/get", false},
        {"file:///etc/passwd", false},     {"ftp://quenmar.app/get", false},
        {"javascript:alert(1)", false},    {"x-quenmar-handler://run", false},
        {"not an address", false},         {"https:no-host", false},
    };
    for (const auto& [download, opens] : cases) {
        // Without a new day for each case the daily limit would hold back the check and the wait
        // below would time out.
        f.clock = f.clock.addDays(1);
        const int before = f.server.requests;
        f.server.serve("9.0", download);
        delegate.applyConfiguration(delegate.configuration());
        // The first case's address is also the launch check's answer: wait for this check's own request too.
        const QString served = download;
        // A refused address is still recorded as the available update; the refusal comes later, in
        // openDownloadPage().
        ASSERT_TRUE(waitUntil([&] {
            return f.server.requests > before && delegate.availableUpdate() &&
                   delegate.availableUpdate()->download == served;
        })) << download.toStdString();
        // Emptied for each case, so the size below counts this case's opening alone.
        f.opened.clear();
        delegate.openDownloadPage();
        EXPECT_EQ(f.opened.size(), opens ? 1 : 0) << download.toStdString();
        if (opens) {
            EXPECT_EQ(f.opened.first(), QUrl(download));
        }
    }
}

TEST(BackgroundChoresTest, NotificationsAskPostAndBringTheirWindowForward) {
    ChoresFixture f;
    f.launch();
    const WorkPresence away{false, false, false, true};
    WorkNotifier::shared()->notify(WorkEvent::indexing("Docs", WorkEvent::Outcome::finished), away);
    QCoreApplication::processEvents();
    // The first notification leads to one permission request, and the test waits for the post
    // after granting it.
    ASSERT_EQ(f.notifications.authorizationRequestCount, 1);
    f.notifications.answerAuthorization(true);
    ASSERT_TRUE(waitUntil([&] { return !f.notifications.posted.isEmpty(); }));
    EXPECT_EQ(f.notifications.posted.first().body, "Docs: indexing finished");

    // A knowledge click opens the settings on the Extensions tab.
    f.notifications.click(f.notifications.posted.first().userInfo);
    ASSERT_TRUE(waitUntil([&] { return f.settings && f.settings->visible; }));
    EXPECT_EQ(f.settings->selected, SettingsTab::extensions);
    // Already on screen, it only comes forward: its tab stays, nothing is placed again.
    f.settings->clickTab(SettingsTab::general);
    // Earlier calls are dropped so that the list below shows what the second click did, with no
    // tab selection or placing among them.
    f.settings->calls.clear();
    f.notifications.click({{"target", QStringLiteral("knowledge")}});
    f.settle();
    EXPECT_EQ(f.settings->selected, SettingsTab::general);
    EXPECT_EQ(f.settings->calls, QStringList{"present"});

    // An answer's click brings the conversation's window forward.
    f.assist->startAskSession(false, false);
    ASSERT_EQ(f.assistWindows.size(), 1);
    // Hidden first, so that being visible again can be put down to the click.
    f.assistWindows.last()->orderOut();
    f.notifications.click({{"target", QStringLiteral("assist")}});
    ASSERT_TRUE(waitUntil([&] { return f.assistWindows.last()->visible; }));
}

// An installation is laid out in a temporary folder, with the application in prefix/bin and the
// tool of the same name in prefix/libexec/quenmar. The alert must report the link's place, and the
// link must lead to the tool.
TEST(BackgroundChoresTest, TheCommandLineToolAlert) {
    ShellFixture f;
    QTemporaryDir places;
    const QString program = places.filePath("prefix/bin/quenmar");
    QDir().mkpath(places.filePath("prefix/bin"));
    QDir().mkpath(places.filePath("prefix/libexec/quenmar"));
    QDir().mkpath(places.filePath("bin"));
    for (const QString& path : {program, places.filePath("prefix/libexec/quenmar/quenmar")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    f.environment.insert("PATH", places.filePath("bin"));
    // The services are changed by hand before the delegate takes them, which is why this test does
    // not use launch().
    AppDelegate::Services services = f.services();
    services.programPath = program;
    services.commandLineFolders = {places.filePath("bin")};
    f.delegate = std::make_unique<AppDelegate>(std::move(services));
    f.delegate->applicationDidFinishLaunching();

    // The answer is queued first because the alert is asked inside the menu action: its record is
    // checked straight after, with no event loop between.
    f.dialogs.answerNextAlert("OK");
    f.status->actions.installCommandLineTool();
    ASSERT_EQ(f.dialogs.asked.size(), 1);
    EXPECT_EQ(f.dialogs.asked[0].alert.title, "Command line tool installed");
    EXPECT_EQ(f.dialogs.asked[0].alert.text,
              "Installed at " + places.filePath("bin/quenmar") + ".\n\nRun `quenmar chat` in a terminal.");
    EXPECT_EQ(f.dialogs.asked[0].alert.style, ui::AlertStyle::warning);
    EXPECT_EQ(QFileInfo(places.filePath("bin/quenmar")).symLinkTarget(),
              places.filePath("prefix/libexec/quenmar/quenmar"));

    // The link made above now leads nowhere. The second attempt must notice the missing tool and
    // say so instead of reporting success again.
    QFile::remove(places.filePath("prefix/libexec/quenmar/quenmar"));
    f.dialogs.answerNextAlert("OK");
    f.status->actions.installCommandLineTool();
    EXPECT_EQ(f.dialogs.asked[1].alert.title, "Could not install the command line tool");
    EXPECT_EQ(f.dialogs.asked[1].alert.text, "This build of Quenmar does not contain the command line tool.");
}

TEST(BackgroundChoresTest, InstallerImagesAreLeftAloneOutsideAnApplicationsFolder) {
    ShellFixture f;
    int runs = 0;
    // Counts the calls in place of running a tool; both the launch and the quit below must leave
    // the count at zero.
    f.runInstallerTool = [&runs](const QString&, const QStringList&) {
        ++runs;
        return InstallerToolRun{0, QByteArray(), {}};
    };
    f.launch();
    f.delegate->applicationWillTerminate();
    EXPECT_EQ(runs, 0);
}

// --- Installer offers ----------------------------------------------------------------------------------

struct OfferFixture {
    FakePreferences defaults;
    FakeDialogs dialogs;
    QObject owner;
    QTemporaryDir downloads;
    // Ejects run on threads of their own, side by side.
    QMutex mutex;
    // Holds the program followed by its arguments for each run. The order of the detach entries
    // depends on which thread gets the lock first.
    QList<QStringList> toolRuns;
    QStringList trashed;
    // Worker threads read this and the two fields below, so a test sets them before it starts an
    // eject and changes them again after settle().
    int detachStatus = 0;
    QString detachError;
    std::optional<QString> trashFailure;
    // The same build is given as the running application and as what buildAt finds in an image, so
    // every mounted image counts as this build's installer.
    const InstallerImage::Build running{"com.quenmar.app", "1.4.0", "57", ""};

    // Makes an empty file, since an image that no longer exists is passed over when it is to be
    // moved to the Bin.
    QString imageFile(const QString& name) {
        const QString path = downloads.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    InstallerCleanup::Context context(const QList<InstallerImage>& mounted) {
        InstallerCleanup::Context c;
        c.owner = &owner;
        c.defaults = &defaults;
        c.dialogs = &dialogs;
        c.buildInfo = BuildInfo({{BuildInfo::identifierKey, running.identifier},
                                 {BuildInfo::versionKey, running.version},
                                 {BuildInfo::buildKey, running.number}});
        c.bundlePath = "/Applications/Quenmar.app";
        c.home = "/Users/ann";
        // Stands in for both hdiutil commands: a first argument of "detach" gets the chosen status
        // and error, anything else gets a property list of the mounted images. The list is
        // captured by value because the lambda may run after the caller's list is gone.
        c.runTool = [this, mounted](const QString& path, const QStringList& arguments) {
            const QMutexLocker locked(&mutex);
            toolRuns << (QStringList{path} + arguments);
            if (arguments.first() == "detach")
                return InstallerToolRun{detachStatus, QByteArray(), detachError};
            QByteArray images;
            for (const InstallerImage& image : mounted) {
                // The path is escaped because it becomes XML text, where a bare ampersand or angle
                // bracket would break the list.
                images += "<dict><key>image-path</key><string>" + image.imagePath.toHtmlEscaped().toUtf8() +
                          "</string><key>system-entities</key><array><dict><key>mount-point</key><string>" +
                          image.mountPoint.toUtf8() + "</string></dict></array></dict>";
            }
            return InstallerToolRun{
                0, "<plist><dict><key>images</key><array>" + images + "</array></dict></plist>", {}};
        };
        c.buildAt = [this](const QString&) { return std::optional(running); };
        // The path is recorded before the outcome is returned, so a failed move appears in trashed
        // too. An empty result means success.
        c.moveToTrash = [this](const QString& path) {
            const QMutexLocker locked(&mutex);
            trashed << path;
            return trashFailure;
        };
        return c;
    }
    // Background work and what it hands to the main thread, twice over (the offers start ejects).
    void settle() {
        // The first round finishes the image listing and asks the offers, whose answers start
        // ejects; the second waits for those ejects and shows what they report.
        for (int round = 0; round < 2; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        }
    }
};

TEST(InstallerCleanupTest, EachMountedImageOfThisBuildIsOfferedInTurn) {
    OfferFixture f;
    const InstallerImage first{f.imageFile("Quenmar-1.4.0.dmg"), "/Volumes/Quenmar"};
    const InstallerImage second{f.imageFile("Quenmar copy.dmg"), "/Volumes/Quenmar 1"};
    const InstallerImage third{f.imageFile("again.dmg"), "/Volumes/Quenmar 2"};
    // Answers are used in the order the offers are made: the first image is ejected and binned,
    // the second ejected, the third kept.
    f.dialogs.answerNextAlert("Eject and Move to Bin");
    f.dialogs.answerNextAlert("Eject");
    f.dialogs.answerNextAlert("Keep");
    InstallerCleanup::offerIfStillMounted(f.context({first, second, third}));
    EXPECT_TRUE(f.dialogs.asked.isEmpty());  // asked later, on the main thread
    f.settle();
    ASSERT_EQ(f.dialogs.asked.size(), 3);
    EXPECT_EQ(f.dialogs.asked[0].alert.title, "Eject the Quenmar installer?");
    EXPECT_EQ(f.dialogs.asked[0].alert.text, first.explanation());
    EXPECT_EQ(f.dialogs.asked[0].alert.buttonTitles(),
              QStringList({"Eject and Move to Bin", "Eject", "Keep"}));
    // One listing and two detaches: the kept image is never detached.
    ASSERT_EQ(f.toolRuns.size(), 3);
    EXPECT_EQ(f.toolRuns[0], QStringList({"/usr/bin/hdiutil", "info", "-plist"}));
    // Ejects run side by side, so their order is not fixed. The listing always comes first and
    // stays out of the sort.
    std::sort(f.toolRuns.begin() + 1, f.toolRuns.end());
    EXPECT_EQ(f.toolRuns.mid(1), QList<QStringList>({{"/usr/bin/hdiutil", "detach", "/Volumes/Quenmar"},
                                                     {"/usr/bin/hdiutil", "detach", "/Volumes/Quenmar 1"}}));
    EXPECT_EQ(f.trashed, QStringList{first.imagePath});
    EXPECT_EQ(InstallerCleanup::kept(f.defaults), QStringList{third.imagePath});

    // Kept images are not offered again.
    f.toolRuns.clear();
    f.dialogs.asked.clear();
    // A new context over the same preferences, where the kept path is stored, so the third image
    // is passed over although it is still mounted.
    InstallerCleanup::offerIfStillMounted(f.context({third}));
    f.settle();
    EXPECT_TRUE(f.dialogs.asked.isEmpty());
}

TEST(InstallerCleanupTest, FailuresAreShownAndTheKeptListHoldsTwenty) {
    OfferFixture f;
    const InstallerImage image{f.imageFile("Quenmar.dmg"), "/Volumes/Quenmar"};
    f.detachStatus = 1;
    f.detachError = "hdiutil: couldn't eject \"disk4\" - Resource busy";
    // Called directly, without an offer, so no images need to be listed. The last argument asks
    // for the image to be moved to the Bin after the eject.
    InstallerCleanup::eject(f.context({}), image, true);
    f.dialogs.answerNextAlert(0);
    f.settle();
    ASSERT_EQ(f.dialogs.asked.size(), 1);
    EXPECT_EQ(f.dialogs.asked[0].alert.title,
              "The installer could not be ejected (hdiutil: couldn't eject \"disk4\" - Resource busy). Eject "
              "it in Finder.");
    EXPECT_TRUE(f.dialogs.asked[0].alert.text.isEmpty());
    // A failed eject must stop there: the file of an image still mounted is not moved.
    EXPECT_TRUE(f.trashed.isEmpty());

    // With no error text the message falls back to naming the command that failed.
    f.detachError.clear();
    InstallerCleanup::eject(f.context({}), image, false);
    f.dialogs.answerNextAlert(0);
    f.settle();
    // Stops the test before the index below could run past the end of the list.
    ASSERT_GE(f.dialogs.asked.size(), 2);
    EXPECT_EQ(f.dialogs.asked[1].alert.title,
              "The installer could not be ejected (hdiutil detach failed). Eject it in Finder.");

    // Now the eject succeeds and the move fails, which needs a message of its own: the image is
    // already unmounted, and the file is named without its folder.
    f.detachStatus = 0;
    f.trashFailure = "Permission denied";
    InstallerCleanup::eject(f.context({}), image, true);
    f.dialogs.answerNextAlert(0);
    f.settle();
    ASSERT_GE(f.dialogs.asked.size(), 3);
    EXPECT_EQ(f.dialogs.asked[2].alert.title,
              "The installer was ejected, but Quenmar.dmg could not be moved to the Bin: Permission denied");
    // trashFailure is still set, so a move that was tried and reported would bring a fourth alert;
    // the count staying at three shows that a missing file is passed over.
    QFile::remove(image.imagePath);
    InstallerCleanup::eject(f.context({}), image, true);  // already gone: nothing to say
    f.settle();
    EXPECT_EQ(f.dialogs.asked.size(), 3);

    // Twenty-five paths go into a list of twenty, so the five oldest, 0 to 4, drop out: 5 comes
    // first and the newest, 24, last.
    for (int i = 0; i < 25; ++i) InstallerCleanup::keep(f.defaults, QString("/d/%1.dmg").arg(i));
    const QStringList kept = InstallerCleanup::kept(f.defaults);
    ASSERT_EQ(kept.size(), 20);
    EXPECT_EQ(kept.first(), "/d/5.dmg");
    EXPECT_EQ(kept.last(), "/d/24.dmg");
}

}  // namespace
}  // namespace quenmar::test
