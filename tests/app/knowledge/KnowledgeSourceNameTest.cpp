/*
 * Checks that a source name starts with an ASCII letter or digit and goes on with only those,
 * dots, underscores or hyphens.
 */
#include "app/knowledge/core/KnowledgeSourceName.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(KnowledgeSourceName, TheWholeTextMustMatch) {
    for (const char* good : {"a", "9", "docs", "pg-15.docs_v2", "A.b-c_D"}) {
        EXPECT_TRUE(KnowledgeSourceName::isValid(QString::fromUtf8(good))) << good;
    }
    for (const char* bad :
         {"", "-docs", ".docs", "_x", "docs\n", "docs ", " docs", "do cs", "dócs", "a/b", "x\ny"}) {
        EXPECT_FALSE(KnowledgeSourceName::isValid(QString::fromUtf8(bad))) << bad;
    }
    // U+2028 is a line separator, refused at the end like the newline above.
    EXPECT_FALSE(KnowledgeSourceName::isValid(QStringLiteral("docs") + QChar(0x2028)));
}

}  // namespace
}  // namespace quenmar
