#include "app/engine/InstalledSystems.h"

#include "app/engine/ExtensionCommand.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

class InstalledSystems final : public ::testing::Environment {
public:
    void SetUp() override { ExtensionCommand::useSystems(registeredSystems()); }
};

[[maybe_unused]] ::testing::Environment* const installed =
    ::testing::AddGlobalTestEnvironment(new InstalledSystems);

}  // namespace
}  // namespace quenmar::test
