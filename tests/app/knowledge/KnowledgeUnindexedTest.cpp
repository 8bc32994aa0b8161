/*
 * Checks the report on sections that were stored but cannot be searched, from its JSON form to the
 * lines shown to the user. A helper decodes literal JSON into a report, and the text tests pass
 * that report on to the line builders, so they depend on the decoder as well. Decoding is lenient:
 * a bad member falls back to zero or empty instead of failing the report. The last test starts
 * from a whole result object and expects the summary first and the preserved entries after it.
 */
#include "app/knowledge/core/KnowledgeUnindexedText.h"

#include "support/GTestQtPrinters.h"
#include "support/JsonFixtures.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace knowledge_unindexed_test {
namespace {

using test::jsonObject;

const QLocale english(QLocale::English, QLocale::UnitedStates);

// A failed decode marks the test as failed and prints the JSON, then hands back an empty report so
// that the calling test can go on.
KnowledgeUnindexed report(const char* json) {
    const auto decoded = KnowledgeUnindexed::fromJson(jsonObject(json));
    EXPECT_TRUE(decoded) << json;
    return decoded.value_or(KnowledgeUnindexed{});
}

TEST(KnowledgeUnindexed, DecodingForgivesEveryMember) {
    // Being something other than an object is the one fault shown here that rejects the report; an
    // empty object decodes to the defaults.
    EXPECT_FALSE(KnowledgeUnindexed::fromJson(QJsonValue(QStringLiteral("x"))));
    EXPECT_FALSE(KnowledgeUnindexed::fromJson(QJsonArray{}));
    EXPECT_EQ(report("{}"), KnowledgeUnindexed{});

    // Mixes good and bad members. "documents" wins over "pages", and "path" wins over "page" even
    // when it is empty, so the second item ends up with no path while the third takes its page.
    // The anchor 5 and the count "2" have the wrong type and become empty and 0.
    const KnowledgeUnindexed full = report(R"({"sections":3,"documents":2,"pages":9,
        "items":[{"path":"guide/net.md","page":"http://x","headingPath":"Proxy settings","anchor":"proxy",
                  "reason":"table too wide"},{"path":"","page":"http://y"},{"page":"http://z","anchor":5}],
        "preserved":[{"path":"guide/a.md","sections":1,"reason":"r"},{"page":"http://p","sections":"2"}]})");
    EXPECT_EQ(full.sections, 3);
    EXPECT_EQ(full.holders, 2);
    EXPECT_EQ(full.items, (QList<KnowledgeUnindexedItem>{
                              {QStringLiteral("guide/net.md"), QStringLiteral("Proxy settings"),
                               QStringLiteral("proxy"), QStringLiteral("table too wide")},
                              {QString(), QString(), QString(), QString()},
                              {QStringLiteral("http://z"), QString(), QString(), QString()}}));
    EXPECT_EQ(full.preserved,
              (QList<KnowledgeUnindexedPreserved>{{QStringLiteral("guide/a.md"), 1, QStringLiteral("r")},
                                                  {QStringLiteral("http://p"), 0, QString()}}));
    // Taken from the length of the list when the entries themselves are given.
    EXPECT_EQ(full.preservedCount, 2);

    // Holders fall back to "pages" when "documents" is not an integer.
    EXPECT_EQ(report(R"({"sections":4,"pages":2})").holders, 2);
    EXPECT_EQ(report(R"({"sections":4,"documents":"7","pages":2})").holders, 2);
    // A count in quotes and a fraction are both refused, and there is no "pages" to fall back on,
    // so nothing differs from the defaults.
    EXPECT_EQ(report(R"({"sections":"4","documents":1.5})"), KnowledgeUnindexed{});

    // A count instead of a list; an element that is not an object empties its list only.
    const KnowledgeUnindexed counted = report(R"({"sections":1,"preserved":3,"items":[{"path":"a"},7]})");
    EXPECT_EQ(counted.preservedCount, 3);
    EXPECT_TRUE(counted.preserved.isEmpty());
    EXPECT_TRUE(counted.items.isEmpty());
    EXPECT_EQ(counted.sections, 1);
    // The string "b" discards the valid entry beside it too, so the count is 0 and not 1.
    EXPECT_EQ(report(R"({"preserved":[{"path":"a"},"b"]})").preservedCount, 0);
}

