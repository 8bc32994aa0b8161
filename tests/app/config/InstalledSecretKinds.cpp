// The config tests word and keep connection secrets as the application does: with secret kinds handed down
// before the first test, as the extensions' registry hands them over at start-up (a saved sign-in is the
// one recreatable kind).

#include "app/config/ConnectionSecretName.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

class InstalledSecretKinds final : public ::testing::Environment {
public:
    void SetUp() override {
        ConnectionSecretName::useKinds({{"pg", "password"},
                                        {"k8s", "token"},
                                        {"mysqlkey", "key passphrase"},
                                        {"kbwiki", "sign-in"},
                                        {"es", "password or API key"},
                                        {"redis", "password"},
                                        {"splunk", "token"},
                                        {"splunksession", "saved sign-in", true}});
    }
};

[[maybe_unused]] ::testing::Environment* const installed =
    ::testing::AddGlobalTestEnvironment(new InstalledSecretKinds);

}  // namespace
}  // namespace quenmar::test
