// The knowledge tests word keyring failures as the application does: with the knowledge sources' secret
// kinds handed down before the first test (the application takes them from the extensions' registry).

#include "app/config/ConnectionSecretName.h"
#include "app/knowledge/core/KnowledgeCommandWords.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

class InstalledSecretKinds final : public ::testing::Environment {
public:
    void SetUp() override { ConnectionSecretName::useKinds(knowledge_words::secretKinds()); }
};

[[maybe_unused]] ::testing::Environment* const installed =
    ::testing::AddGlobalTestEnvironment(new InstalledSecretKinds);

}  // namespace
}  // namespace quenmar::test