TEST(KnowledgeUnindexedText, Lines) {
    struct Case {
        const char* json;
        const char* unit;
        QStringList lines;
    };
    // One section or holder takes the singular, and 0 documents drops the "in ..." part. With 0
    // sections there are no lines at all, even if items are present. The anchor follows the path
    // after a "#", and an empty path leaves "(#x)" because the page was already passed over in
    // decoding.
    const Case cases[] = {
        {R"({"sections":3,"documents":2,"items":[{"headingPath":"Proxy settings","path":"guide/net.md",
            "anchor":"proxy","reason":"table too wide"}]})",
         "document",
         {"Not searchable: 3 sections in 2 documents, stored in full",
          "  Proxy settings (guide/net.md#proxy)", "    table too wide"}},
        {R"({"sections":4,"pages":2})", "page", {"Not searchable: 4 sections in 2 pages, stored in full"}},
        {R"({"sections":1,"documents":1,"items":[{"path":"a.md"},{"path":"","page":"http://p","anchor":"x"}]})",
         "document",
         {"Not searchable: 1 section in 1 document, stored in full", "  (no heading) (a.md)",
          "  (no heading) (#x)"}},
        {R"({"sections":12000,"documents":0})",
         "document",
         {"Not searchable: 12,000 sections, stored in full"}},
        {R"({"sections":0,"documents":2,"items":[{"path":"a.md"}]})", "document", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KnowledgeUnindexedText::lines(report(c.json), QString::fromUtf8(c.unit), english), c.lines)
            << c.json;
    }
    EXPECT_TRUE(KnowledgeUnindexedText::lines(std::nullopt, QStringLiteral("page"), english).isEmpty());
    EXPECT_EQ(KnowledgeUnindexedText::lines(report(R"({"sections":12000})"), QStringLiteral("page"),
                                            QLocale(QLocale::German, QLocale::Germany)),
              QStringList{"Not searchable: 12.000 sections, stored in full"});
}

TEST(KnowledgeUnindexedText, PreservedLines) {
    // The reasons open with a phrase that the heading line already says, so it is cut. Nothing
    // remains of the first reason and it gets no line; the second leaves "tables". The third
    // begins with a capital K, does not match, and is printed whole.
    const KnowledgeUnindexed kept = report(R"({"preserved":[
        {"path":"guide/a.md","sections":1,"reason":"kept the version that was indexed before: "},
        {"path":"guide/b.md","sections":12,"reason":"kept the version that was indexed before: tables"},
        {"path":"guide/c.md","sections":0,"reason":"Kept the version that was indexed before: x"}]})");
    EXPECT_EQ(
        KnowledgeUnindexedText::preservedLines(kept, english),
        (QStringList{
            "Kept the version indexed before: guide/a.md (1 section of the new version is not searchable)",
            "Kept the version indexed before: guide/b.md (12 sections of the new version are not "
            "searchable)",
            "    tables",
            "Kept the version indexed before: guide/c.md (0 sections of the new version are not "
            "searchable)",
            "    Kept the version that was indexed before: x"}));
    // A bare count names no entries, so there is nothing to list.
    EXPECT_TRUE(KnowledgeUnindexedText::preservedLines(report(R"({"preserved":3})"), english).isEmpty());
    EXPECT_TRUE(KnowledgeUnindexedText::preservedLines(std::nullopt, english).isEmpty());
}

TEST(KnowledgeUnindexedText, ResultLines) {
    // The unit word comes from the caller and is used in the summary line, whereas the preserved
    // line takes its name from the entry's page.
    const QJsonObject result = jsonObject(
        R"({"unindexed":{"sections":2,"pages":1,"preserved":[{"page":"http://p","sections":2}]}})");
    EXPECT_EQ(KnowledgeUnindexedText::resultLines(result, QStringLiteral("page"), english),
              (QStringList{"Not searchable: 2 sections in 1 page, stored in full",
                           "Kept the version indexed before: http://p (2 sections of the new version are not "
                           "searchable)"}));
    // A missing, null or wrongly typed report gives no lines, so a result without one needs no
    // check by the caller.
    for (const char* none :
         {R"({})", R"({"unindexed":null})", R"({"unindexed":"x"})", R"({"unindexed":[1]})"}) {
        EXPECT_TRUE(
            KnowledgeUnindexedText::resultLines(jsonObject(none), QStringLiteral("page"), english).isEmpty())
            << none;
    }
}

}  // namespace
}  // namespace knowledge_unindexed_test
}  // namespace quenmar
