#include "app/extensions/views/ExtensionPanes.h"

#include "app/extensions/ElasticsearchFamily.h"
#include "app/extensions/InfluxFamily.h"
#include "app/extensions/KubernetesFamily.h"
#include "app/extensions/MssqlFamily.h"
#include "app/extensions/MysqlFamily.h"
#include "app/extensions/PostgresFamily.h"
#include "app/extensions/PrometheusFamily.h"
#include "app/extensions/RedisFamily.h"
#include "app/extensions/SplunkFamily.h"
#include "app/extensions/views/ConnectionsPane.h"
#include "app/extensions/views/ElasticsearchConnectionForm.h"
#include "app/extensions/views/InfluxConnectionForm.h"
#include "app/extensions/views/KubernetesConnectionForm.h"
#include "app/extensions/views/MssqlConnectionForm.h"
#include "app/extensions/views/MysqlConnectionForm.h"
#include "app/extensions/views/PostgresConnectionForm.h"
#include "app/extensions/views/PrometheusConnectionForm.h"
#include "app/extensions/views/PrometheusIndexView.h"
#include "app/extensions/views/RedisConnectionForm.h"
#include "app/extensions/views/SecurityReviewPane.h"
#include "app/extensions/views/SplunkConnectionForm.h"

#include <QPointer>

namespace quenmar {

namespace {

template <class Family, class FormWidget, class Controller = ConnectionsPaneController<Family>>
ExtensionsPage::PaneFactory connectionsPaneFactory(ExtensionPaneServices services) {
    return [services = std::move(services)](QWidget* parent) {
        ConnectionsPane* pane = ConnectionsPane::make<Family, FormWidget, Controller>(
            services.runs, services.clock, services.dialogs, parent);
        return ExtensionsPage::Pane{pane, &pane->helpPanel()};
    };
}

ExtensionsPage::PaneFactory prometheusPaneFactory(ExtensionPaneServices services) {
    return [services = std::move(services)](QWidget* parent) {
        ConnectionsPane* pane = ConnectionsPane::make<PrometheusFamily, PrometheusConnectionForm,
                                                      PrometheusConnectionsViewController>(
            services.runs, services.clock, services.dialogs, parent);
        // The metric index panel goes at the pane's foot and works on the connection the controller
        // announces.
        if (services.preferences) {
            auto* index =
                new PrometheusIndexView({services.runs, services.engineSettings, services.embeddingKeys,
                                         *services.preferences, services.dialogs});
            pane->setFoot(index);
            static_cast<PrometheusConnectionsViewController&>(pane->controller())
                .setIndexConnectionHandler([index = QPointer(index)](const std::optional<QString>& name) {
                    if (!index) return;
                    index->setConnectionName(name);
                    index->updateEnabled();
                });
        }
        // Like every pane, it scrolls with the page it is shown in, not in a box of its own.
        return ExtensionsPage::Pane{pane, &pane->helpPanel()};
    };
}

ExtensionsPage::PaneFactory splunkPaneFactory(ExtensionPaneServices services) {
    return [services = std::move(services)](QWidget* parent) {
        ConnectionsPane* pane =
            ConnectionsPane::make<SplunkFamily, SplunkConnectionForm, SplunkConnectionsViewController>(
                services.runs, services.clock, services.dialogs, parent, services.splunkLogins);
        return ExtensionsPage::Pane{pane, &pane->helpPanel()};
    };
}

ExtensionsPage::PaneFactory securityReviewPaneFactory(ExtensionPaneServices services) {
    return [services = std::move(services)](QWidget* parent) {
        auto* pane = new SecurityReviewPane(
            {services.runs, services.clock, services.dialogs, services.openURL}, parent);
        return ExtensionsPage::Pane{pane, nullptr};
    };
}

template <class Family, class FormWidget, class Controller = ConnectionsPaneController<Family>>
ExtensionPane connectionsPane(const ExtensionPaneServices& services) {
    return {Family::word(), connectionsPaneFactory<Family, FormWidget, Controller>(services)};
}

}  // namespace

QList<ExtensionPane> extensionPanes(const ExtensionPaneServices& services) {
    return {
        connectionsPane<PostgresFamily, PostgresConnectionForm>(services),
        connectionsPane<MysqlFamily, MysqlConnectionForm>(services),
        connectionsPane<MssqlFamily, MssqlConnectionForm>(services),
        connectionsPane<RedisFamily, RedisConnectionForm>(services),
        connectionsPane<ElasticsearchFamily, ElasticsearchConnectionForm>(services),
        connectionsPane<InfluxFamily, InfluxConnectionForm>(services),
        connectionsPane<KubernetesFamily, KubernetesConnectionForm, KubernetesConnectionsViewController>(
            services),
        {SplunkFamily::word(), splunkPaneFactory(services)},
        {PrometheusFamily::word(), prometheusPaneFactory(services)},
        {SecurityReviewViewController::word(), securityReviewPaneFactory(services)},
    };
}

}  // namespace quenmar
