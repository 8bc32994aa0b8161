#pragma once

// The panes of the connection families and the security review, made from the application's services for
// the Extensions tab: each function gives the factory `ExtensionsPage::setPaneFactory` takes for its
// command word.
//
//   page.setPaneFactory(QStringLiteral("pg"), postgresPaneFactory(services));

#include "app/engine/ExtensionRuns.h"
#include "app/extensions/views/ExtensionsPage.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace quenmar {

class EmbeddingKeyStoring;
class EngineSettings;
namespace platform {
class Clock;
class Preferences;
}  // namespace platform
namespace ui {
class Dialogs;
}

// What the panes use; the clock and the dialogs outlive every pane made.
struct ExtensionPaneServices {
    std::shared_ptr<ExtensionRuns> runs;
    platform::Clock& clock;
    ui::Dialogs& dialogs;
    std::function<void(const QUrl&)> openURL;  // the written evidence report is opened with it
    // The Prometheus page's semantic index panel: the main runner's settings copy and metric-embedding key
    // store (either may be null) and the preferences it reads and writes (without them, no panel).
    std::shared_ptr<EngineSettings> engineSettings = nullptr;
    std::shared_ptr<EmbeddingKeyStoring> embeddingKeys = nullptr;
    platform::Preferences* preferences = nullptr;
};

// "pg", "mysql", "mssql": a ConnectionsPane with its member's form; the pane's controller is its help panel.
ExtensionsPage::PaneFactory postgresPaneFactory(ExtensionPaneServices services);
ExtensionsPage::PaneFactory mysqlPaneFactory(ExtensionPaneServices services);
ExtensionsPage::PaneFactory mssqlPaneFactory(ExtensionPaneServices services);
// "redis", "es", "influx": the same, with their members' forms.
ExtensionsPage::PaneFactory redisPaneFactory(ExtensionPaneServices services);
ExtensionsPage::PaneFactory elasticsearchPaneFactory(ExtensionPaneServices services);
ExtensionsPage::PaneFactory influxPaneFactory(ExtensionPaneServices services);
// "k8s": the Kubernetes pane, whose controller also reads a kubeconfig's contexts.
ExtensionsPage::PaneFactory kubernetesPaneFactory(ExtensionPaneServices services);
// "splunk": the Splunk pane, over the runs' Splunk login store.
ExtensionsPage::PaneFactory splunkPaneFactory(ExtensionPaneServices services);
// "prom": the Prometheus pane in a page that scrolls on its own, with the metric index panel at its foot.
ExtensionsPage::PaneFactory prometheusPaneFactory(ExtensionPaneServices services);
// "security": outside the help protocol, so its panel is null.
ExtensionsPage::PaneFactory securityReviewPaneFactory(ExtensionPaneServices services);

}  // namespace quenmar
