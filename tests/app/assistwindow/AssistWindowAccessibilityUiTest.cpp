// What a screen reader is told of the Assist window when it is the only window the program has made: the
// rules the program installs as it starts name its combo box by its label, whichever window opened first.

#include "AssistWindowUiFixture.h"
#include "app/assistwindow/views/AssistFooterArea.h"
#include "app/ui/views/AccessibilityRules.h"

#include <QAccessible>
#include <QComboBox>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

TEST(AssistWindowAccessibility, TheAnswerLengthBoxIsReadByItsLabelWithNoSettingsWindowEverMade) {
    // As the program does before it makes any window.
    ui::useAccessibilityRules();
    AssistWindowUiFixture f;
    f.c().showChat("llama3", false, false);
    QComboBox* box = f.window->footerArea()->detailPopup();
    ASSERT_NE(box, nullptr);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::ComboBox);
    EXPECT_EQ(reader->text(QAccessible::Name), QString("Answer length"));
    EXPECT_EQ(reader->text(QAccessible::Value), box->currentText());
    EXPECT_FALSE(box->currentText().isEmpty());
    // The window is a window to readers as well.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(f.window)->role(), QAccessible::Window);
}

}  // namespace
}  // namespace quenmar::test
