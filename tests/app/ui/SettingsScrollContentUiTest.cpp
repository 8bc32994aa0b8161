// The settings tabs' scroll frame: its size hint is the content's whole height at the frame's width, a
// shorter frame scrolls vertically only, and every change of the content's size is announced with the frame
// as the poster; whatever takes the focus comes wholly into sight; the wheel scrolls the page past the
// boxes on it and steps a box only once it has the focus; the answer to a press comes into sight.
#include "app/ui/SettingsContentNotices.h"
#include "app/ui/views/SettingsScrollContent.h"
#include "app/ui/views/TonedLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <utility>

namespace quenmar::ui {
namespace {

// A column as the General tab has one: a wrapping paragraph and a block of a given height.
struct Column {
    QWidget* content = new QWidget;
    QLabel* paragraph =
        new QLabel(QStringLiteral("A paragraph long enough to wrap over more than one line when "
                                  "the column is narrow, which is what it is here."));
    QWidget* block = new QWidget;

    explicit Column(int blockHeight) {
        paragraph->setWordWrap(true);
        block->setFixedHeight(blockHeight);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(paragraph);
        layout->addWidget(block);
    }
    // Its height at a width.
    int height(int width = 300) const { return paragraph->heightForWidth(width) + block->height(); }
};

TEST(SettingsScrollContent, TheSizeHintIsTheWholeContentAndAShortFrameScrollsVerticallyOnly) {
    Column column(900);
    SettingsScrollContent frame(column.content);
    frame.resize(300, 200);
    frame.show();
    QApplication::processEvents();

    EXPECT_EQ(frame.sizeHint().height(), column.height());
    EXPECT_LT(frame.minimumSizeHint().height(), 200);
    EXPECT_TRUE(frame.verticalScrollBar()->isVisible());
    EXPECT_GT(frame.verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(frame.horizontalScrollBar()->isVisible());
    EXPECT_EQ(frame.horizontalScrollBar()->maximum(), 0);
    // The content is as wide as what is left beside the scroll bar, and as tall as it needs there.
    EXPECT_EQ(column.content->width(), frame.viewport()->width());
    EXPECT_EQ(column.content->height(), column.height(frame.viewport()->width()));

    // Tall enough: nothing scrolls.
    frame.resize(300, frame.sizeHint().height());
    QApplication::processEvents();
    EXPECT_FALSE(frame.verticalScrollBar()->isVisible());
    EXPECT_EQ(column.content->size(), QSize(300, column.height()));
}

TEST(SettingsScrollContent, AChangeOfTheContentsSizeIsAnnouncedWithTheFrameAsPoster) {
    Column column(100);
    SettingsScrollContent frame(column.content);
    frame.resize(300, 400);
    frame.show();
    QApplication::processEvents();
    QSignalSpy resized(&SettingsContentNotices::center(), &SettingsContentNotices::settingsContentDidResize);

    column.block->setFixedHeight(250);
    QApplication::processEvents();
    ASSERT_GE(resized.count(), 1);
    EXPECT_EQ(resized.last().at(0).value<QObject*>(), &frame);
    EXPECT_EQ(frame.sizeHint().height(), column.height());
    EXPECT_EQ(column.content->height(), column.height());

    // Hiding a part shrinks it too; the same size again announces nothing.
    resized.clear();
    column.paragraph->hide();
    QApplication::processEvents();
    EXPECT_EQ(resized.count(), 1);
    EXPECT_EQ(frame.sizeHint().height(), 250);
    resized.clear();
    column.block->setFixedHeight(250);
    QApplication::processEvents();
    EXPECT_EQ(resized.count(), 0);
}

// A field below the fold comes into sight whole, not only its text cursor (which is all Qt keeps in view of a
// line edit); of a box taller than the frame, its text cursor.
TEST(SettingsScrollContent, AFocusedControlComesWhollyIntoSight) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* spacer = new QWidget;
    spacer->setFixedHeight(400);
    auto* field = new QLineEdit;
    field->setFixedHeight(40);
    auto* tall = new QPlainTextEdit;
    tall->setFixedHeight(500);
    layout->addWidget(spacer);
    layout->addWidget(field);
    layout->addWidget(tall);
    SettingsScrollContent frame(content);
    frame.resize(300, 200);
    frame.show();
    QApplication::setActiveWindow(&frame);
    QApplication::processEvents();

    const auto inSight = [&](QWidget* control) {
        return QRect(control->mapTo(frame.viewport(), QPoint(0, 0)), control->size());
    };
    field->setFocus();
    QApplication::processEvents();
    EXPECT_GE(inSight(field).top(), 0);
    EXPECT_LE(inSight(field).bottom(), frame.viewport()->rect().bottom());
    tall->setFocus();
    QApplication::processEvents();
    const QRect cursor(tall->viewport()->mapTo(frame.viewport(), tall->cursorRect().topLeft()),
                       tall->cursorRect().size());
    EXPECT_TRUE(frame.viewport()->rect().contains(cursor));
}

// One notch of the wheel down, over the middle of `over`.
void wheelDown(QWidget* over) {
    const QPointF at(over->width() / 2.0, over->height() / 2.0);
    QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &wheel);
}

TEST(SettingsScrollContent, TheWheelScrollsPastBoxesAndStepsOnlyTheFocusedOne) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Verify full"), QStringLiteral("Prefer"), QStringLiteral("Insecure")});
    auto* editable = new QComboBox;
    editable->setEditable(true);
    editable->addItems({QStringLiteral("first"), QStringLiteral("second")});
    auto* spin = new QSpinBox;
    spin->setValue(5);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(50);
    auto* field = new QLineEdit;
    for (QWidget* control : std::initializer_list<QWidget*>{combo, editable, spin, slider, field})
        layout->addWidget(control);
    auto* spacer = new QWidget;
    spacer->setFixedHeight(900);
    layout->addWidget(spacer);
    SettingsScrollContent frame(content);
    frame.resize(300, 200);
    frame.show();
    QApplication::setActiveWindow(&frame);
    field->setFocus();
    QApplication::processEvents();

