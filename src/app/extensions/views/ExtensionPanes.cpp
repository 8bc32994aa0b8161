/*
 * Turns the supported extensions into a list of registrations, and derives from that list what the
 * rest of the application needs to know about them. Each registration carries a function that
 * builds its pane; `paneFactory` joins that function with the services to give something the page
 * can call with only a parent. `secretStoresOf` and `useRegistrations` walk the same list for the
 * secret stores, and for the glyphs, secret kinds and systems. An extension added to the list
 * therefore reaches all of these without further changes here.
 */
#include "app/extensions/views/ExtensionPanes.h"

#include "app/engine/ExtensionCommand.h"
#include "app/extensions/ElasticsearchFamily.h"
#include "app/extensions/InfluxFamily.h"
#include "app/extensions/KubernetesFamily.h"
#include "app/extensions/MssqlFamily.h"
#include "app/extensions/MysqlFamily.h"
#include "app/extensions/PostgresFamily.h"
#include "app/extensions/PrometheusFamily.h"
#include "app/extensions/RedisFamily.h"
#include "app/extensions/SplunkFamily.h"
#include "app/extensions/core/KeychainSplunkPasswordStore.h"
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

using ui::ExtensionGlyph::Drawing;

// Its address is stored as a registration's `makePane`, so its parameters must stay those that
// `paneFactory` passes. The help panel it returns is the pane's own controller, so that pointer is
// valid only as long as the pane lives.
template <class Family, class FormWidget, class Controller = ConnectionsPaneController<Family>>
ExtensionsPage::Pane connectionsPane(const ExtensionPaneServices& services, QWidget* parent) {
    ConnectionsPane* pane = ConnectionsPane::make<Family, FormWidget, Controller>(
        services.runs, services.clock, services.dialogs, parent);
    // `make` has already built the controller, which does not get the secret stores among its
    // constructor arguments, so they are handed over here.
    pane->controller().useSecretStores(services.secretStores);
    return ExtensionsPage::Pane{pane, &pane->helpPanel()};
}

// The values are given by position, with two left empty before the pane function. A family that
// needs more changes the returned entry, as Splunk does with its store.
template <class Family, class FormWidget, class Controller = ConnectionsPaneController<Family>>
ExtensionRegistration connectionFamily(Drawing glyph, QList<SecretKind> secretKinds) {
    ExtensionRegistration entry{Family::word(),
                                glyph,
                                std::move(secretKinds),
                                {},
                                {},
                                &connectionsPane<Family, FormWidget, Controller>};
    // Connection families count as systems by default; one that should not must clear this on the
    // returned entry.
    entry.isSystem = true;
    return entry;
}

ExtensionsPage::Pane prometheusPane(const ExtensionPaneServices& services, QWidget* parent) {
    const ExtensionsPage::Pane made =
        connectionsPane<PrometheusFamily, PrometheusConnectionForm, PrometheusConnectionsViewController>(
            services, parent);
    // Sound because `connectionsPane` puts a `ConnectionsPane` in `widget`; the page's type only
    // keeps the general widget.
    auto* pane = static_cast<ConnectionsPane*>(made.widget);
    // The metric index panel goes at the pane's foot and works on the connection the controller announces.
    if (services.preferences) {
        // Preferences are optional in the services but the panel takes them by reference, so
        // without them the pane simply has no foot. The panel is made without a parent and
        // `setFoot` gives it one.
        auto* index = new PrometheusIndexView({services.runs, services.engineSettings, services.embeddingKeys,
                                               *services.preferences, services.dialogs});
        pane->setFoot(index);
        // This cast relies on the controller type named in the `connectionsPane` call above; the
        // two must change together.
        static_cast<PrometheusConnectionsViewController&>(pane->controller())
            .setIndexConnectionHandler([index = QPointer(index)](const std::optional<QString>& name) {
                // The controller holds this handler but does not own the panel. The `QPointer`
                // turns null when the panel is deleted, and a later announcement then does
                // nothing.
                if (!index) return;
                index->setConnectionName(name);
                // Comes after the name is set, so that the panel judges its controls by the new
                // connection and not by the previous one.
                index->updateEnabled();
            });
    }
    // Like every pane, it scrolls with the page it is shown in, not in a box of its own.
    return made;
}

ExtensionsPage::Pane securityReviewPane(const ExtensionPaneServices& services, QWidget* parent) {
    auto* pane =
        new SecurityReviewPane({services.runs, services.clock, services.dialogs, services.openURL}, parent);
    // There is no help panel here, so whoever uses a `Pane` must allow for a null second member.
    return ExtensionsPage::Pane{pane, nullptr};
}

}  // namespace

