// The JSON-lines reader, fed in every possible cut of its input.

#include "app/engine/AssistOutputReader.h"

#include <gtest/gtest.h>

#include <vector>

namespace quenmar {
namespace {

struct Read {
    std::vector<QByteArray> lines;
    QByteArray result;
};

Read readInChunks(const QByteArray& output, qsizetype chunkSize) {
    Read read;
    AssistOutputReader reader([&](QByteArrayView line) { read.lines.push_back(line.toByteArray()); });
    for (qsizetype at = 0; at < output.size(); at += chunkSize)
        reader.feed(QByteArrayView(output).sliced(at, std::min(chunkSize, output.size() - at)));
    read.result = reader.finish();
    return read;
}

TEST(AssistOutputReader, SameLinesAndResultWhereverTheChunksAreCut) {
    // A two-byte and a four-byte character, a carriage return, an empty line, progress after the result
    // and an unterminated progress line at the end.
    const QByteArray output =
        "{\"type\":\"progress\",\"text\":\"caf\xc3\xa9\"}\n"
        "\n"
        "{\"answer\":\"\xf0\x9f\x99\x82\"}\r\n"
        "{\"type\":\"progress\",\"n\":2}\n"
        "{\"type\":\"progress\",\"n\":3}";
    const std::vector<QByteArray> expectedLines{
        "{\"type\":\"progress\",\"text\":\"caf\xc3\xa9\"}",
        "{\"answer\":\"\xf0\x9f\x99\x82\"}\r",
        "{\"type\":\"progress\",\"n\":2}",
        "{\"type\":\"progress\",\"n\":3}",
    };
    for (qsizetype chunk = 1; chunk <= output.size(); ++chunk) {
        SCOPED_TRACE(chunk);
        const Read read = readInChunks(output, chunk);
        EXPECT_EQ(read.lines, expectedLines);
        EXPECT_EQ(read.result, "{\"answer\":\"\xf0\x9f\x99\x82\"}\r");
    }
}

TEST(AssistOutputReader, LastNonProgressLineWinsAndAnythingNotProgressIsACandidate) {
    EXPECT_EQ(readInChunks("{\"type\":\"progress\"}\n{\"type\":\"progress\"}\n", 7).result, "");
    EXPECT_EQ(readInChunks("plain text\n{\"type\":\"progress\"}\n", 3).result, "plain text");
    EXPECT_EQ(readInChunks("{\"a\":1}\n{\"b\":2}", 100).result, "{\"b\":2}");
    EXPECT_EQ(readInChunks("", 1).result, "");
    EXPECT_TRUE(readInChunks("\n\n\n", 1).lines.empty());
}

TEST(AssistOutputReader, OnlyAnObjectWhoseTypeIsProgressIsAProgressLine) {
    struct Case {
        QByteArray line;
        bool progress;
    };
    const Case cases[] = {
        {"{\"type\":\"progress\"}", true},
        {" {\"status\":\"x\", \"type\" : \"progress\"} ", true},
        {"{\"type\":\"\\u0070rogress\"}", true},
        {"{\"type\":\"Progress\"}", false},
        {"{\"type\":\"result\",\"text\":\"progress\"}", false},
        {"{\"type\":1}", false},
        {"[\"progress\"]", false},
        {"\"progress\"", false},
        {"{\"type\":\"progress\"", false},
        {"progress", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssistOutputReader::isProgressLine(c.line), c.progress) << c.line.constData();
}

}  // namespace
}  // namespace quenmar
