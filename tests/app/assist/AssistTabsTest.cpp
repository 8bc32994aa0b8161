/*
 * Checks the texts made for tabs: the title taken from a question, names typed by the user, and
 * the notice for a question that cannot be sent yet. Lengths are counted in characters as a reader
 * sees them.
 */
#include "app/assist/core/AssistTabs.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(AssistTabs, TitleOfAQuestion) {
    // "é" written as e and a combining accent is one character; so is a flag of two code points.
    const QString accented = QStringLiteral("e\u0301");
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");
    struct Case {
        const char* name;
        QString question;
        QString title;
    };
    // For "a blank at the cut goes", 39 letters, a blank and b make 41; cutting to 40 leaves the
    // blank last, so it is dropped before the ellipsis.
    const Case cases[] = {
        {"short", "Why is the disk full?", "Why is the disk full?"},
        {"white space collapsed", "  Why\tis \n\n the disk   full? ", "Why is the disk full?"},
        {"empty", "", "New conversation"},
        {"only white space", " \n\t ", "New conversation"},
        {"exactly 40", QString(40, u'a'), QString(40, u'a')},
        {"41 cut to 40", QString(41, u'a'), QString(40, u'a') + "…"},
        {"a blank at the cut goes", QString(39, u'a') + " b", QString(39, u'a') + "…"},
        {"combining marks count once", accented.repeated(41), accented.repeated(40) + "…"},
        {"flags count once", QString(39, u'a') + flag + flag, QString(39, u'a') + flag + "…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AssistTabs::title(c.question), c.title);
    }
}

// Blank names give no value instead of a default title, and a name that is cut gets no ellipsis.
TEST(AssistTabs, TypedNames) {
    EXPECT_EQ(AssistTabs::name("  a  b "), "a b");
    EXPECT_EQ(AssistTabs::name(" \n"), std::nullopt);
    EXPECT_EQ(AssistTabs::name(QString(41, u'g'), AssistTabs::kGroupNameLimit), QString(40, u'g'));
    EXPECT_EQ(AssistTabs::name(QString(79, u'g') + " x", AssistTabs::kTabNameLimit), QString(79, u'g'));
}

// The second text quotes the first argument, 3; the first one quotes no number.
TEST(AssistTabs, BlockedSendNotice) {
    EXPECT_EQ(AssistTabs::blockedSendNotice(5, 1),
              "Another tab is asking. Wait for it to finish, or stop it there.");
    EXPECT_EQ(AssistTabs::blockedSendNotice(3, 2),
              "3 questions are running, the most allowed at once. Wait for one to finish, or stop one.");
}

}  // namespace
}  // namespace quenmar
