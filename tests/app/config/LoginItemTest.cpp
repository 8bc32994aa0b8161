// Launch at login: the manager's rules over a fake registration, and the autostart entry on disk.

#include "app/config/LoginItemManager.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "support/FakeLoginItemService.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

using platform::LoginItemStatus;

TEST(LoginItemManagerTest, SetEnabledFollowsTheStatus) {
    struct Case {
        bool enable;
        LoginItemStatus status;
        int registrations;
        int unregistrations;
    };
    const QList<Case> cases{
        {true, LoginItemStatus::notRegistered, 1, 0},  {true, LoginItemStatus::notFound, 1, 0},
        {true, LoginItemStatus::enabled, 0, 0},        {true, LoginItemStatus::requiresApproval, 0, 0},
        {false, LoginItemStatus::enabled, 0, 1},       {false, LoginItemStatus::requiresApproval, 0, 1},
        {false, LoginItemStatus::notRegistered, 0, 0}, {false, LoginItemStatus::notFound, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enable << " " << int(c.status));
        auto service = std::make_shared<FakeLoginItemService>();
        service->state = c.status;
        LoginItemManager manager(service, true);
        EXPECT_TRUE(manager.setEnabled(c.enable).has_value());
        EXPECT_EQ(service->registrations, c.registrations);
        EXPECT_EQ(service->unregistrations, c.unregistrations);
    }
}

TEST(LoginItemManagerTest, RefusalsAndFailures) {
    auto service = std::make_shared<FakeLoginItemService>();
    LoginItemManager copy(service, false);
    auto refused = copy.setEnabled(true);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              QString("Launch at login is available only from the installed Quenmar."));
    EXPECT_EQ(service->registrations, 0);
    EXPECT_TRUE(copy.setEnabled(false).has_value());  // disabling is always allowed

    LoginItemManager installed(service, true);
    service->failure = platform::LoginItemServiceError{"disk full"};
    auto failed = installed.setEnabled(true);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), LoginItemError::service({"disk full"}));
    EXPECT_EQ(failed.error().message(), QString("disk full"));
}

TEST(LoginItemManagerTest, PackagedMeansRunFromTheInstalledFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath("prefix/bin"));
    ASSERT_TRUE(QDir(root.path()).mkpath("build/bin"));
    const QString bin = root.path() + "/prefix/bin";
    EXPECT_TRUE(LoginItemManager::isPackagedApplication(bin + "/quenmar", bin));
    EXPECT_TRUE(LoginItemManager::isPackagedApplication(bin + "/quenmar", root.path() + "/prefix/./bin/"));
    EXPECT_FALSE(LoginItemManager::isPackagedApplication(root.path() + "/build/bin/quenmar", bin));
    EXPECT_FALSE(LoginItemManager::isPackagedApplication(bin + "/quenmar", ""));
    EXPECT_FALSE(LoginItemManager::isPackagedApplication("", bin));
}

TEST(XdgAutostartLoginItemTest, EntryRoundTrip) {
    QTemporaryDir home;
    QProcessEnvironment environment;
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    const QString program = home.path() + "/my apps/quenmar";
    platform::XdgAutostartLoginItem item(environment, "com.quenmar.app", program);
    EXPECT_EQ(item.entryPath(), home.path() + "/config/autostart/com.quenmar.app.desktop");
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_TRUE(item.unregisterItem().has_value());  // nothing there is no failure

    ASSERT_TRUE(item.registerItem().has_value());
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=\"" + program + "\"\n"));
    entry.close();

    ASSERT_TRUE(item.unregisterItem().has_value());
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(QFile::exists(item.entryPath()));
}

TEST(XdgAutostartLoginItemTest, ExecArgumentsAreQuoted) {
    const QList<std::pair<QString, QString>> cases{
        {"/usr/bin/quenmar", R"("/usr/bin/quenmar")"},
        {"/opt/a b/quenmar", R"("/opt/a b/quenmar")"},
        {"/opt/100%/q", R"("/opt/100%%/q")"},
        {"/opt/$HOME/\"x\"", R"("/opt/\\$HOME/\\"x\\"")"},
        {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
    };
    for (const auto& [argument, quoted] : cases) {
        EXPECT_EQ(platform::XdgAutostartLoginItem::execArgument(argument), quoted) << argument.toStdString();
    }
    QTemporaryDir home;
    QProcessEnvironment environment;
    environment.insert("XDG_CONFIG_HOME", home.path());
    platform::XdgAutostartLoginItem broken(environment, "com.quenmar.app", "/opt/q\nExec=evil");
    EXPECT_FALSE(broken.registerItem().has_value());
    EXPECT_EQ(broken.status(), LoginItemStatus::notRegistered);
}

}  // namespace
}  // namespace quenmar::test
