#include "app/config/UrlUserInfo.h"

#include <gtest/gtest.h>

using namespace quenmar;

TEST(UrlUserInfo, FindsAUserOrPasswordWhereverAReaderWouldTakeOne) {
    const struct {
        const char* text;
        bool carries;
    } cases[] = {
        {"https://admin:S3cretPw@host:9200/", true},
        {"https://admin@host", true},
        {"https://:pw@host", true},
        {"https://@host", true},
        {"  http://u:p@10.0.0.5:8086\n", true},
        // Lenient readers take these as user information too.
        {"https:admin:pw@host", true},
        {"https:///admin:pw@host", true},
        {"admin:pw@host:9200", true},
        {"user@host/path", true},
        // Only the authority counts: an "@" after it belongs to the path, the query or the fragment.
        {"https://host:9200/", false},
        {"https://host/users/@me", false},
        {"https://host?to=a@b", false},
        {"https://host#a@b", false},
        {"https://host\\@evil", false},
        {"https://user%40example.com.host/", false},
        {"http://[::1]:11434/api/chat", false},
        {"host:9200", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(urlCarriesUserInfo(QString::fromUtf8(c.text)), c.carries) << c.text;
}

TEST(UrlUserInfo, RefusalNamesTheFieldAndWhereThePasswordGoes) {
    EXPECT_EQ(
        urlUserInfoRefusal("Server URL"),
        "Server URL must not contain a user name or password: use the user and password fields instead.");
    EXPECT_EQ(urlUserInfoRefusal("Endpoint", "an API key"),
              "Endpoint must not contain a user name or password: use an API key instead.");
}
