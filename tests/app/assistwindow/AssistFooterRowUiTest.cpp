// The footer row: one line when it fits, wrapped lines when not, no view moved when the plan is the same,
// a new plan right after a view is hidden, and its picture.
#include "app/assistwindow/AssistViewTesting.h"
#include "app/assistwindow/core/AssistAccent.h"
#include "app/assistwindow/views/AssistChipButton.h"
#include "app/assistwindow/views/AssistFooterRow.h"
#include "app/assistwindow/views/AssistUsageRing.h"
#include "app/ui/views/SpinningIndicator.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

// Counts the moves and re-parentings of the views it watches.
class MoveCounter final : public QObject {
public:
    // Starts at zero and only grows. One re-parenting can raise it more than once, since a view
    // may then get both a parent change and a move, so it serves to prove that nothing happened
    // and not to count steps.
    int moves = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        // The filter is called before the view handles the event. Returning false passes the event
        // on, so watching a view doesn't change how it behaves.
        if (event->type() == QEvent::Move || event->type() == QEvent::ParentChange) ++moves;
        return false;
    }
};

// Builds a footer row from real widgets in a shown window. The views start without a parent: those
// the row places join the window's widget tree and are deleted with it, and the destructor deletes
// the others. Members are destroyed in reverse order, so `window` goes before `defaults`.
struct FooterFixture {
    test::FakePreferences defaults;
    QWidget* chips = new QWidget;
    AssistChipButton* system =
        new AssistChipButton(QStringLiteral("cylinder.split.1x2"), QStringLiteral("orders-db"));
    AssistChipButton* model = new AssistChipButton(QStringLiteral("cpu"), QStringLiteral("llama-3.1-70b"));
    AssistChipButton* files = new AssistChipButton(QStringLiteral("doc.on.doc"), QStringLiteral("2 files"));
    QComboBox* detail = new QComboBox;
    AssistUsageRing* ring = new AssistUsageRing;
    ui::SpinningIndicator* progress = new ui::SpinningIndicator;
    QList<QPushButton*> buttons;
    AssistFooterRow* row = nullptr;
    std::unique_ptr<QWidget> window;

    // The row takes its views ready-made, so chips, ring, spinner and buttons are set up first.
    // After construction the first plan is done and placed() can be read.
    explicit FooterFixture(int width) {
        auto* chipLayout = new QHBoxLayout(chips);
        chipLayout->setContentsMargins(0, 0, 0, 0);
        chipLayout->setSpacing(6);
        detail->addItems({QStringLiteral("Brief"), QStringLiteral("Normal"), QStringLiteral("Detailed")});
        detail->setCurrentIndex(2);
        detail->setFont(AssistChipButton::chipFont());
        for (QWidget* chip : {static_cast<QWidget*>(system), static_cast<QWidget*>(model),
                              static_cast<QWidget*>(files), static_cast<QWidget*>(detail)})
            chipLayout->addWidget(chip);
        ring->setUsage(0.31, AssistAccentPalette::resolve(ring->palette(), defaults));
        progress->start();
        for (const char* title : {"Replace selection", "Copy", "Clear", "Save Transcript…", "Close"})
            buttons.append(new QPushButton(QString::fromUtf8(title)));
        // Hidden before the row is built, so that the first plan already has to leave it out. An
        // explicit hide() also keeps it hidden when a parent is shown.
        buttons[0]->hide();
        // The chips are passed twice: as their container, which is placed as one view, and one by
        // one, so that the row can tell when each of them is hidden.
        row = new AssistFooterRow(chips, ring, progress, {buttons.begin(), buttons.end()},
                                  {system, model, files, detail});
        window = test::hostWindow(row, width);
        test::settle();
    }
    // A view the row leaves out of every line (the hidden button) has no parent to delete it.
    ~FooterFixture() {
        // This body runs before `window` is destroyed, so a placed view still has its parent here
        // and is left to the window. Deleting just the parentless ones means that no view leaks
        // and none is deleted twice.
        for (QWidget* view : all())
            if (!view->parentWidget()) delete view;
    }

    // The views a line can hold. The four chips are missing because they sit inside `chips` and
    // travel with it.
    QList<QWidget*> all() const {
        QList<QWidget*> views{chips, ring, progress};
        for (QPushButton* button : buttons) views.append(button);
        return views;
    }
    int visibleLines() const {
        int shown = 0;
        // isHidden() asks whether the line itself was hidden, whatever the state of its window.
        // The size of lineViews() would not do as a count, since containers no longer in use stay
        // in that list.
        for (const QWidget* line : row->lineViews()) shown += !line->isHidden();
        return shown;
    }
};

TEST(AssistFooterRow, AWideRowHoldsEverythingOnOneLine) {
    FooterFixture f(1100);
    // An assertion that stops the test, because the next line reads element 0.
    ASSERT_EQ(f.row->placed().size(), 1);
    const AssistFooterRow::Line& line = f.row->placed()[0];
    EXPECT_EQ(line.left, QList<QWidget*>{f.chips});
    // The order matters: ring, spinner, then the buttons as passed in. buttons[0] is absent
    // because the fixture hid it.
    const QList<QWidget*> right{f.ring, f.progress, f.buttons[1], f.buttons[2], f.buttons[3], f.buttons[4]};
    EXPECT_EQ(line.right, right);
    EXPECT_EQ(f.visibleLines(), 1);
    // Right-aligned: the last button ends at the row's right edge.
    EXPECT_EQ(f.buttons[4]->mapTo(f.row, QPoint(f.buttons[4]->width(), 0)).x(), f.row->width());
    EXPECT_EQ(f.chips->mapTo(f.row, QPoint(0, 0)).x(), 0);
}