// Prometheus, Splunk and Influx are built first as named entries because each is changed after
// `connectionFamily` returns; the others go straight into the list.
QList<ExtensionRegistration> extensionRegistrations() {
    ExtensionRegistration prometheus =
        connectionFamily<PrometheusFamily, PrometheusConnectionForm>(Drawing::flame, {{"prom", "token"}});
    // Replaces the general pane function that `connectionFamily` stored. Without this line the
    // pane would get the plain controller and no metric index panel.
    prometheus.makePane = &prometheusPane;
    ExtensionRegistration splunk =
        connectionFamily<SplunkFamily, SplunkConnectionForm, SplunkConnectionsViewController>(
            Drawing::logPage, {{"splunk", "token"}, {"splunksession", "saved sign-in", true}});
    splunk.storeName = SplunkPasswordStoring::storeName;
    // Only a way to make the store is kept, because no keychain is at hand here; `secretStoresOf`
    // calls it later with one and files the result under `storeName`.
    splunk.makeStore = [](platform::Keychain& keychain) {
        return std::make_shared<KeychainSplunkPasswordStore>(keychain);
    };
    ExtensionRegistration influx = connectionFamily<InfluxFamily, InfluxConnectionForm>(
        Drawing::timeSeries, {{"influx", "token or password"}});
    // Its reads are never shared and its changes not counted.
    influx.isSystem = false;
    return {
        connectionFamily<PostgresFamily, PostgresConnectionForm>(
            Drawing::elephant, {{"pg", "password"}, {"pgkey", "key passphrase"}}),
        connectionFamily<MysqlFamily, MysqlConnectionForm>(
            Drawing::dolphin, {{"mysql", "password"}, {"mysqlkey", "key passphrase"}}),
        connectionFamily<MssqlFamily, MssqlConnectionForm>(Drawing::table, {{"mssql", "password"}}),
        connectionFamily<RedisFamily, RedisConnectionForm>(Drawing::key, {{"redis", "password"}}),
        connectionFamily<ElasticsearchFamily, ElasticsearchConnectionForm>(Drawing::searchIndex,
                                                                           {{"es", "password or API key"}}),
        std::move(influx),
        connectionFamily<KubernetesFamily, KubernetesConnectionForm, KubernetesConnectionsViewController>(
            Drawing::helm, {{"k8s", "token"}}),
        std::move(splunk),
        std::move(prometheus),
        {SecurityReviewViewController::word(), Drawing::shield, {}, {}, {}, &securityReviewPane},
    };
}

ExtensionsPage::PaneFactory paneFactory(const ExtensionRegistration& entry, ExtensionPaneServices services) {
    // The pane function and the services are captured by value, so the factory does not depend on
    // the entry or the argument staying alive. It does not use them up either, so it can be called
    // again for another pane.
    return [make = entry.makePane, services = std::move(services)](QWidget* parent) {
        return make(services, parent);
    };
}

SecretStores secretStoresOf(const QList<ExtensionRegistration>& entries, platform::Keychain& keychain) {
    SecretStores stores;
    for (const ExtensionRegistration& entry : entries) {
        // Entries without a store function are skipped. Of the registrations above only Splunk
        // sets one, so that list gives a single store.
        if (entry.makeStore) stores.add(entry.storeName, entry.makeStore(keychain));
    }
    return stores;
}

// Glyphs and systems are keyed by the entry's word, so words must be unique: a repeated word would
// silently replace the earlier glyph. Secret kinds are appended instead, and one entry may add
// several or none: Postgres adds two, the security review adds none.
void useRegistrations(const QList<ExtensionRegistration>& entries) {
    QHash<QString, ui::ExtensionGlyph::Drawing> glyphs;
    QList<SecretKind> kinds;
    QSet<QString> systems;
    for (const ExtensionRegistration& entry : entries) {
        glyphs.insert(entry.word, entry.glyph);
        kinds << entry.secretKinds;
        if (entry.isSystem) systems.insert(entry.word);
    }
    // Handed over only after the loop, so each receiver gets a complete table in one call and not
    // a growing one.
    ui::ExtensionGlyph::useDrawings(std::move(glyphs));
    ConnectionSecretName::useKinds(std::move(kinds));
    ExtensionCommand::useSystems(std::move(systems));
}

}  // namespace quenmar
