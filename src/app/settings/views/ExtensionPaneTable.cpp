#include "app/settings/views/ExtensionPaneTable.h"

namespace quenmar {

void registerExtensionPanes(ExtensionsPage& page, const ExtensionPaneServices& services) {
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
        {"security", &securityReviewPaneFactory},
    };
    for (const auto& entry : table)
        page.setPaneFactory(QString::fromLatin1(entry.command), entry.factory(services));
}

}  // namespace quenmar
