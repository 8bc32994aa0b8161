#include "common/UrlOrigin.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace UrlOriginTest {

TEST(UrlOrigin, SchemeHostAndPortDecide) {
    struct Case {
        const char* from;
        const char* to;
        bool same;
    };
    const Case cases[] = {
        {"http://h.example/v1/models", "http://h.example/v2/other?q=1#f", true},
        {"http://h.example/", "http://h.example:80/", true},
        {"https://h.example/", "https://h.example:443/", true},
        {"http://H.Example:8080/", "http://h.example:8080/", true},
        {"HTTP://h.example/", "http://h.example/", true},
        {"http://h.example/", "http://user:pass@h.example/", true},
        {"http://bücher.example/", "http://xn--bcher-kva.example/", true},
        {"http://[::1]:8080/", "http://[0:0::1]:8080/", true},
        {"http://h.example/", "https://h.example/", false},
        {"http://h.example/", "http://h.example:8080/", false},
        {"https://h.example/", "https://h.example:80/", false},
        {"http://h.example/", "http://h.example.evil/", false},
        {"http://127.0.0.1/", "http://localhost/", false},
        {"http://127.0.0.1/", "http://127.0.0.2/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(UrlOrigin::of(QUrl(c.from)) == UrlOrigin::of(QUrl(c.to)), c.same);
    }
    EXPECT_TRUE(UrlOrigin::of(QUrl("https://h.example")).isValid());
    EXPECT_FALSE(UrlOrigin::of(QUrl("/relative/path")).isValid());
    EXPECT_FALSE(UrlOrigin::of(QUrl("localhost:8080")).isValid());
}

}  // namespace UrlOriginTest
}  // namespace quenmar
