#pragma once

// The panes of the connection families and the security review, made from the application's services for
// the Extensions tab: each with the factory `ExtensionsPage::setPaneFactory` takes for its command word.
//
//   for (ExtensionPane& pane : extensionPanes(services)) page.setPaneFactory(pane.command, pane.factory);

#include "app/engine/ExtensionRuns.h"
#include "app/extensions/views/ExtensionsPage.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <memory>

namespace quenmar {

class EmbeddingKeyStoring;
class EngineSettings;
class SplunkPasswordStoring;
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
    // The Splunk page's login store (null: no login is kept).
    std::shared_ptr<SplunkPasswordStoring> splunkLogins = nullptr;
};

struct ExtensionPane {
    QString command;
    ExtensionsPage::PaneFactory factory;
};

// Every pane of the extensions under its command word, a connection family's being its description's
// word(): a ConnectionsPane with its member's form, whose controller is its help panel (Prometheus's in
// a page that scrolls on its own, with the metric index panel at its foot), and the security review,
// outside the help protocol (its panel is null).
QList<ExtensionPane> extensionPanes(const ExtensionPaneServices& services);

}  // namespace quenmar
