// The alert box: texts, buttons in order, keys, destructive colouring, and its pictures.
#include "app/ui/ColorRoles.h"
#include "app/ui/views/AlertBox.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace quenmar::ui {
namespace {

using test::child;

// The destructive button stands first, at index 0, and Cancel at index 1; the tests below count on
// that order. The second value of a button marks it as destructive, and the warning style gives
// the box its icon.
Alert closeAlert() {
    return {QStringLiteral("Close “Research notes”?"),
            QStringLiteral(
                "Its conversation will be deleted permanently, including the copy kept on this computer."),
            {{QStringLiteral("Close and Delete"), true}, {.title = QStringLiteral("Cancel")}},
            AlertStyle::warning};
}

// Nothing here is destructive and no text or style is set. The key tests rely on the indexes: Save
// 0, Don't Save 1, Cancel 2.
Alert saveAlert() {
    return {.title = QStringLiteral("Save the transcript?"),
            .buttons = {{.title = QStringLiteral("Save")},
                        {.title = QStringLiteral("Don't Save")},
                        {.title = QStringLiteral("Cancel")}}};
}

TEST(AlertBox, ShowsTheTextsAndTheButtonsInTheAlertsOrder) {
    AlertBox box(saveAlert());
    EXPECT_EQ(child<QPushButton>(&box, QStringLiteral("alertButton0"))->text(), QStringLiteral("Save"));
    EXPECT_EQ(child<QPushButton>(&box, QStringLiteral("alertButton1"))->text(), QStringLiteral("Don't Save"));
    EXPECT_EQ(child<QPushButton>(&box, QStringLiteral("alertButton2"))->text(), QStringLiteral("Cancel"));
    // With nothing destructive the first button is the default, while Escape goes to Cancel
    // although it stands last.
    EXPECT_EQ(box.defaultButton(), box.buttonAt(0));
    EXPECT_EQ(box.escapeButton(), box.buttonAt(2));
    EXPECT_EQ(box.icon(), QMessageBox::NoIcon);
    EXPECT_EQ(AlertBox(closeAlert()).icon(), QMessageBox::Warning);
    // The box was not shown or pressed, so the answer must still be the value that stands for no
    // button rather than index 0, which would read as Save.
    EXPECT_EQ(box.answer(), noButton);

    // An alert given no buttons still needs a way out, so the box supplies one.
    AlertBox plain(Alert{.title = QStringLiteral("Done.")});
    ASSERT_EQ(plain.buttons().size(), 1);
    EXPECT_EQ(plain.buttonAt(0)->text(), QStringLiteral("OK"));

    // The title bar says which alert it is, not only whose, on one line.
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Save the transcript?"));
    // A line break in the alert's title becomes a space in the window title.
    EXPECT_EQ(AlertBox(Alert{.title = QStringLiteral("Quit Quenmar?\nA paste waits.")}).windowTitle(),
              QStringLiteral("Quit Quenmar? A paste waits."));
}

TEST(AlertBox, TextsShowAsTypedNotAsMarkup) {
    AlertBox box(Alert{.title = QStringLiteral("Remove <b>draft</b> & more?"),
                       .text = QStringLiteral("Line one\n<i>line</i> two")});
    box.show();
    // A label may hold rich text, so its raw text is not what the user sees. Rich labels are
    // rendered through a text document and read back plain: had the title been passed on
    // unescaped, "<b>draft</b>" would come back as "draft" and the search below would fail. Other
    // labels of the box merely add entries to the list.
    QStringList shown;
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        QTextDocument document;
        document.setHtml(label->text());
        shown.append(label->textFormat() == Qt::PlainText ? label->text() : document.toPlainText());
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("Remove <b>draft</b> & more?")))
        << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Line one\n<i>line</i> two")))
        << shown.join(u'|').toStdString();

    // A reader hears the same texts, not the markup they are shown with.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Remove <b>draft</b> & more?"));
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("Line one\n<i>line</i> two"));
}

