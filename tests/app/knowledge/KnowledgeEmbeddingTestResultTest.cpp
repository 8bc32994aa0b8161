// The service test's answer, read strictly, and the report made from it.

#include "app/knowledge/core/KnowledgeEmbeddingCommands.h"
#include "app/knowledge/core/KnowledgeEmbeddingText.h"

#include "support/GTestQtPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// A complete, readable answer from which the other tests start. The "extra" members are unknown to
// the reader and must be ignored, at the top level and in the nested objects.
const char fixture[] = R"({
  "ok": true, "validated": true, "summary": "The service is usable.", "extra": 1,
  "connectivity": {"ok": true, "reachable": true, "keyAccepted": true, "ms": 212, "detail": "answered in 212 ms",
                   "extra": 1},
  "identity": {"detail": "org/m at abcdef12", "extra": 1},
  "inputContract": {"kind": "server-tokenize", "usableForIndexing": true, "detail": "limit 8192 tokens", "extra": 1},
  "drift": {"status": "ok", "detail": "no drift", "extra": 1},
  "retrievalPolicy": {"decisions": [{"decision": "hosts", "required": true, "state": "ok", "text": "allowed host",
                                     "usable": true}],
                      "searchable": true}
})";

// The fixture with one member of an object (a dotted path) replaced, or removed when `value` is undefined.
QString changed(const QString& path, const QJsonValue& value) {
    // Parsed afresh on each call, so one case's change cannot leak into the next. Paths reach at
    // most one object deep: "summary" edits the root, "connectivity.ms" edits a member of
    // connectivity.
    QJsonObject root = QJsonDocument::fromJson(fixture).object();
    const QStringList keys = path.split('.');
    if (keys.size() == 1) {
        if (value.isUndefined())
            root.remove(keys[0]);
        else
            root.insert(keys[0], value);
    } else {
        // toObject() returns a copy, so the edited object has to be put back into the root below;
        // otherwise the change would be lost.
        QJsonObject inner = root.value(keys[0]).toObject();
        if (value.isUndefined())
            inner.remove(keys[1]);
        else
            inner.insert(keys[1], value);
        root.insert(keys[0], inner);
    }
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

TEST(KnowledgeEmbeddingTestResult, ReadsTheFixture) {
    const auto result = KnowledgeEmbeddingCommands::parseTest(fixture);
    ASSERT_TRUE(result);
    const KnowledgeEmbeddingTestResult& r = result.value();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.connectivity.ms, 212);
    EXPECT_EQ(r.connectivity.keyAccepted, true);
    EXPECT_EQ(r.inputContract.kind, "server-tokenize");
    EXPECT_EQ(r.drift.status, "ok");
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(r.retrievalPolicy.decisions.size(), 1);
    EXPECT_EQ(r.retrievalPolicy.decisions[0].text, "allowed host");
}

TEST(KnowledgeEmbeddingTestResult, RequiredMembersMustBeThere) {
    // Undefined tells changed() to remove the member. A default QJsonValue() is null instead and
    // is written into the reply as null.
    const QJsonValue removed = QJsonValue(QJsonValue::Undefined);
    struct Case {
        const char* path;
        QJsonValue value;
        bool readable;
    };
    // Four members may be absent: reachable, keyAccepted, ms and the drift status. A null ms
    // counts as absent too. Being optional does not loosen the type: ms as "212" or 2.5 and a
    // numeric status make the answer unreadable. For a required member such as summary, null is no
    // better than leaving it out.
    const Case cases[] = {
        {"connectivity.reachable", removed, true},
        {"connectivity.keyAccepted", removed, true},
        {"connectivity.ms", removed, true},
        {"drift.status", removed, true},
        {"connectivity.ms", QJsonValue(), true},
        {"identity", removed, false},
        {"summary", QJsonValue(), false},
        {"validated", "true", false},
        {"connectivity.detail", removed, false},
        {"connectivity.ms", "212", false},
        {"connectivity.ms", 2.5, false},
        {"inputContract.usableForIndexing", removed, false},
        {"inputContract.kind", removed, false},
        {"drift.status", 3, false},
        {"retrievalPolicy.searchable", removed, false},
        {"retrievalPolicy", removed, false},
    };
    for (const Case& c : cases) {
        const QString reply = changed(c.path, c.value);
        const auto result = KnowledgeEmbeddingCommands::parseTest(reply);
        EXPECT_EQ(bool(result), c.readable) << c.path;
        if (!result) {
            // The error carries the whole reply as it came and does not say which member was at
            // fault.
            EXPECT_EQ(result.error().message(), reply) << c.path;
        }
    }
    // An empty reply has nothing to show, so a fixed sentence takes its place.
    EXPECT_EQ(KnowledgeEmbeddingCommands::parseTest("").error().message(), "The extension returned nothing.");
    EXPECT_EQ(KnowledgeEmbeddingCommands::parseTest("Traceback").error().message(), "Traceback");
}

TEST(KnowledgeEmbeddingTestResult, ReportLines) {
    KnowledgeEmbeddingTestResult passed = KnowledgeEmbeddingCommands::parseTest(fixture).value();
    // Headings stand at the margin and their details are indented by two spaces. A passed test
    // ends in a bare "Validated."; the summary is added only to the failed verdict below.
    EXPECT_EQ(
        KnowledgeEmbeddingText::testLines(passed),
        (QStringList{"Service connectivity", "  OK. answered in 212 ms", "Model and revision",
                     "  org/m at abcdef12", "Input limit", "  OK. limit 8192 tokens", "Drift alarm",
                     "  no drift", "Retrieval policy", "  hosts: required, allowed host", "Validated."}));

    // A copy of the passed result, so whatever is not changed here, such as the summary and the
    // input limit's detail, still appears in the report.
    KnowledgeEmbeddingTestResult failed = passed;
    failed.ok = false;
    failed.validated = false;
    failed.connectivity.ok = false;
    // An empty detail is not replaced: the line keeps the verdict and the space after it.
    failed.connectivity.detail = "";
    failed.inputContract.usableForIndexing = false;
    // Given by position: no decisions, not searchable, then the refusal that is printed beneath
    // the heading.
    failed.retrievalPolicy = {{}, false, "Hosts are not allowed.", std::nullopt, std::nullopt};
    const QStringList lines = KnowledgeEmbeddingText::testLines(failed);
    // value() gives an empty string for an index out of range, so a report that is too short fails
    // the comparison instead of stopping the program. Index 1 is the connectivity detail, 5 the
    // input limit's.
    EXPECT_EQ(lines.value(1), "  FAILED. ");
    EXPECT_EQ(lines.value(5), "  NOT SET. limit 8192 tokens");
    // No decision lines: the refusal follows the heading, the verdict comes last.
    EXPECT_EQ(lines.mid(8), (QStringList{"Retrieval policy", "  Hosts are not allowed.",
                                         "NOT validated. The service is usable."}));
}

}  // namespace
}  // namespace quenmar::test
