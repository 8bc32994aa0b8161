// Linking the command-line tool, in temporary folders standing in for /usr/local/bin and the home folder.

#include "app/shell/CommandLineInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

namespace quenmar {
namespace {

using Installer = CommandLineInstaller;

struct Places {
    QTemporaryDir root;
    QString home = root.filePath("home");
    QString system = root.filePath("usr-local-bin");  // not under the home folder, never created
    QString local = home + "/.local/bin";
    QString tool = root.filePath("prefix/libexec/quenmar/quenmar");
    QString program = root.filePath("prefix/bin/quenmar");

    Places() {
        QDir().mkpath(home);
        QDir().mkpath(QFileInfo(tool).path());
        QDir().mkpath(QFileInfo(program).path());
        touch(tool);
        touch(program);
    }
    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Result<Installer::Installation, Installer::InstallError> install(const std::optional<QString>& path) {
        return Installer::install(tool, home, path, {system, local}, program);
    }
};

QString linkTarget(const QString& path) {
    return QFileInfo(path).symLinkTarget();
}

TEST(CommandLineInstallerTest, WhereTheLinkGoes) {
    struct Case {
        const char* name;
        std::function<void(Places&)> arrange;
        std::function<std::optional<QString>(Places&)> path;
        // The link made, or the error's message; both built from the places.
        std::function<QString(Places&)> expected;
        bool advice = false;
    };
    const QList<Case> cases{
        {"the system folder first, on the PATH with a trailing slash",
         [](Places& p) { QDir().mkpath(p.system); },
         [](Places& p) { return QString("/bin:" + p.system + "/"); },
         [](Places& p) { return p.system + "/quenmar"; }},
        {"the system folder missing: the home folder's, created", [](Places&) {},
         [](Places&) { return std::nullopt; }, [](Places& p) { return p.local + "/quenmar"; }, true},
        {"a foreign link stops the install, the second folder untried",
         [](Places& p) {
             QDir().mkpath(p.system);
             QFile::link("/opt/other/bin/tool", p.system + "/quenmar");
         },
         [](Places&) { return std::nullopt; },
         [](Places& p) { return p.system + "/quenmar already exists and is not a Quenmar link."; }},
        {"a dangling link of ours is replaced",
         [](Places& p) {
             QDir().mkpath(p.system);
             QFile::link("/gone/libexec/quenmar/quenmar", p.system + "/quenmar");
         },
         [](Places& p) { return std::optional<QString>(p.system); },
         [](Places& p) { return p.system + "/quenmar"; }},
        {"a file in the home folder's bin is named",
         [](Places& p) {
             QDir().mkpath(p.local);
             Places::touch(p.local + "/quenmar");
         },
         [](Places&) { return std::nullopt; },
         [](Places& p) { return p.local + "/quenmar already exists and is not a Quenmar link."; }},
        {"the running program itself is passed over",
         [](Places& p) {
             QDir().mkpath(p.system);
             Places::touch(p.system + "/quenmar");
             p.program = p.system + "/quenmar";
         },
         [](Places&) { return std::nullopt; }, [](Places& p) { return p.local + "/quenmar"; }, true},
        {"a tilde on the PATH is not the home folder", [](Places&) {},
         [](Places&) { return std::optional<QString>("~/.local/bin:/usr/bin"); },
         [](Places& p) { return p.local + "/quenmar"; }, true},
    };
    for (const Case& c : cases) {
        Places places;
        c.arrange(places);
        const auto result = places.install(c.path(places));
        const QString expected = c.expected(places);
        if (expected.endsWith("link.")) {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error().kind(), Installer::InstallError::Case::failed) << c.name;
            EXPECT_EQ(result.error().message(), expected) << c.name;
            EXPECT_FALSE(QFileInfo::exists(places.local + "/quenmar") && expected.startsWith(places.system))
                << c.name;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << c.name << ": " << result.error().message().toStdString();
        EXPECT_EQ(result->destination, expected) << c.name;
        EXPECT_EQ(result->pathAdviceNeeded, c.advice) << c.name;
        EXPECT_EQ(linkTarget(expected), places.tool) << c.name;
    }
}

TEST(CommandLineInstallerTest, UnwritableFoldersArePassedOver) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    {
        // The system folder present but not writable: the home folder's is used.
        Places places;
        QDir().mkpath(places.system);
        QFile::setPermissions(places.system, QFile::ReadOwner | QFile::ExeOwner);
        const auto result = places.install(places.local);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->destination, places.local + "/quenmar");
        EXPECT_FALSE(result->pathAdviceNeeded);
        QFile::setPermissions(places.system, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    {
        // Neither usable: both folders named, in order.
        Places places;
        QFile::setPermissions(places.home, QFile::ReadOwner | QFile::ExeOwner);
        const auto result = places.install(std::nullopt);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(),
                  "Could not write to any of: " + places.system + ", " + places.local + ".");
        QFile::setPermissions(places.home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST(CommandLineInstallerTest, AMissingToolTouchesNothing) {
    Places places;
    QFile::remove(places.tool);
    const auto result = places.install(std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "This build of Quenmar does not contain the command line tool.");
    EXPECT_FALSE(QFileInfo::exists(places.local));
    EXPECT_EQ(Installer::install(std::nullopt, places.home, {}, {places.local}, places.program).error(),
              Installer::InstallError::toolMissing());
}

TEST(CommandLineInstallerTest, MessagesAndPlaces) {
    EXPECT_EQ(Installer::successMessage({"/home/ann/.local/bin/quenmar", true}),
              "Installed at /home/ann/.local/bin/quenmar.\n"
              "\n"
              "Run `quenmar chat` in a terminal.\n"
              "\n"
              "That folder is not on your PATH yet. Add this to your shell profile:\n"
              "\n"
              "    export PATH=\"/home/ann/.local/bin:$PATH\"");
    EXPECT_EQ(Installer::successMessage({"/usr/local/bin/quenmar", false}),
              "Installed at /usr/local/bin/quenmar.\n\nRun `quenmar chat` in a terminal.");
    EXPECT_EQ(Installer::candidateFolders("/home/ann"),
              QStringList({"/usr/local/bin", "/home/ann/.local/bin"}));
    EXPECT_EQ(Installer::toolBeside("/opt/q/bin/quenmar"), "/opt/q/libexec/quenmar/quenmar");
    EXPECT_TRUE(Installer::isOnPath("/usr/local/bin", "/usr/bin:/usr/local/bin/./"));
    EXPECT_FALSE(Installer::isOnPath("/usr/local/bin", std::nullopt));
    EXPECT_FALSE(Installer::isOnPath("/usr/local/bin", ""));
}

}  // namespace
}  // namespace quenmar
