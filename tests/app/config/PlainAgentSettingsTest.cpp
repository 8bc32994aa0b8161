#include "app/config/PlainAgentStreamSettings.h"
#include "app/config/PlainAgentWebSettings.h"
#include "support/FakePreferences.h"

#include <gtest/gtest.h>

using namespace quenmar;
using quenmar::test::FakePreferences;

namespace {

class PlainAgentWebSettingsTest : public ::testing::Test {
protected:
    PlainAgentWebSettingsTest() {
        QObject::connect(&PlainAgentWebSettings::center(), &PlainAgentWebSettings::changed, &receiver,
                         [this] { ++announcements; });
    }

    bool save(bool enabled, std::optional<bool> approval, const QString& url) {
        return PlainAgentWebSettings::save(enabled, approval, url, prefs, profileManaged);
    }

    FakePreferences prefs;
    QObject receiver;
    int announcements = 0;
};

}  // namespace

TEST_F(PlainAgentWebSettingsTest, UnsetAndMistypedValuesReadAsTheirDefaults) {
    EXPECT_TRUE(PlainAgentStreamSettings::isOn(prefs));
    EXPECT_FALSE(PlainAgentWebSettings::isEnabled(prefs));
    EXPECT_TRUE(PlainAgentWebSettings::isApprovalOn(prefs));

    prefs.setValue("plainAgentStream", "false");
    prefs.setValue("plainAgentWebEnabled", 1);
    EXPECT_TRUE(PlainAgentStreamSettings::isOn(prefs));
    EXPECT_FALSE(PlainAgentWebSettings::isEnabled(prefs));

    prefs.setValue("plainAgentStream", false);
    prefs.force("plainAgentWebEnabled", true);
    EXPECT_FALSE(PlainAgentStreamSettings::isOn(prefs));
    EXPECT_TRUE(PlainAgentWebSettings::isEnabled(prefs));
    EXPECT_EQ(PlainAgentWebSettings::urlHelp(),
              "Address of your self-hosted SearXNG search service. Leave blank for http://127.0.0.1:8888.");
}

TEST_F(PlainAgentWebSettingsTest, SavesTrimmedAddressAndSwitches) {
    EXPECT_TRUE(save(true, false, "  https://search.example.com/  \n"));
    EXPECT_EQ(prefs.stringValue("plainAgentWebURL"), QString("https://search.example.com/"));
    EXPECT_TRUE(PlainAgentWebSettings::isEnabled(prefs));
    EXPECT_FALSE(PlainAgentWebSettings::isApprovalOn(prefs));
    EXPECT_EQ(announcements, 1);

    // No approval value leaves the stored one alone; a blank address removes the stored one.
    EXPECT_TRUE(save(false, std::nullopt, "  "));
    EXPECT_FALSE(prefs.contains("plainAgentWebURL"));
    EXPECT_FALSE(PlainAgentWebSettings::isApprovalOn(prefs));
    EXPECT_EQ(announcements, 2);
}

TEST_F(PlainAgentWebSettingsTest, RejectedAddressWritesNothing) {
    ASSERT_TRUE(save(true, true, "http://search.local:8888"));
    const int changesBefore = prefs.changeCount();
    for (const char* bad : {"ftp://search.local", "http://", "search.local", "http://bad host/"}) {
        EXPECT_FALSE(save(false, false, bad)) << bad;
    }
    EXPECT_EQ(prefs.changeCount(), changesBefore);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(prefs.stringValue("plainAgentWebURL"), QString("http://search.local:8888"));
    EXPECT_TRUE(PlainAgentWebSettings::isEnabled(prefs));
    EXPECT_TRUE(save(false, false, "HTTPS://Search.Example"));
}

TEST_F(PlainAgentWebSettingsTest, ForcedKeysAreLeftAlone) {
    prefs.force("plainAgentWebEnabled", false);
    EXPECT_TRUE(save(true, false, "http://search.local"));
    EXPECT_EQ(prefs.userValue("plainAgentWebEnabled"), std::nullopt);
    EXPECT_EQ(prefs.stringValue("plainAgentWebURL"), QString("http://search.local"));
    EXPECT_FALSE(PlainAgentWebSettings::isApprovalOn(prefs));
    EXPECT_EQ(announcements, 1);

    // A forced address is neither checked nor written.
    prefs.force("plainAgentWebURL", "http://managed.search");
    EXPECT_TRUE(save(true, true, "ftp://ignored"));
    EXPECT_EQ(prefs.stringValue("plainAgentWebURL"), QString("http://managed.search"));
    EXPECT_EQ(prefs.userValue("plainAgentWebURL"), QJsonValue("http://search.local"));

    // The test the caller passes decides what counts as forced.
    const ManagedTest everything = [](const platform::Preferences&, const QString&) { return true; };
    const int changesBefore = prefs.changeCount();
    EXPECT_TRUE(PlainAgentWebSettings::save(false, false, "ftp://x", prefs, everything));
    EXPECT_EQ(prefs.changeCount(), changesBefore);
}
