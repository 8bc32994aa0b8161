// The extensions' tests run as the application does: with the registry's glyphs and secret kinds handed
// down before the first test.

#include "app/extensions/views/ExtensionPanes.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

class InstalledRegistry final : public ::testing::Environment {
public:
    void SetUp() override { useRegistrations(extensionRegistrations()); }
};

[[maybe_unused]] ::testing::Environment* const installed =
    ::testing::AddGlobalTestEnvironment(new InstalledRegistry);

}  // namespace
}  // namespace quenmar::test
