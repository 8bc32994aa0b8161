#include "app/engine/OperandName.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(OperandName, TheWholeTextMustMatch) {
    for (const char* good : {"a", "9", "docs", "pg-15.docs_v2", "A.b-c_D"}) {
        EXPECT_TRUE(OperandName::isValid(QString::fromUtf8(good))) << good;
    }
    for (const char* bad :
         {"", "-docs", ".docs", "_x", "docs\n", "docs ", " docs", "do cs", "dócs", "a/b", "x\ny"}) {
        EXPECT_FALSE(OperandName::isValid(QString::fromUtf8(bad))) << bad;
    }
    EXPECT_FALSE(OperandName::isValid(QStringLiteral("docs") + QChar(0x2028)));
}

}  // namespace
}  // namespace quenmar
