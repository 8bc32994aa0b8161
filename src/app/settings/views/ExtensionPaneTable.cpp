#include "app/settings/views/ExtensionPaneTable.h"

#include "app/knowledge/views/KnowledgePane.h"

namespace quenmar {

void registerExtensionPanes(ExtensionsPage& page, const ExtensionPaneServices& services,
                            platform::Preferences& preferences) {
    const struct {
        const char* command;
        ExtensionsPage::PaneFactory (*factory)(ExtensionPaneServices);
    } table[] = {
        {"pg", &postgresPaneFactory},
        {"mysql", &mysqlPaneFactory},
        {"mssql", &mssqlPaneFactory},
        {"redis", &redisPaneFactory},
        {"es", &elasticsearchPaneFactory},
        {"influx", &influxPaneFactory},
        {"k8s", &kubernetesPaneFactory},
        {"splunk", &splunkPaneFactory},
        {"prom", &prometheusPaneFactory},  // with the metric index panel at its foot
        {"security", &securityReviewPaneFactory},
    };
    for (const auto& entry : table)
        page.setPaneFactory(QString::fromLatin1(entry.command), entry.factory(services));
    // The knowledge pane also keeps the document roots the user chose.
    page.setPaneFactory(QStringLiteral("knowledge"), knowledgePaneFactory(services, preferences));
}

}  // namespace quenmar
