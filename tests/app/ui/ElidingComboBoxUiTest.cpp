// A popup box narrower than its chosen entry shows it cut with an ellipsis; wide enough, whole.
#include "app/ui/views/ElidingComboBox.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace quenmar::ui {
namespace {

TEST(ElidingComboBox, ANarrowBoxCutsItsEntryWithAnEllipsisAndAWideOneShowsItWhole) {
    const QString entry = QStringLiteral("Verify full: trusted CA and matching host name");
    ElidingComboBox box;
    box.addItem(entry);
    box.resize(box.sizeHint());
    EXPECT_EQ(box.shownText(), entry);

    box.resize(box.sizeHint().width() / 2, box.sizeHint().height());
    const QString cut = box.shownText();
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(entry.startsWith(cut.chopped(1))) << cut.toStdString();
    (void)box.grab();  // paints without complaint
}

}  // namespace
}  // namespace quenmar::ui