TEST(AssistFooterRow, ANarrowRowWrapsTheButtonsUnderTheChips) {
    FooterFixture f(440);
    const QList<AssistFooterRow::Line>& lines = f.row->placed();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0].left, QList<QWidget*>{f.chips});
    EXPECT_EQ(lines[1].left, QList<QWidget*>{f.progress}) << "the spinner leads the first wrapped line";
    QList<QWidget*> wrapped;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (i > 1) {
            EXPECT_TRUE(lines[i].left.isEmpty());
        }
        wrapped += lines[i].right;
        // Right-aligned.
        QWidget* last = lines[i].right.last();
        EXPECT_EQ(last->mapTo(f.row, QPoint(last->width(), 0)).x(), f.row->width());
    }
    QList<QWidget*> expected;
    if (!lines[0].right.contains(f.ring)) expected.append(f.ring);
    expected += QList<QWidget*>{f.buttons[1], f.buttons[2], f.buttons[3], f.buttons[4]};
    EXPECT_EQ(wrapped, expected);
    // Planning afresh at the present width must give what is already placed, so the arrangement on
    // screen is not left over from an earlier width.
    EXPECT_EQ(f.row->placed(), f.row->plan(f.row->width()));
}

TEST(AssistFooterRow, ASecondLayoutAtTheSameWidthMovesNoView) {
    FooterFixture f(440);
    MoveCounter counter;
    for (QWidget* view : f.all()) view->installEventFilter(&counter);
    // Three ways to ask for a layout without changing anything: directly, through the window's
    // width, and by a resize to the same size.
    f.row->relayout();
    f.window->setFixedWidth(440);
    f.row->resize(f.row->size());
    test::settle();
    EXPECT_EQ(counter.moves, 0);
    // `counter` is declared after `f` and so is destroyed first. The filters are taken off while
    // both still exist.
    for (QWidget* view : f.all()) view->removeEventFilter(&counter);
}

TEST(AssistFooterRow, HidingAButtonPlansAgainAtOnce) {
    FooterFixture f(360);
    // A copy, so that it keeps the old lines when the row plans again.
    const QList<AssistFooterRow::Line> before = f.row->placed();
    // At least three lines are needed, so that hiding two buttons can free one.
    ASSERT_GE(before.size(), 3);
    const int linesBefore = f.visibleLines();
    f.buttons[1]->hide();
    f.buttons[2]->hide();
    test::settle();
    EXPECT_NE(f.row->placed(), before);
    EXPECT_EQ(f.row->placed(), f.row->plan(f.row->width()));
    EXPECT_LT(f.visibleLines(), linesBefore) << "the next line's buttons came up";
    for (const AssistFooterRow::Line& line : f.row->placed()) {
        EXPECT_FALSE(line.right.contains(f.buttons[1]));
        EXPECT_FALSE(line.right.contains(f.buttons[2]));
    }
    // A button shown again must come back by itself. Which line takes it is left open, since that
    // depends on the font.
    f.buttons[1]->show();
    test::settle();
    EXPECT_TRUE(
        std::any_of(f.row->placed().cbegin(), f.row->placed().cend(),
                    [&](const AssistFooterRow::Line& line) { return line.right.contains(f.buttons[1]); }));
}

TEST(AssistFooterRow, NothingVisibleMeansNoLine) {
    FooterFixture f(600);
    // Just the chips are hidden here, not their container, so the row has to look at the chips
    // themselves to find it empty.
    for (QWidget* chip : {static_cast<QWidget*>(f.system), static_cast<QWidget*>(f.model),
                          static_cast<QWidget*>(f.files), static_cast<QWidget*>(f.detail)})
        chip->hide();
    f.ring->hide();
    f.progress->hide();
    for (QPushButton* button : f.buttons) button->hide();
    test::settle();
    EXPECT_TRUE(f.row->placed().isEmpty()) << "a chips row whose chips are all hidden counts as absent";
    EXPECT_EQ(f.visibleLines(), 0);
    EXPECT_FALSE(f.row->lineViews().isEmpty()) << "containers are kept for later";
}

TEST(AssistFooterRow, Screenshots) {
    FooterFixture f(460);
    // The style is resolved from the chip's palette of the moment, so it must be resolved again
    // after a palette change. Chip and ring get the same style, and the usage is passed again
    // because setUsage takes both values together.
    test::restyleOnPaletteChange(*f.files, [&] {
        const AssistAccentPalette::Style style = AssistAccentPalette::resolve(f.files->palette(), f.defaults);
        f.files->apply(style);
        f.ring->setUsage(0.31, style);
    });
    test::fitWindow(*f.window);
    test::saveScreenshots(*f.window, QStringLiteral("assist-footer-wrapped"));
}

}  // namespace
}  // namespace quenmar
