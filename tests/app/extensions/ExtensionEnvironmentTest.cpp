// What the extensions add to every engine's environment: the history days, the trusted certificate
// authority and what the secret stores add for the attached sources (the first Splunk source's stored
// sign-in).

#include "app/engine/EngineTestSupport.h"
#include "app/extensions/ExtensionEnvironment.h"
#include "app/extensions/SecretStoresTesting.h"

#include <gtest/gtest.h>

namespace quenmar::test::extension_environment_test {
namespace {

// Members are built in the order they stand, so `contributions` must come after the preferences
// and the logins it is made from. The tests change both afterwards and expect the next call to
// show it: the values are read at each call, not when the contributions are made.
struct ExtensionEnvironmentTest : ::testing::Test {
    FakePreferences preferences;
    std::shared_ptr<FakeSplunkPasswordStore> logins = std::make_shared<FakeSplunkPasswordStore>();
    EngineEnvironmentContributions contributions = extensionEnvironment(preferences, withLogins(logins));
};

TEST_F(ExtensionEnvironmentTest, CapacityHistoryDaysAreKeptBetweenOneAndNinety) {
    // Values below the range count as not set and give the default of 14, so 0 and -3 do not
    // become 1. Values above it are cut to the limit: 120 is sent as 90.
    const std::pair<std::optional<int>, QString> cases[] = {
        {std::nullopt, "14"}, {0, "14"},  {-3, "14"}, {1, "1"},
        {30, "30"},           {89, "89"}, {90, "90"}, {120, "90"}};
    for (const auto& [stored, sent] : cases) {
        if (stored) {
            preferences.setValue("capacityHistoryDays", *stored);
        } else {
            // Takes away what an earlier case stored, so the missing case holds wherever it stands
            // in the table.
            preferences.remove("capacityHistoryDays");
        }
        // A missing value is reported as -1, which no case stores.
        EXPECT_EQ(contributions.everyRun().value("QUENMAR_CAPACITY_HISTORY_DAYS"), sent)
            << stored.value_or(-1);
    }
}

TEST_F(ExtensionEnvironmentTest, TrustedCertificateAuthority) {
    EnvironmentVariables environment = contributions.everyRun();
    // Set but empty is not the same as absent, so presence is checked before the value.
    ASSERT_TRUE(environment.contains("QUENMAR_TLS_CA"));
    EXPECT_EQ(environment.value("QUENMAR_TLS_CA"), "");
    EXPECT_FALSE(environment.contains("NODE_EXTRA_CA_CERTS"));  // an inherited one stays

    // Spaces and tabs around the path are dropped, and both variables then carry the same path.
    preferences.setValue("tlsTrustedCA", " \t/etc/ssl/corp.pem\t ");
    environment = contributions.everyRun();
    EXPECT_EQ(environment.value("QUENMAR_TLS_CA"), "/etc/ssl/corp.pem");
    EXPECT_EQ(environment.value("NODE_EXTRA_CA_CERTS"), "/etc/ssl/corp.pem");
}

TEST_F(ExtensionEnvironmentTest, OnlyTheFirstSplunkSourceSignsIn) {
    // Both connections have a login, so choosing the wrong source would show as "other" and "bo"
    // instead of "pw" and "ana".
    logins->logins["prod"] = StoredSplunkLogin{SplunkLogin{"prod", "ana", "https://splunk:8089"}, "pw"};
    logins->logins["dev"] = StoredSplunkLogin{SplunkLogin{"dev", "bo", "https://dev:8089"}, "other"};
    // The command decides, not the position or the name: pg/dev is passed over although "dev" has
    // a login, and splunk/prod comes before splunk/dev.
    const EnvironmentVariables environment = contributions.attachedSources(
        {AssistSource{"pg", "dev"}, AssistSource{"splunk", "prod"}, AssistSource{"splunk", "dev"}});
    EXPECT_EQ(environment.value("QUENMAR_SPLUNK_PASSWORD"), "pw");
    // Compared as parsed objects, so the order of the keys in the text does not matter. The
    // password is not among them; it travels in its own variable.
    EXPECT_EQ(QJsonDocument::fromJson(environment.value("QUENMAR_SPLUNK_LOGIN").toUtf8()).object(),
              (QJsonObject{{"connection", "prod"}, {"username", "ana"}, {"url", "https://splunk:8089"}}));

    // The first Splunk source has no stored sign-in: none is sent, not even the next source's.
    EXPECT_TRUE(
        contributions.attachedSources({AssistSource{"splunk", "none"}, AssistSource{"splunk", "prod"}})
            .isEmpty());
    EXPECT_TRUE(contributions.attachedSources({AssistSource{"pg", "prod"}}).isEmpty());
    // A store that fails to answer counts as one without a login: nothing is added. The failure
    // stays set for the rest of the test.
    logins->failure = APIKeyStoreError::keychain(-25308);
    EXPECT_TRUE(contributions.attachedSources({AssistSource{"splunk", "prod"}}).isEmpty());
    // An empty bundle of stores is allowed and adds nothing for a Splunk source.
    EXPECT_TRUE(
        extensionEnvironment(preferences, {}).attachedSources({AssistSource{"splunk", "prod"}}).isEmpty());
}

TEST_F(ExtensionEnvironmentTest, NoSignInIsInherited) {
    // This test stores no login, so nothing could overwrite the two inherited values: they have to
    // be taken out of the engine's environment altogether.
    ScopedVariable password("QUENMAR_SPLUNK_PASSWORD", "inherited");
    ScopedVariable login("QUENMAR_SPLUNK_LOGIN", "{}");
    FakeEngineRunner engine;
    engine.contribute(contributions);
    const auto environment = engine.runner->configuredEnvironment(false, {});
    ASSERT_TRUE(environment.has_value());
    EXPECT_FALSE(environment->contains("QUENMAR_SPLUNK_PASSWORD"));
    EXPECT_FALSE(environment->contains("QUENMAR_SPLUNK_LOGIN"));
}

// Another member's store: it owns a variable and gives it for its own first source.
class OtherSignInStore final : public NamedSecretStore {
public:
    Result<void, APIKeyStoreError> keep(const QString&, const QString&, const QJsonObject&) override {
        return {};
    }
    Result<void, APIKeyStoreError> forget(const QString&) override { return {}; }
    // Names the variable whatever is attached, which lets an inherited value be removed even in a
    // run that has no source of this store.
    QStringList engineVariables() const override { return {"QUENMAR_OTHER_SIGN_IN"}; }
    // The first source with the command "other" wins and gives its own name as the value, so
    // other/wiki yields "wiki". Without such a source the map is empty and the variable is not set
    // at all.
    QMap<QString, QString> engineVariablesFor(const QList<AttachedConnection>& attached) override {
        for (const AttachedConnection& connection : attached) {
            if (connection.command == "other") return {{"QUENMAR_OTHER_SIGN_IN", connection.name}};
        }
        return {};
    }
};

TEST_F(ExtensionEnvironmentTest, EveryStoreOfTheBundleAddsItsOwnAndNoneIsInherited) {
    logins->logins["prod"] = StoredSplunkLogin{SplunkLogin{"prod", "ana", "https://splunk:8089"}, "pw"};
    SecretStores stores = withLogins(logins);
    stores.add("other sign-ins", std::make_shared<OtherSignInStore>());
    const EngineEnvironmentContributions both = extensionEnvironment(preferences, stores);

    const EnvironmentVariables environment =
        both.attachedSources({AssistSource{"other", "wiki"}, AssistSource{"splunk", "prod"}});
    // The exact list of keys also shows that what everyRun gives, such as the history days, stays
    // out of attachedSources.
    EXPECT_EQ(environment.keys(),
              (QStringList{"QUENMAR_OTHER_SIGN_IN", "QUENMAR_SPLUNK_LOGIN", "QUENMAR_SPLUNK_PASSWORD"}));
    EXPECT_EQ(environment.value("QUENMAR_OTHER_SIGN_IN"), "wiki");
    // Without an "other" source its variable is absent, not empty, and the Splunk sign-in is
    // unaffected.
    EXPECT_EQ(both.attachedSources({AssistSource{"splunk", "prod"}}).keys(),
              (QStringList{"QUENMAR_SPLUNK_LOGIN", "QUENMAR_SPLUNK_PASSWORD"}));

    // One inherited variable for each of the two stores, so the removal is shown to cover the
    // whole bundle and not just its first store.
    ScopedVariable inherited("QUENMAR_OTHER_SIGN_IN", "inherited");
    ScopedVariable password("QUENMAR_SPLUNK_PASSWORD", "inherited");
    FakeEngineRunner engine;
    engine.contribute(both);
    const auto configured = engine.runner->configuredEnvironment(false, {});
    ASSERT_TRUE(configured.has_value());
    EXPECT_FALSE(configured->contains("QUENMAR_OTHER_SIGN_IN"));
    EXPECT_FALSE(configured->contains("QUENMAR_SPLUNK_PASSWORD"));
}

}  // namespace
}  // namespace quenmar::test::extension_environment_test
