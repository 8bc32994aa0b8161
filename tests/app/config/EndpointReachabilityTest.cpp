/*
 * Checks how the engine's JSON answer becomes an EndpointReachability value or is refused, that
 * the value survives a round trip through JSON, and when it counts as a trust failure.
 */
#include "app/config/EndpointReachability.h"

#include <gtest/gtest.h>

using namespace quenmar;

TEST(EndpointReachability, ParsesTheEngineAnswer) {
    EXPECT_EQ(EndpointReachability::parse(" {\"reachable\": true}\n"),
              (EndpointReachability{true, {}, {}, {}}));
    // An unknown key is ignored, while a null field below reads the same as an absent one.
    EXPECT_EQ(
        EndpointReachability::parse(R"({"reachable": false, "status": 503, "reason": "busy", "extra": [1]})"),
        (EndpointReachability{false, 503, QString("busy"), {}}));
    EXPECT_EQ(EndpointReachability::parse(R"({"reachable": false, "status": null, "explanation": null})"),
              (EndpointReachability{false, {}, {}, {}}));

    // One wrongly typed field spoils the whole answer instead of being dropped, as does a second
    // object after the first.
    for (const char* unusable :
         {"", "not json", "[]", "{}", R"({"reachable": "true"})", R"({"reachable": null})",
          R"({"reachable": true, "status": "503"})", R"({"reachable": true, "status": 5.5})",
          R"({"reachable": true, "reason": 1})", R"({"reachable": true} {"reachable": true})"}) {
        EXPECT_EQ(EndpointReachability::parse(unusable), std::nullopt) << unusable;
    }

    const EndpointReachability full{false, 495, QString("certificate"), QString("Untrusted issuer.")};
    EXPECT_EQ(EndpointReachability::fromJson(full.toJson()), full);
}

// An explanation of only whitespace counts as none, and a reachable endpoint is no trust failure
// whatever its explanation.
TEST(EndpointReachability, TrustFailureNeedsAnUnreachableEndpointAndARealExplanation) {
    EXPECT_FALSE((EndpointReachability{false, 503, QString("busy"), {}}).isTrustFailure());
    EXPECT_FALSE((EndpointReachability{false, {}, {}, QString(" \n\t")}).isTrustFailure());
    EXPECT_TRUE((EndpointReachability{false, {}, {}, QString("Certificate not trusted.")}).isTrustFailure());
    EXPECT_FALSE((EndpointReachability{true, {}, {}, QString("Certificate not trusted.")}).isTrustFailure());
}
