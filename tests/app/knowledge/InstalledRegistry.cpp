// The knowledge tests run as the application does: with the knowledge sources' secret kinds and their
// system handed down before the first test (the application takes them from the extensions' registry).

#include "app/config/ConnectionSecretName.h"
#include "app/engine/ExtensionCommand.h"
#include "app/knowledge/core/KnowledgeCommandWords.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

class InstalledRegistry final : public ::testing::Environment {
public:
    void SetUp() override {
        ConnectionSecretName::useKinds(knowledge_words::secretKinds());
        ExtensionCommand::useSystems({knowledge_words::knowledgeWord});
    }
};

[[maybe_unused]] ::testing::Environment* const installed =
    ::testing::AddGlobalTestEnvironment(new InstalledRegistry);

}  // namespace
}  // namespace quenmar::test
