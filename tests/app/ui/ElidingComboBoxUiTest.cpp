// A popup box narrower than its chosen entry shows it cut with an ellipsis (or its shorter name, whole);
// wide enough, whole.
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

// An entry with a name of its own shows that name whole where the whole entry does not fit (a large font):
// "Verify full", not "Verify full: trusted CA and matching h…".
TEST(ElidingComboBox, AnEntryWithAShorterNameShowsTheNameWholeBeforeCuttingIt) {
    const QString entry = QStringLiteral("Verify full: trusted CA and matching host name");
    ElidingComboBox box;
    box.addItem(entry);
    box.setItemData(0, QStringLiteral("Verify full"), ElidingComboBox::shortTextRole);
    box.resize(box.sizeHint());
    EXPECT_EQ(box.shownText(), entry);
    box.resize(box.sizeHint().width() / 2, box.sizeHint().height());
    EXPECT_EQ(box.shownText(), "Verify full");
    EXPECT_EQ(box.currentText(), entry) << "read whole to a screen reader";
    box.resize(box.sizeHint().width() / 8, box.sizeHint().height());
    EXPECT_TRUE(box.shownText().endsWith(QChar(0x2026))) << box.shownText().toStdString();
}

}  // namespace
}  // namespace quenmar::ui
