#include "common/TrimBlanks.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(TrimBlanks, EachTrimDropsItsBlanksAtBothEndsAndKeepsLineBreaks) {
    struct Case {
        QString text;
        QString spacesAndTabs;
        QString spaceSeparators;
    };
    const QChar nbsp(0x00A0), ideographic(0x3000), thin(0x2009), lineSeparator(0x2028);
    const Case cases[] = {
        {"", "", ""},
        {" \t ", "", ""},
        {"  a b\t", "a b", "a b"},
        {"a\n", "a\n", "a\n"},
        {"\n a \n", "\n a \n", "\n a \n"},
        {QString(nbsp) + "key" + thin, QString(nbsp) + "key" + thin, "key"},
        {QString(ideographic) + " \tx" + nbsp + "y" + nbsp, QString(ideographic) + " \tx" + nbsp + "y" + nbsp,
         QString("x") + nbsp + "y"},
        {QString(lineSeparator) + "x", QString(lineSeparator) + "x", QString(lineSeparator) + "x"},
        {"\r x \r", "\r x \r", "\r x \r"},
        {QString("\t") + nbsp + " x " + ideographic, QString(nbsp) + " x " + ideographic, "x"},
        {"\nx\n", "\nx\n", "\nx\n"},
        {QString(QChar(0x2003)) + "https://h/" + QChar(0x2003),
         QString(QChar(0x2003)) + "https://h/" + QChar(0x2003), "https://h/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trimSpacesAndTabs(c.text), c.spacesAndTabs) << c.text.toStdString();
        EXPECT_EQ(trimSpaceSeparators(c.text), c.spaceSeparators) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace quenmar
