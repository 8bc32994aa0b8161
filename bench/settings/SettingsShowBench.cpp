// The cost of opening the settings window on the General tab, as the tray's "Settings…" does: the stored
// settings loaded into every control, the locks applied, the window fitted to its tab and placed on the
// pointer's screen. The window is built once, as at launch (its build time is printed too); each opening
// is timed from the call to the frame placed, with the window taken away again between openings.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
// Usage: settings_show_bench [openings]

#include "app/settings/SettingsWindowController.h"
#include "app/settings/views/SettingsWindow.h"
#include "platform/linux/FilePreferences.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quenmar;

namespace {

class NoLoginItem final : public platform::LoginItemService {
public:
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::notRegistered; }
    Result<void, platform::LoginItemServiceError> registerItem() override { return {}; }
    Result<void, platform::LoginItemServiceError> unregisterItem() override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int openings = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    QTemporaryDir home;
    platform::FilePreferences defaults(home.filePath("settings.json"), home.filePath("managed.json"));
    defaults.setValue(QStringLiteral("model"), QStringLiteral("llama3.1:8b"));
    defaults.setValue(QStringLiteral("tlsTrustedCA"), QStringLiteral("/etc/ssl/certs/corp-root.pem"));
    AppConfigurationStore store(defaults, QProcessEnvironment());

    QElapsedTimer built;
    built.start();
    SettingsWindowController::Setup setup;
    setup.configurationStore = &store;
    setup.loginItemManager = std::make_shared<LoginItemManager>(std::make_shared<NoLoginItem>(), true);
    setup.tabsDefaults = &defaults;
    setup.version = QStringLiteral("1.4.0 (build 57)");
    SettingsWindowController controller(std::move(setup),
                                        std::make_unique<SettingsWindow>(SettingsWindow::Parts{}));
    const double buildMs = double(built.nsecsElapsed()) / 1e6;

    std::vector<double> times;
    for (int i = 0; i < openings; ++i) {
        QElapsedTimer timer;
        timer.start();
        controller.show(SettingsTab::general);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        QApplication::processEvents();
        controller.view().orderOut();
        QApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "built in %.1f ms; show(general) over %d openings: median %.2f ms, fastest %.2f ms, slowest %.2f "
        "ms\n",
        buildMs, openings, times[times.size() / 2], times.front(), times.back());
    return 0;
}
