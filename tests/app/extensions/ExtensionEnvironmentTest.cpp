// What the extensions add to every engine's environment: the history days, the trusted certificate
// authority and the first Splunk source's stored sign-in.

#include "app/engine/EngineTestSupport.h"
#include "app/extensions/ExtensionEnvironment.h"
#include "app/extensions/SecretStoresTesting.h"

#include <gtest/gtest.h>

namespace quenmar::test::extension_environment_test {
namespace {

struct ExtensionEnvironmentTest : ::testing::Test {
    FakePreferences preferences;
    std::shared_ptr<FakeSplunkPasswordStore> logins = std::make_shared<FakeSplunkPasswordStore>();
    EngineEnvironmentContributions contributions = extensionEnvironment(preferences, withLogins(logins));
};

TEST_F(ExtensionEnvironmentTest, CapacityHistoryDaysAreKeptBetweenOneAndNinety) {
    const std::pair<std::optional<int>, QString> cases[] = {
        {std::nullopt, "14"}, {0, "14"},  {-3, "14"}, {1, "1"},
        {30, "30"},           {89, "89"}, {90, "90"}, {120, "90"}};
    for (const auto& [stored, sent] : cases) {
        if (stored) {
            preferences.setValue("capacityHistoryDays", *stored);
        } else {
            preferences.remove("capacityHistoryDays");
        }
        EXPECT_EQ(contributions.everyRun().value("QUENMAR_CAPACITY_HISTORY_DAYS"), sent)
            << stored.value_or(-1);
    }
}

TEST_F(ExtensionEnvironmentTest, TrustedCertificateAuthority) {
    EnvironmentVariables environment = contributions.everyRun();
    ASSERT_TRUE(environment.contains("QUENMAR_TLS_CA"));
    EXPECT_EQ(environment.value("QUENMAR_TLS_CA"), "");
    EXPECT_FALSE(environment.contains("NODE_EXTRA_CA_CERTS"));  // an inherited one stays

    preferences.setValue("tlsTrustedCA", " \t/etc/ssl/corp.pem\t ");
    environment = contributions.everyRun();
    EXPECT_EQ(environment.value("QUENMAR_TLS_CA"), "/etc/ssl/corp.pem");
    EXPECT_EQ(environment.value("NODE_EXTRA_CA_CERTS"), "/etc/ssl/corp.pem");
}

TEST_F(ExtensionEnvironmentTest, OnlyTheFirstSplunkSourceSignsIn) {
    logins->logins["prod"] = StoredSplunkLogin{SplunkLogin{"prod", "ana", "https://splunk:8089"}, "pw"};
    logins->logins["dev"] = StoredSplunkLogin{SplunkLogin{"dev", "bo", "https://dev:8089"}, "other"};
    const EnvironmentVariables environment = contributions.attachedSources(
        {AssistSource{"pg", "dev"}, AssistSource{"splunk", "prod"}, AssistSource{"splunk", "dev"}});
    EXPECT_EQ(environment.value("QUENMAR_SPLUNK_PASSWORD"), "pw");
    EXPECT_EQ(QJsonDocument::fromJson(environment.value("QUENMAR_SPLUNK_LOGIN").toUtf8()).object(),
              (QJsonObject{{"connection", "prod"}, {"username", "ana"}, {"url", "https://splunk:8089"}}));

    // The first Splunk source has no stored sign-in: none is sent, not even the next source's.
    EXPECT_TRUE(
        contributions.attachedSources({AssistSource{"splunk", "none"}, AssistSource{"splunk", "prod"}})
            .isEmpty());
    EXPECT_TRUE(contributions.attachedSources({AssistSource{"pg", "prod"}}).isEmpty());
    logins->failure = APIKeyStoreError::keychain(-25308);
    EXPECT_TRUE(contributions.attachedSources({AssistSource{"splunk", "prod"}}).isEmpty());
    EXPECT_TRUE(
        extensionEnvironment(preferences, {}).attachedSources({AssistSource{"splunk", "prod"}}).isEmpty());
}

TEST_F(ExtensionEnvironmentTest, NoSignInIsInherited) {
    ScopedVariable password("QUENMAR_SPLUNK_PASSWORD", "inherited");
    ScopedVariable login("QUENMAR_SPLUNK_LOGIN", "{}");
    FakeEngineRunner engine;
    engine.contribute(contributions);
    const auto environment = engine.runner->configuredEnvironment(false, {});
    ASSERT_TRUE(environment.has_value());
    EXPECT_FALSE(environment->contains("QUENMAR_SPLUNK_PASSWORD"));
    EXPECT_FALSE(environment->contains("QUENMAR_SPLUNK_LOGIN"));
}

}  // namespace
}  // namespace quenmar::test::extension_environment_test
