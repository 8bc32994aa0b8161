// The encryption choices without widgets: the three mode tables, what a load selects, the insecure box in
// step with the mode and steering it, and SQL Server's popup and trust box mapped to one word, with a
// loaded word kept until the user changes something.

#include "app/extensions/MssqlFamily.h"
#include "app/extensions/MysqlFamily.h"
#include "app/extensions/PostgresFamily.h"
#include "app/extensions/RedisFamily.h"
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
    EXPECT_EQ(values(MysqlFamily::tlsModes()), values(TLSModes::modes()));
    EXPECT_EQ(values(RedisFamily::tlsModes()),
              (QStringList{"disable", "require", "verify-ca", "verify-full"}));
    EXPECT_EQ(MysqlFamily::tlsModes().at(3).title, "Verify identity: trusted CA and matching host name");
    EXPECT_EQ(RedisFamily::tlsModes().at(0).title, "Disable: a plain port");
}

TEST(TLSModes, LoadAndTheInsecureBox) {
    struct Case {
        std::optional<QString> mode;
        QString modes, mysql, redis;  // the word each table selects
    };
    const Case cases[] = {
        // No mode: the strictest, never a guess downwards.
        {std::nullopt, "verify-full", "verify-full", "verify-full"},
        {"prefer", "prefer", "prefer", "disable"},
        {"require", "require", "require", "require"},
        {"verify-ca", "verify-ca", "verify-ca", "verify-ca"},
        {"verify-full", "verify-full", "verify-full", "verify-full"},
        {"disable", "disable", "disable", "disable"},
        {"Verify-Full", "verify-full", "verify-full", "verify-full"},
        {"DISABLE", "disable", "disable", "disable"},
        {"", "prefer", "prefer", "disable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.value_or("(none)").toStdString());
        EXPECT_EQ(TLSModes::valueAt(TLSModes::modes(), TLSModes::loadedIndex(TLSModes::modes(), c.mode)),
                  c.modes);
        EXPECT_EQ(TLSModes::valueAt(MysqlFamily::tlsModes(),
                                    TLSModes::loadedIndex(MysqlFamily::tlsModes(), c.mode)),
                  c.mysql);
        EXPECT_EQ(TLSModes::valueAt(RedisFamily::tlsModes(),
                                    TLSModes::loadedIndex(RedisFamily::tlsModes(), c.mode)),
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

// What a listed connection's stored word becomes in its form, and what selecting it says: the table's own
// spelling in any case, a newer word kept as it is, the strictest for none.
TEST(TLSModes, StoredWordsAreKeptOrReadWithoutCase) {
    struct Case {
        std::optional<QString> stored;
        QString loaded;  // by the shared table and by Redis's
        QString redis;
        bool noted;
    };
    const Case cases[] = {
        {std::nullopt, "verify-full", "verify-full", true},
        {"verify-ca", "verify-ca", "verify-ca", false},
        {"VERIFY-CA", "verify-ca", "verify-ca", false},
        {"Prefer", "prefer", "Prefer", false},  // Redis has no "prefer": kept as stored
        {"verify-identity", "verify-identity", "verify-identity", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)").toStdString());
        EXPECT_EQ(TLSModes::loadedMode(TLSModes::modes(), c.stored), c.loaded);
        EXPECT_EQ(TLSModes::loadedMode(RedisFamily::tlsModes(), c.stored), c.redis);
        EXPECT_EQ(TLSModes::loadNote(TLSModes::modes(), c.stored).has_value(), c.noted);
        EXPECT_EQ(TLSModes::unlisted(TLSModes::modes(), c.loaded),
                  c.stored && c.noted ? std::optional<TLSMode>(TLSMode{*c.stored, *c.stored}) : std::nullopt);
    }
    EXPECT_EQ(
        TLSModes::loadNote(TLSModes::modes(), std::nullopt),
        "No TLS mode was stored for this connection: the form shows Verify full, the strictest. Press Save "
        "Connection to keep it, or pick another.");
    EXPECT_EQ(
        TLSModes::loadNote(RedisFamily::tlsModes(), QString("verify-identity")),
        "The stored TLS mode \u201cverify-identity\u201d is not one this form knows; it is kept as it is "
        "unless you pick another.");
    // Every family's form: a newer word travels back unchanged; none loads as the strictest.
    PostgresConnection pg;
    pg.sslMode = "verify-identity";
    EXPECT_EQ(PostgresFamily::form(pg).tlsMode, "verify-identity");
    EXPECT_EQ(PostgresFamily::selectionNote(pg), TLSModes::loadNote(TLSModes::modes(), pg.sslMode));
    RedisConnection redis;
    EXPECT_EQ(RedisFamily::form(redis).tlsMode, "verify-full");
    EXPECT_TRUE(RedisFamily::selectionNote(redis));
    MssqlConnection mssql;
    EXPECT_EQ(MssqlFamily::form(mssql).tlsMode, "verify-full");
    mssql.sslMode = "Strict";
    EXPECT_EQ(MssqlFamily::form(mssql).tlsMode, "strict");
    EXPECT_EQ(MssqlFamily::selectionNote(mssql), std::nullopt);
}

TEST(SqlServerEncryption, LoadedWordsAndTheMapping) {
    struct Case {
        std::optional<QString> mode;
        int index;
        bool trust;
        QString kept;  // the mode before any change
    };
    const Case cases[] = {
        {std::nullopt, 1, false, "verify-full"}, {"require", 1, true, "require"},
        {"STRICT", 2, false, "STRICT"},          {"verify-full", 1, false, "verify-full"},
        {"verify-ca", 1, false, "verify-ca"},    {"prefer", 0, false, "prefer"},
        {"disable", 0, false, "disable"},        {"strict", 2, false, "strict"},
        {"mandatory", 1, false, "mandatory"},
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
