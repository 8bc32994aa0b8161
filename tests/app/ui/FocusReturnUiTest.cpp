// Where the keyboard focus goes while a run holds the buttons that started it: a button disabled under the
// focus leaves it on the busy indicator, Stop pressed from the keyboard too, and when the run is over the
// focus is back on the run's button, never handed by Qt to whatever follows the indicator.
#include "app/ui/views/FocusReturn.h"

#include "app/ui/views/SpinningIndicator.h"
#include "app/ui/views/TabChain.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quenmar::ui {
namespace {

// A sheet as the website sheet is built: a row of buttons, Stop, the indicator, the report, Close.
struct Sheet {
    QWidget window;
    QPushButton* preview = new QPushButton(QStringLiteral("Preview"));
    QPushButton* index = new QPushButton(QStringLiteral("Add and Index"));
    QPushButton* stop = new QPushButton(QStringLiteral("Stop"));
    SpinningIndicator* spinner = new SpinningIndicator(16);
    QPlainTextEdit* report = new QPlainTextEdit;
    QPushButton* close = new QPushButton(QStringLiteral("Close"));
    FocusReturn focus{spinner};

    Sheet() {
        auto* buttons = new QHBoxLayout;
        for (QWidget* control : {static_cast<QWidget*>(preview), static_cast<QWidget*>(index),
                                 static_cast<QWidget*>(stop), static_cast<QWidget*>(spinner)})
            buttons->addWidget(control);
        auto* stack = new QVBoxLayout(&window);
        stack->addLayout(buttons);
        stack->addWidget(report);
        stack->addWidget(close);
        TabChain::inReadingOrder(&window);
        stop->setEnabled(false);
        window.show();
        window.activateWindow();
    }

    // A run started by `button`, pressed from the keyboard: the indicator turns, the buttons are off, Stop
    // on.
    void start(QPushButton* button) {
        button->setFocus(Qt::TabFocusReason);
        spinner->start();
        for (QPushButton* b : {preview, index, close}) focus.setEnabled(b, false);
        focus.setEnabled(stop, true);
    }
    // Stop reached by Tab and pressed: it stays off until the run is over.
    void pressStop() {
        stop->setFocus(Qt::TabFocusReason);
        focus.setEnabled(stop, false);
    }
    // The run is over: the buttons come back (those in `on`), Stop stays off, the indicator stops.
    void end(const QList<QPushButton*>& on) {
        for (QPushButton* b : on) focus.setEnabled(b, true);
        focus.release();
        spinner->stop();
        QApplication::processEvents();
    }
};

TEST(FocusReturn, StopPressedFromTheKeyboardGivesTheFocusBackToTheButtonThatStartedTheRun) {
    for (QPushButton* Sheet::*started : {&Sheet::preview, &Sheet::index}) {
        Sheet sheet;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet.window));
        sheet.start(sheet.*started);
        EXPECT_EQ(QApplication::focusWidget(), sheet.spinner);
        sheet.pressStop();
        EXPECT_EQ(QApplication::focusWidget(), sheet.spinner) << "Stop, pressed, threw the focus away";
        sheet.end({sheet.preview, sheet.index, sheet.close});
        EXPECT_EQ(QApplication::focusWidget(), sheet.*started);
    }
}

// The run's button stays off after the run (nothing to index any more): the focus goes to the nearest
// control before Stop that takes it, not past the indicator to the report.
TEST(FocusReturn, WithTheRunsButtonStillOffTheFocusStaysBesideStop) {
    Sheet sheet;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet.window));
    sheet.start(sheet.index);
    sheet.pressStop();
    sheet.end({sheet.preview, sheet.close});
    EXPECT_EQ(QApplication::focusWidget(), sheet.preview);
}

// A focus the person moved during the run stays where they put it.
TEST(FocusReturn, AFocusMovedDuringTheRunStaysWhereItWasPut) {
    Sheet sheet;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet.window));
    sheet.start(sheet.preview);
    sheet.report->setFocus(Qt::TabFocusReason);
    sheet.end({sheet.preview, sheet.index, sheet.close});
    EXPECT_EQ(QApplication::focusWidget(), sheet.report);

    Sheet stopped;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stopped.window));
    stopped.start(stopped.preview);
    stopped.pressStop();
    stopped.report->setFocus(Qt::TabFocusReason);
    stopped.end({stopped.preview, stopped.index, stopped.close});
    EXPECT_EQ(QApplication::focusWidget(), stopped.report);
}

}  // namespace
}  // namespace quenmar::ui
