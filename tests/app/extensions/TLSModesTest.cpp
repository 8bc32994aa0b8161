// The encryption choices without widgets: the three mode tables, what a load selects, the insecure box in
// step with the mode and steering it, and SQL Server's popup and trust box mapped to one word, with a
// loaded word kept until the user changes something.

#include "app/extensions/TLSModes.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

QStringList values(const QList<TLSMode>& table) {
    QStringList words;
    for (const TLSMode& mode : table) words << mode.value;
    return words;
}

TEST(TLSModes, Tables) {
    EXPECT_EQ(values(TLSModes::modes()),
              (QStringList{"prefer", "require", "verify-ca", "verify-full", "disable"}));
    EXPECT_EQ(values(TLSModes::mysqlModes()), values(TLSModes::modes()));
    EXPECT_EQ(values(TLSModes::redisModes()),
              (QStringList{"disable", "require", "verify-ca", "verify-full"}));
    EXPECT_EQ(TLSModes::mysqlModes().at(3).title, "Verify identity: trusted CA and matching host name");
    EXPECT_EQ(TLSModes::redisModes().at(0).title, "Disable: a plain port");
}

TEST(TLSModes, LoadAndTheInsecureBox) {
    struct Case {
        std::optional<QString> mode;
        QString modes, mysql, redis;  // the word each table selects
    };
    const Case cases[] = {
        {std::nullopt, "prefer", "prefer", "disable"},
        {"prefer", "prefer", "prefer", "disable"},
        {"require", "require", "require", "require"},
        {"verify-ca", "verify-ca", "verify-ca", "verify-ca"},
        {"verify-full", "verify-full", "verify-full", "verify-full"},
        {"disable", "disable", "disable", "disable"},
        {"Verify-Full", "prefer", "prefer", "disable"},
        {"", "prefer", "prefer", "disable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.value_or("(none)").toStdString());
        EXPECT_EQ(TLSModes::valueAt(TLSModes::modes(), TLSModes::loadedIndex(TLSModes::modes(), c.mode)),
                  c.modes);
        EXPECT_EQ(
            TLSModes::valueAt(TLSModes::mysqlModes(), TLSModes::loadedIndex(TLSModes::mysqlModes(), c.mode)),
            c.mysql);
        EXPECT_EQ(
            TLSModes::valueAt(TLSModes::redisModes(), TLSModes::loadedIndex(TLSModes::redisModes(), c.mode)),
            c.redis);
    }
    EXPECT_EQ(TLSModes::valueAt(TLSModes::modes(), -1), "prefer");

    struct Box {
        QString mode;
        TLSModes::InsecureBox box;
        std::optional<QString> ticked, unticked;  // the mode after the user ticks or unticks the box
    };
    const Box boxes[] = {
        {"prefer", {true, true}, std::nullopt, "verify-full"},
        {"require", {true, true}, std::nullopt, "verify-full"},
        {"verify-ca", {true, false}, "require", std::nullopt},
        {"verify-full", {true, false}, "require", std::nullopt},
        {"disable", {false, false}, std::nullopt, std::nullopt},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.mode.toStdString());
        EXPECT_EQ(TLSModes::insecureBox(b.mode), b.box);
        EXPECT_EQ(TLSModes::modeAfterInsecure(true, b.mode), b.ticked);
        EXPECT_EQ(TLSModes::modeAfterInsecure(false, b.mode), b.unticked);
        // Whatever the box did, a ticked box leaves a mode that does not verify, an unticked one the
        // strictest.
        if (b.ticked) {
            EXPECT_TRUE(TLSModes::insecureBox(*b.ticked).checked);
        }
        if (b.unticked) {
            EXPECT_FALSE(TLSModes::insecureBox(*b.unticked).checked);
        }
    }
}

TEST(SqlServerEncryption, LoadedWordsAndTheMapping) {
    struct Case {
        std::optional<QString> mode;
        int index;
        bool trust;
        QString kept;  // the mode before any change
    };
    const Case cases[] = {
        {std::nullopt, 1, true, "require"},       {"require", 1, true, "require"},
        {"verify-full", 1, false, "verify-full"}, {"verify-ca", 1, false, "verify-ca"},
        {"prefer", 0, false, "prefer"},           {"disable", 0, false, "disable"},
        {"strict", 2, false, "strict"},           {"mandatory", 1, false, "mandatory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.value_or("(none)").toStdString());
        SqlServerEncryption encryption;
        encryption.load(c.mode);
        EXPECT_EQ(encryption.encryptionIndex(), c.index);
        EXPECT_EQ(encryption.trust(), c.trust);
        EXPECT_EQ(encryption.trustEnabled(), c.index == 1);
        EXPECT_EQ(encryption.mode(), c.kept);
        // Any change of the user's: the controls' mapping from then on.
        SqlServerEncryption picked = encryption;
        picked.chooseEncryption(encryption.encryptionIndex());
        const QString mapped = c.index == 0   ? "prefer"
                               : c.index == 2 ? "strict"
                               : c.trust      ? "require"
                                              : "verify-full";
        EXPECT_EQ(picked.mode(), mapped);
        SqlServerEncryption clicked = encryption;
        clicked.setTrust(!encryption.trust());
        if (c.index == 1) {
            EXPECT_EQ(clicked.mode(), c.trust ? "verify-full" : "require");
        }
    }

    // A new section checks the server: Mandatory, trust off.
    const SqlServerEncryption fresh;
    EXPECT_EQ(fresh.encryptionIndex(), 1);
    EXPECT_FALSE(fresh.trust());
    EXPECT_EQ(fresh.mode(), "verify-full");

    // The tick survives a trip to another choice and back; the box is usable under Mandatory only.
    SqlServerEncryption trip;
    trip.load(QStringLiteral("require"));
    trip.chooseEncryption(2);
    EXPECT_TRUE(trip.trust());
    EXPECT_FALSE(trip.trustEnabled());
    EXPECT_EQ(trip.mode(), "strict");
    trip.chooseEncryption(1);
    EXPECT_EQ(trip.mode(), "require");
}

}  // namespace
}  // namespace quenmar::test