TEST(AlertBox, KeysAndClicksAnswerWithTheButtonsIndex) {
    struct Case {
        const char* what;
        std::function<void(AlertBox&)> act;
        AlertAnswer expected;
    };
    // The alert has three buttons, so the three ways of answering give three different indexes,
    // and a mix-up between the default, Cancel and a clicked button shows.
    const Case cases[] = {
        {"Return", [](AlertBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, 0},
        {"Escape", [](AlertBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, 2},
        {"click", [](AlertBox& box) { QTest::mouseClick(box.buttonAt(1), Qt::LeftButton); }, 1},
    };
    // A new box for each case, since an answer stays with its box. The spy is attached before the
    // action and wants exactly one signal, so a key handled twice fails even if the answer is
    // right.
    for (const Case& c : cases) {
        AlertBox box(saveAlert());
        box.show();
        QSignalSpy finished(&box, &QDialog::finished);
        c.act(box);
        EXPECT_EQ(finished.size(), 1) << c.what;
        EXPECT_EQ(box.answer(), c.expected) << c.what;
    }
}

// One Return never deletes: a destructive button is never the default, and the keyboard does not start on
// it; Cancel (else the first safe button) takes Return instead. Alerts without one keep their first button.
TEST(AlertBox, ReturnAndTheFirstFocusNeverGoToADestructiveButton) {
    const AlertButton cancel{QStringLiteral("Cancel")};
    const AlertButton keep{QStringLiteral("Keep Them")};
    const AlertButton remove{QStringLiteral("Delete"), true};
    struct Case {
        const char* what;
        QList<AlertButton> buttons;
        AlertAnswer onReturn;
    };
    // The expected index follows from the order. In remove, keep, cancel the first button is
    // destructive, so Return goes to Cancel at 2, not to the nearer safe button at 1. In keep,
    // remove, cancel the first button is already safe and stays the default at 0, although there
    // is a Cancel.
    const Case cases[] = {
        {"a destructive first button and Cancel", closeAlert().buttons, 1},
        {"Cancel before the safe choice", {remove, keep, cancel}, 2},
        {"no Cancel: the first safe button", {remove, keep}, 1},
        {"a destructive button after a safe first one", {keep, remove, cancel}, 0},
        {"nothing destructive", saveAlert().buttons, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Alert alert = closeAlert();
        alert.buttons = c.buttons;
        AlertBox box(alert);
        box.show();
        // Keyboard focus takes effect in the active window, so the box is activated before its
        // focus is looked at and Return is sent.
        QApplication::setActiveWindow(&box);
        EXPECT_EQ(box.defaultButton(), box.buttonAt(c.onReturn));
        // The default and the focus are checked apart because a focused button in a dialog can
        // take Return in place of the default one, and Space presses whatever has the focus.
        EXPECT_EQ(box.focusWidget(), box.buttonAt(c.onReturn)) << "the keyboard starts elsewhere";
        QTest::keyClick(&box, Qt::Key_Return);
        EXPECT_EQ(box.answer(), c.onReturn);
    }
}

TEST(AlertBox, DestructiveButtonsAreRedInBothPalettes) {
    AlertBox box(closeAlert());
    box.show();
    // The palette belongs to the whole application, so it is kept here and put back at the end.
    // The checks between are EXPECTs, which do not leave the test early and skip that.
    const QPalette original = QApplication::palette();
    for (const QPalette& palette : {test::lightPalette(), test::darkPalette()}) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();  // widgets hear of an application palette through the event loop
        const bool dark = ColorRoles(palette).isDark();
        // The Active group is named outright, so the result does not depend on whether the box is
        // the active window.
        EXPECT_EQ(box.buttonAt(0)->palette().color(QPalette::Active, QPalette::ButtonText), fixedRed(dark));
        // Cancel keeps the palette's own text colour, which shows that the red is set per button
        // and not on the whole box.
        EXPECT_EQ(box.buttonAt(1)->palette().color(QPalette::Active, QPalette::ButtonText),
                  palette.color(QPalette::Active, QPalette::ButtonText));
    }
    QApplication::setPalette(original);
}

TEST(AlertBox, AnAccessoryStandsUnderTheTextAboveTheButtons) {
    AlertBox box(Alert{.title = QStringLiteral("Add a central store"),
                       .text = QStringLiteral("A PostgreSQL with the pgvector extension."),
                       .buttons = {{.title = QStringLiteral("Add")}, {.title = QStringLiteral("Cancel")}}});
    // Made without a parent: the box takes it as its child, as checked below, and so deletes it.
    // Its size is fixed, so the layout cannot squeeze it and has to make room.
    auto* accessory = new QWidget;
    accessory->setFixedSize(520, 90);
    box.setAccessory(accessory);
    box.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(box.accessory(), accessory);
    EXPECT_EQ(accessory->parentWidget(), &box);
    // This is the object name Qt itself gives the informative text of a message box. Should it
    // change, the assertion stops the test before the null pointer is used.
    const QLabel* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(text, nullptr);
    EXPECT_GE(accessory->y(), text->geometry().bottom());
    // The text and the accessory are placed in the box's own coordinates, but a button lies inside
    // a button row, so its position is mapped to the box before the two are compared.
    EXPECT_LE(accessory->geometry().bottom(), box.buttonAt(0)->mapTo(&box, QPoint(0, 0)).y());
    EXPECT_EQ(accessory->x(), text->x()) << "in the text's column";
    EXPECT_GE(box.width(), accessory->geometry().right()) << "the box widens to hold it";
    // Return still answers with the first button.
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.answer(), 0);
}

// An alert opens whole on its screen and clear of a window of ours that floats on top (the rewrite panel by
// the pointer in the middle of the screen): without a window manager nothing keeps the alert over it.
TEST(AlertBox, OpensWholeOnTheScreenClearOfAFloatingWindow) {
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    // The floating window is 300 by 400. The first place covers the middle of the screen, from 150
    // left and above it to 150 right and 250 below; the second fills the top left corner; the
    // third starts 120 under the centre, and whatever would hang over the screen's edge is cut off
    // by the intersection.
    for (const QPoint& at :
         {area.center() - QPoint(150, 150), area.topLeft(), area.center() + QPoint(0, 120)}) {
        SCOPED_TRACE(at.x());
        QWidget floating(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        floating.setGeometry(QRect(at, QSize(300, 400)).intersected(area));
        floating.show();
        AlertBox box(closeAlert());
        box.show();
        QApplication::processEvents();
        const QRect frame = box.frameGeometry();
        // Frames are compared rather than contents, so a title bar off the screen or under the
        // floating window would count too.
        EXPECT_TRUE(area.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_FALSE(frame.intersects(floating.frameGeometry()))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
}

TEST(AlertBox, Screenshots) {
    AlertBox box(closeAlert());
    const test::Screenshots shots = test::saveScreenshots(box, QStringLiteral("alert"));
    // A null picture has no pixels or size to compare, so the test ends here if one could not be
    // made.
    ASSERT_FALSE(shots.light.isNull());
    ASSERT_FALSE(shots.dark.isNull());
    EXPECT_EQ(shots.light.size(), shots.dark.size());
    // The window background of each picture is the palette's.
    const QPoint corner(2, shots.light.height() - 3);
    // For a picture 200 high the point is (2, 197), close to the bottom left corner, where the
    // box's margin shows the bare background.
    EXPECT_EQ(shots.light.pixelColor(corner), test::lightPalette().color(QPalette::Window));
    EXPECT_EQ(shots.dark.pixelColor(corner), test::darkPalette().color(QPalette::Window));
    // This also relies on the application having had the light palette before the pictures were
    // taken.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), test::lightPalette().color(QPalette::Window))
        << "the screenshots put the application's palette back";
}

}  // namespace
}  // namespace quenmar::ui
