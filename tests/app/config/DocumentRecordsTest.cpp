#include "app/config/ExtractedDocument.h"

#include <gtest/gtest.h>

using namespace quenmar;

TEST(ExtractedDocument, CountsUserPerceivedCharactersAndWords) {
    const ExtractedDocument document = ExtractedDocument::make("notes.txt", "one   two\n three");
    EXPECT_EQ(document.fileName, "notes.txt");
    EXPECT_EQ(document.wordCount, 3);
    EXPECT_EQ(document.characterCount, 16);

    // A skin-toned emoji (four UTF-16 units) and an e with a combining accent (two units): one word of two
    // characters (more counts in tests/common/GraphemesTest.cpp).
    const QString composed = QString::fromUtf8(
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
        "e\xCC\x81");
    EXPECT_EQ(ExtractedDocument::make("x", composed).characterCount, 2);
    EXPECT_EQ(ExtractedDocument::countWords(composed), 1);

    EXPECT_EQ(ExtractedDocument::countWords(""), 0);
    EXPECT_EQ(ExtractedDocument::countWords(" \t\n "), 0);
    EXPECT_EQ(ExtractedDocument::countWords(QString::fromUtf8("a\xC2\xA0"
                                                              "b\xE2\x80\x83"
                                                              "c")),
              3);  // Unicode spaces
}
