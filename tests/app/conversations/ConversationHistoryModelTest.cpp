// The History window's rows from the store's and its filter, as plain values.

#include "app/conversations/ConversationHistoryModel.h"
#include "common/InternetDateTime.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

// By default `unreadable` is absent, which is not the same as false: a row with neither a title
// nor the flag still has to come out as unreadable.
ConversationsStore::Row stored(const QString& id, std::optional<QString> title, const QString& updatedAt,
                               std::optional<bool> unreadable = std::nullopt) {
    return ConversationsStore::Row{id, std::move(title), "2024-01-01T00:00:00Z", updatedAt, {"pg:orders"},
                                   10, unreadable};
}

QStringList ids(const QList<ConversationHistoryRow>& rows) {
    QStringList list;
    for (const ConversationHistoryRow& row : rows) list << row.id;
    return list;
}

TEST(ConversationHistoryModel, RowsFromTheStore) {
    ConversationHistoryModel model;
    // Set before the rows, to show that setRows() leaves the filter alone.
    model.filter = "kept";
    model.setRows({stored("A", "First", "2024-05-01T10:00:00Z"),
                   // The same second with a fraction sorts above it as text, though it is later in time only
                   // by a quarter second; the order follows the text, not the time.
                   stored("B", "Second", "2024-05-01T10:00:00.250Z"),
                   stored("C", std::nullopt, "2024-05-02T00:00:00Z"),
                   stored("D", "", "2024-05-01T10:00:00Z", true),
                   stored("E", "Equal", "2024-05-01T10:00:00Z"), stored("F", "", "not a date", false)});
    // F comes first because "n" sorts above the digit "2". A, D and E have the same text and keep
    // the order they were given in, so the sort has to be stable.
    EXPECT_EQ(ids(model.rows), (QStringList{"F", "C", "A", "D", "E", "B"}));
    EXPECT_EQ(model.filter, "kept");
    ASSERT_EQ(model.rows.size(), 6);

    const ConversationHistoryRow& untitled = model.rows[1];
    EXPECT_EQ(untitled.title, "Cannot be read");
    EXPECT_TRUE(untitled.unreadable);
    EXPECT_EQ(model.rows[3].title, "Cannot be read");
    // An empty title is a title.
    EXPECT_EQ(model.rows[0].title, "");
    EXPECT_FALSE(model.rows[0].unreadable);
    // A time that cannot be parsed costs the row its date, not its place in the list.
    EXPECT_EQ(model.rows[0].date, std::nullopt);
    EXPECT_EQ(model.rows[0].dateText(), "");
    EXPECT_EQ(model.rows[5].date, parseInternetDateTime("2024-05-01T10:00:00.250Z"));
    EXPECT_EQ(model.rows[5].systems, QStringList{"pg:orders"});

    model.remove("B");
    EXPECT_EQ(ids(model.rows), (QStringList{"F", "C", "A", "D", "E"}));
}

TEST(ConversationHistoryModel, FilterIgnoresCaseAccentsAndCompatibilityForms) {
    ConversationHistoryModel model;
    model.rows = {{.id = "1", .title = "Café menu"},
                  {.id = "2", .title = "Ｆｕｌｌ width ﬁle"},
                  {.id = "3", .title = "STRASSE"},
                  {.id = "4", .title = "Cannot be read", .unreadable = true}};
    struct Case {
        const char* filter;
        QStringList ids;
    };
    // Case, accents and compatibility forms are folded, so "file" finds the title written with a
    // ligature. Blanks around the filter are dropped, and blanks alone show every row. What
    // remains must occur in one piece: "menu café" does not find "Café menu". The title shown for
    // an unreadable row can be searched too.
    const Case cases[] = {
        {"", {"1", "2", "3", "4"}},
        {" \n\t ", {"1", "2", "3", "4"}},
        {"cafe", {"1"}},
        {"CAFÉ", {"1"}},
        {"full", {"2"}},
        {"file", {"2"}},
        {"strasse", {"3"}},
        {"  read ", {"4"}},
        {"menu café", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        model.filter = c.filter;
        EXPECT_EQ(ids(model.visible()), c.ids);
    }
}

}  // namespace
}  // namespace quenmar
