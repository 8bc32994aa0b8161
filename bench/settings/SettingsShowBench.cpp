// The cost of opening the settings window, as the tray's "Settings…" does: the stored settings loaded into
// every control, the locks applied, the window fitted to its tab and placed on the pointer's screen. The
// window is built once, as at launch (its build time is printed too). Printed:
// - the first opening on the Extensions tab: the catalogue read (answered at once by a stand-in engine) laid
//   out as tiles, the window fitted to them;
// - a pane's first opening: the PostgreSQL tile clicked, its pane made, embedded, read and fitted;
// - each later opening on the General tab, from the call to the frame placed, with the window taken away
//   again between openings (median of the given count).
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
// Usage: settings_show_bench [openings]

#include "app/extensions/views/ExtensionsPage.h"
#include "app/settings/SettingsWindowController.h"
#include "app/settings/views/SettingsWindow.h"
#include "app/ui/views/WidgetDialogs.h"
#include "platform/linux/FilePreferences.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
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

// An engine that answers every command at once: the catalogue, an empty list for anything else.
class InstantEngine final : public ExtensionRuns {
public:
    void runExtension(const QStringList& arguments, std::optional<QByteArray>, ConnectionSecrets, bool,
                      ExtensionCompletion completion) override {
        completion(arguments == QStringList{QStringLiteral("extensions")}
                       ? catalogue()
                       : QStringLiteral("{\"connections\":[]}"));
    }
    void runExtensionStreaming(const QStringList& arguments, std::optional<QByteArray> input,
                               ConnectionSecrets secrets, std::function<void(const QString&)>,
                               std::function<void(std::shared_ptr<RunningEngine>)>,
                               ExtensionCompletion completion) override {
        runExtension(arguments, std::move(input), std::move(secrets), false, std::move(completion));
    }
    ExtensionCompletion noteChange(const QStringList&, ExtensionCompletion completion) override {
        return completion;
    }
    QString readGeneration(const QStringList&) override { return QStringLiteral("0.0"); }
    void advanceReadEpoch() override {}
    const std::shared_ptr<ConnectionSecretStoring>& connectionSecrets() const override { return secrets_; }

private:
    static QString catalogue() {
        QString entries;
        for (const char* command : {"pg", "mysql", "mssql", "redis", "es", "influx", "k8s", "prom", "splunk",
                                    "knowledge", "security"}) {
            if (!entries.isEmpty()) entries += QLatin1Char(',');
            entries +=
                QStringLiteral(R"({"command":"%1","label":"%1","argument":"<c>","summary":"s","sources":[]})")
                    .arg(QLatin1String(command));
        }
        return QStringLiteral("{\"extensions\":[") + entries + QStringLiteral("]}");
    }
    std::shared_ptr<ConnectionSecretStoring> secrets_;
};

double since(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop until the condition holds (at most two seconds).
void settleUntil(const std::function<bool()>& condition) {
    QElapsedTimer limit;
    limit.start();
    while (!condition() && limit.elapsed() < 2000) QApplication::processEvents();
}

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
    ui::WidgetDialogs dialogs;

    QElapsedTimer built;
    built.start();
    SettingsWindowController::Setup setup;
    setup.configurationStore = &store;
    setup.loginItemManager = std::make_shared<LoginItemManager>(std::make_shared<NoLoginItem>(), true);
    setup.runner = std::make_shared<InstantEngine>();
    setup.tabsDefaults = &defaults;
    setup.version = QStringLiteral("1.4.0 (build 57)");
    setup.dialogs = &dialogs;
    SettingsViewContext context;
    SettingsWindowController controller(std::move(setup), SettingsWindow::make(context, defaults, dialogs));
    const double buildMs = since(built);
    auto& window = dynamic_cast<SettingsWindow&>(controller.view());
    ExtensionsPage* page = window.extensionsView();

    QElapsedTimer first;
    first.start();
    controller.show(SettingsTab::extensions);
    settleUntil([&] { return page->findChild<QWidget*>(QStringLiteral("tile-pg")) != nullptr; });
    QApplication::processEvents();
    const double firstShowMs = since(first);

    QWidget* tile = page->findChild<QWidget*>(QStringLiteral("tile-pg"));
    QElapsedTimer paneTimer;
    paneTimer.start();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), tile->mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &press);
    settleUntil([&] { return page->paneWidget(QStringLiteral("pg")) != nullptr; });
    QApplication::processEvents();
    const double paneMs = since(paneTimer);
    controller.view().orderOut();
    QApplication::processEvents();

    std::vector<double> times;
    for (int i = 0; i < openings; ++i) {
        QElapsedTimer timer;
        timer.start();
        controller.show(SettingsTab::general);
        times.push_back(since(timer));
        QApplication::processEvents();
        controller.view().orderOut();
        QApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "built in %.1f ms; first show(extensions) with its tiles %.2f ms; first PostgreSQL pane %.2f ms\n",
        buildMs, firstShowMs, paneMs);
    std::printf("show(general) over %d openings: median %.2f ms, fastest %.2f ms, slowest %.2f ms\n",
                openings, times[times.size() / 2], times.front(), times.back());
    return 0;
}
