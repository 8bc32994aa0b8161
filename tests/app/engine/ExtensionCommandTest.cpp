// The rules that decide which extension runs may share a process and which advance a generation (over the
// systems InstalledSystems hands down), and the engine's failure of a run.

#include "app/engine/ExtensionCommand.h"
#include "app/engine/ExtensionFailure.h"
#include "app/engine/InstalledSystems.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

// Pins the exact word lists that count as metadata reads. "pg list" may be followed by --json,
// even twice, but one other word, as in "pg list --json extra", rules it out. "extensions" has to
// stand alone, while "knowledge embedding show" counts just with its --json. Case matters, so "PG"
// is no system.
TEST(ExtensionCommand, MetadataOnlyLists) {
    struct Case {
        QStringList arguments;
        bool metadataOnly;
    };
    const Case cases[] = {
        {{"extensions"}, true},
        {{"knowledge", "embedding", "show", "--json"}, true},
        {{"pg", "list"}, true},
        {{"knowledge", "list", "--json"}, true},
        {{"k8s", "list", "--json", "--json"}, true},
        {{"pg", "list", "--json", "extra"}, false},
        {{"pg", "add", "x"}, false},
        {{"extensions", "--json"}, false},
        {{"knowledge", "embedding", "show"}, false},
        {{"security", "list"}, false},
        {{"influx", "list", "--json"}, false},
        {{"PG", "list", "--json"}, false},
        {{"pg"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtensionCommand::isMetadataOnly(c.arguments), c.metadataOnly)
            << c.arguments.join(' ').toStdString();
    }
}

// The first word names the system and the second the change, so "pg add" gives "pg" and "pg test
// main" gives nothing. For knowledge, "embedding" and "website" decide nothing by themselves: the
// third word has to be a changing one such as "set" or "settings".
TEST(ExtensionCommand, ChangedSystem) {
    struct Case {
        QStringList arguments;
        std::optional<QString> system;
    };
    const Case cases[] = {
        {{"pg", "add"}, "pg"},
        {{"mssql", "rename", "a", "b"}, "mssql"},
        {{"splunk", "login", "main"}, "splunk"},
        {{"knowledge", "embedding", "set", "--json"}, "knowledge"},
        {{"knowledge", "website", "settings"}, "knowledge"},
        {{"knowledge", "rebuild"}, "knowledge"},
        {{"knowledge", "website", "preview"}, std::nullopt},
        {{"knowledge", "test", "x"}, std::nullopt},
        {{"knowledge", "embedding"}, std::nullopt},
        {{"influx", "remove", "x"}, std::nullopt},
        {{"pg", "test", "main"}, std::nullopt},
        {{"pg", "list", "--json"}, std::nullopt},
        {{"k8s", "contexts"}, std::nullopt},
        {{"prom", "index-build"}, std::nullopt},
        {{"pg", "ADD"}, std::nullopt},
        {{"pg"}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtensionCommand::changedSystem(c.arguments), c.system)
            << c.arguments.join(' ').toStdString();
    }
}

// The words handed down decide; the catalogue and the embedding settings are read alike without any.
TEST(ExtensionCommand, SystemsAreTheWordsHandedDown) {
    // The call replaces the earlier systems rather than adding to them, which is why "pg" stops
    // being recognised below.
    ExtensionCommand::useSystems({"influx"});
    EXPECT_TRUE(ExtensionCommand::isMetadataOnly({"influx", "list", "--json"}));
    EXPECT_EQ(ExtensionCommand::changedSystem({"influx", "remove", "x"}), "influx");
    EXPECT_FALSE(ExtensionCommand::isMetadataOnly({"pg", "list", "--json"}));
    EXPECT_EQ(ExtensionCommand::changedSystem({"pg", "add"}), std::nullopt);

    ExtensionCommand::useSystems({});
    EXPECT_TRUE(ExtensionCommand::isMetadataOnly({"extensions"}));
    EXPECT_TRUE(ExtensionCommand::isMetadataOnly({"knowledge", "embedding", "show", "--json"}));
    // With no systems handed down even a knowledge change names none, although the matching
    // embedding read above is still recognised.
    EXPECT_EQ(ExtensionCommand::changedSystem({"knowledge", "embedding", "set", "--json"}), std::nullopt);

    // The systems are state shared by the whole test process, so the registered ones go back in
    // before another test relies on them.
    ExtensionCommand::useSystems(test::registeredSystems());
}

TEST(ExtensionFailure, Descriptions) {
    EXPECT_EQ(ExtensionFailure::failed("timeout").message(), "timeout");
    // An empty text is kept as given; no substitute wording is put in at this level.
    EXPECT_EQ(ExtensionFailure::failed("").message(), "");
    EXPECT_EQ(ExtensionFailure::engineUnavailable().message(),
              "Could not run the Quenmar engine. Reinstall Quenmar.");
}

}  // namespace
}  // namespace quenmar