    // The wheel no longer hands such a control the focus (the platform would, before any filter).
    for (QWidget* control : std::initializer_list<QWidget*>{combo, editable, spin})
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus) << control->metaObject()->className();

    QScrollBar* bar = frame.verticalScrollBar();
    struct Case {
        const char* name;
        QWidget* over;
    };
    const Case cases[] = {{"box", combo},
                          {"editable box's text", editable->lineEdit()},
                          {"spin box", spin},
                          {"slider", slider}};
    for (const Case& c : cases) {
        bar->setValue(0);
        wheelDown(c.over);
        EXPECT_GT(bar->value(), 0) << c.name << ": the page did not scroll";
    }
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(editable->currentIndex(), 0);
    EXPECT_EQ(spin->value(), 5);
    EXPECT_EQ(slider->value(), 50);

    // Once focused, a control takes the wheel and the page stays.
    bar->setValue(0);
    combo->setFocus();
    wheelDown(combo);
    EXPECT_EQ(combo->currentIndex(), 1);
    spin->setFocus();
    wheelDown(spin);
    EXPECT_EQ(spin->value(), 4);
    EXPECT_EQ(bar->value(), 0);
}

// After a press on one of its buttons the page brings each new status of its into sight, whole, as tall as
// its new text makes it; a status nobody asked for, or one after the person acted again in the window, or
// after the button went, or after a press on another window's page, leaves the page where it is. What
// another window (a dialog the press opened) takes otherwise is part of the press.
TEST(SettingsScrollContent, TheAnswerToAPressComesWhollyIntoSightUntilThePersonActsAgain) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* button = new QPushButton(QStringLiteral("Test"));
    auto* field = new QLineEdit;
    auto* spacer = new QWidget;
    spacer->setFixedHeight(600);
    auto* status = new StatusLine;
    layout->addWidget(button);
    layout->addWidget(field);
    layout->addWidget(spacer);
    layout->addWidget(status);
    SettingsScrollContent frame(content);
    frame.resize(300, 200);
    frame.show();
    QApplication::setActiveWindow(&frame);
    QApplication::processEvents();
    QWidget dialog;
    auto* dialogButton = new QPushButton(QStringLiteral("OK"), &dialog);
    dialog.show();
    QScrollBar* bar = frame.verticalScrollBar();
    const auto wholeInSight = [&] {
        return frame.viewport()->rect().contains(
            QRect(status->mapTo(frame.viewport(), QPoint(0, 0)), status->size()));
    };
    const QString threeLines = QStringLiteral("The answer,\non three\nlines.");
    const auto answer = [&](const QString& text) {
        bar->setValue(0);
        status->setStatus(text, Tone::secondary);
        QApplication::processEvents();
    };

    answer(QStringLiteral("Nobody asked."));
    EXPECT_EQ(bar->value(), 0);
    QTest::mouseClick(button, Qt::LeftButton);
    answer(threeLines);
    EXPECT_TRUE(wholeInSight());
    // Also the same text again, for a press made again.
    QTest::keyClick(button, Qt::Key_Space);
    answer(threeLines);
    EXPECT_TRUE(wholeInSight());
    // A key in a dialog is part of the press; one in the page's window is another act.
    QTest::keyClick(dialogButton, Qt::Key_Space);
    answer(QStringLiteral("After the dialog."));
    EXPECT_TRUE(wholeInSight());
    QTest::keyClick(field, Qt::Key_A);
    answer(QStringLiteral("After typing."));
    EXPECT_EQ(bar->value(), 0);
    // A press on another window's page (a sheet's) waits there.
    auto* sheetButton = new QPushButton(QStringLiteral("Preview"));
    SettingsScrollContent sheet(sheetButton);
    sheet.show();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(sheetButton, Qt::LeftButton);
    answer(QStringLiteral("After a press on the sheet."));
    EXPECT_EQ(bar->value(), 0);
    QTest::mouseClick(button, Qt::LeftButton);
    wheelDown(frame.viewport());
    answer(QStringLiteral("After the wheel."));
    EXPECT_EQ(bar->value(), 0);
    QTest::mouseClick(button, Qt::LeftButton);
    button->hide();
    answer(QStringLiteral("After the button went."));
    EXPECT_EQ(bar->value(), 0);
}

