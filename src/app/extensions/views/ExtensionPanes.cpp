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
#include "app/extensions/views/CappedScrollArea.h"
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

}  // namespace

ExtensionsPage::PaneFactory postgresPaneFactory(ExtensionPaneServices services) {
    return connectionsPaneFactory<PostgresFamily, PostgresConnectionForm>(std::move(services));
}

ExtensionsPage::PaneFactory mysqlPaneFactory(ExtensionPaneServices services) {
    return connectionsPaneFactory<MysqlFamily, MysqlConnectionForm>(std::move(services));
}

ExtensionsPage::PaneFactory mssqlPaneFactory(ExtensionPaneServices services) {
    return connectionsPaneFactory<MssqlFamily, MssqlConnectionForm>(std::move(services));
}

ExtensionsPage::PaneFactory redisPaneFactory(ExtensionPaneServices services) {
    return connectionsPaneFactory<RedisFamily, RedisConnectionForm>(std::move(services));
}

ExtensionsPage::PaneFactory elasticsearchPaneFactory(ExtensionPaneServices services) {
    return connectionsPaneFactory<ElasticsearchFamily, ElasticsearchConnectionForm>(std::move(services));
}

ExtensionsPage::PaneFactory influxPaneFactory(ExtensionPaneServices services) {
    return connectionsPaneFactory<InfluxFamily, InfluxConnectionForm>(std::move(services));
}

ExtensionsPage::PaneFactory kubernetesPaneFactory(ExtensionPaneServices services) {
    return connectionsPaneFactory<KubernetesFamily, KubernetesConnectionForm,
                                  KubernetesConnectionsViewController>(std::move(services));
}

ExtensionsPage::PaneFactory splunkPaneFactory(ExtensionPaneServices services) {
    return connectionsPaneFactory<SplunkFamily, SplunkConnectionForm, SplunkConnectionsViewController>(
        std::move(services));
}

ExtensionsPage::PaneFactory prometheusPaneFactory(ExtensionPaneServices services) {
    return [services = std::move(services)](QWidget* parent) {
        ConnectionsPane* pane = ConnectionsPane::make<PrometheusFamily, PrometheusConnectionForm,
                                                      PrometheusConnectionsViewController>(
            services.runs, services.clock, services.dialogs);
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
        auto* page = new CappedScrollArea(pane, &PrometheusFamily::pageHeightCap, parent);
        return ExtensionsPage::Pane{page, &pane->helpPanel()};
    };
}

ExtensionsPage::PaneFactory securityReviewPaneFactory(ExtensionPaneServices services) {
    return [services = std::move(services)](QWidget* parent) {
        auto* pane = new SecurityReviewPane(
            {services.runs, services.clock, services.dialogs, services.openURL}, parent);
        return ExtensionsPage::Pane{pane, nullptr};
    };
}

}  // namespace quenmar