// Only a key that presses the button makes the page wait: Tab or an arrow on a button (moving between
// tiles) is the person moving on, and a status that comes later leaves the page where they are (it was
// pulled to the status by any key on a button).
TEST(SettingsScrollContent, OnlyAKeyThatPressesAButtonMakesThePageWait) {
    const QList<std::pair<Qt::Key, bool>> keys{
        {Qt::Key_Space, true}, {Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Select, true},
        {Qt::Key_Tab, false},  {Qt::Key_Right, false}, {Qt::Key_Down, false}, {Qt::Key_Backtab, false},
    };
    for (const auto& [key, presses] : keys) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        auto* tile = new QPushButton(QStringLiteral("Tile"));
        // Return and Enter press it, as they press the focused button of a sheet or the settings window.
        tile->setAutoDefault(true);
        auto* spacer = new QWidget;
        spacer->setFixedHeight(600);
        auto* status = new StatusLine;
        layout->addWidget(tile);
        layout->addWidget(new QPushButton(QStringLiteral("Next tile")));
        layout->addWidget(spacer);
        layout->addWidget(status);
        SettingsScrollContent frame(content);
        frame.resize(300, 200);
        frame.show();
        QApplication::setActiveWindow(&frame);
        QApplication::processEvents();
        tile->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tile, key);
        QScrollBar* bar = frame.verticalScrollBar();
        bar->setValue(0);
        status->setStatus(QStringLiteral("Loaded 2 models."), Tone::secondary);
        QApplication::processEvents();
        EXPECT_EQ(bar->value() > 0, presses);
    }
}

// A reader landing in the text of a box one can type in hears the box's name: its label's, or its own.
TEST(SettingsScrollContent, TheTextOfAnEditableBoxIsNamedAsTheBox) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* label = new QLabel(QStringLiteral("&Model"));
    auto* labelled = new QComboBox;
    labelled->setEditable(true);
    label->setBuddy(labelled);
    auto* named = new QComboBox;
    named->setEditable(true);
    named->setAccessibleName(QStringLiteral("Backend"));
    layout->addWidget(label);
    layout->addWidget(labelled);
    layout->addWidget(named);
    SettingsScrollContent frame(content);
    frame.show();
    QApplication::processEvents();
    EXPECT_EQ(labelled->lineEdit()->accessibleName(), QStringLiteral("Model"));
    EXPECT_EQ(named->lineEdit()->accessibleName(), QStringLiteral("Backend"));
}

}  // namespace
}  // namespace quenmar::ui
