// The composer: Return and Shift-Return, the key interceptor, the question counter and its hint, the
// height, the disabled state, file drops, and its pictures.
#include "app/assistwindow/AssistViewTesting.h"
#include "app/assistwindow/core/AssistAccent.h"
#include "app/assistwindow/views/AssistCircleButton.h"
#include "app/assistwindow/views/AssistComposer.h"
#include "app/assistwindow/views/AssistDrawing.h"
#include "app/ui/SymbolIcons.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

using test::FakePreferences;

// Hosts one composer in a window 560 wide and records what its callbacks hand out. Members are
// destroyed in reverse order, so the preferences declared first outlive the window. The composer
// is a plain pointer that the fixture itself does not delete.
struct ComposerFixture {
    FakePreferences defaults;
    std::unique_ptr<QWidget> window;
    AssistComposer* composer = nullptr;
    QStringList submitted;
    QList<QList<QUrl>> dropped;

    explicit ComposerFixture(std::optional<QJsonValue> stored = std::nullopt) {
        // Stored before the composer is built, so that the composer starts from this count.
        if (stored) defaults.setValue(AssistComposer::askedKey, *stored);
        composer = new AssistComposer(defaults);
        // Both callbacks capture this, so a fixture has to stay where it was constructed; a copy
        // or a move would leave them writing to the old object.
        composer->onSubmit = [this](const QString& text) { submitted.append(text); };
        composer->onFilesDropped = [this](const QList<QUrl>& files) { dropped.append(files); };
        window = test::hostWindow(composer, 560);
        composer->textEdit()->setFocus();
    }

    // Line breaks are typed as Shift-Return.
    void type(const QString& text) {
        // A leading break gives an empty first part, so "\nsecond" starts with Shift-Return and
        // then types the word.
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) press(Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClicks(composer->textEdit(), lines[i]);
        }
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(composer->textEdit(), key, modifiers);
    }
    // Tells "nothing stored" apart from a stored zero, which asked() reports alike as 0.
    std::optional<QJsonValue> storedCount() const { return defaults.userValue(AssistComposer::askedKey); }
};

TEST(AssistComposer, ReturnSendsTheTrimmedTextAndShiftReturnBreaksTheLine) {
    struct Case {
        const char* what;
        QString typed;
        Qt::KeyboardModifiers modifiers;
        QStringList submitted;
        QString textAfter;
        int askedAfter;
    };
    // Three things are told apart: the text handed out is trimmed, the text left in the field
    // keeps its blanks, and the count rises only when something was sent. Blanks alone and
    // Shift-Return leave it at 0.
    const Case cases[] = {
        {"a command with blanks around it",
         QStringLiteral("  /help  "),
         Qt::NoModifier,
         {QStringLiteral("/help")},
         QStringLiteral("  /help  "),
         1},
        {"a question",
         QStringLiteral("Why is it slow?"),
         Qt::NoModifier,
         {QStringLiteral("Why is it slow?")},
         QStringLiteral("Why is it slow?"),
         1},
        {"only blanks", QStringLiteral("   "), Qt::NoModifier, {}, QStringLiteral("   "), 0},
        {"Shift-Return", QStringLiteral("first"), Qt::ShiftModifier, {}, QStringLiteral("first\n"), 0},
        {"Enter on the keypad",
         QStringLiteral("sum"),
         Qt::KeypadModifier,
         {QStringLiteral("sum")},
         QStringLiteral("sum"),
         1},
    };
    for (const Case& c : cases) {
        ComposerFixture f;
        f.type(c.typed);
        // Qt has a key code of its own for Enter on the keypad, so the modifier of the case also
        // selects the key.
        f.press(c.modifiers.testFlag(Qt::KeypadModifier) ? Qt::Key_Enter : Qt::Key_Return, c.modifiers);
        EXPECT_EQ(f.submitted, c.submitted) << c.what;
        // The composer never empties itself: its owner does.
        EXPECT_EQ(f.composer->text(), c.textAfter) << c.what;
        EXPECT_EQ(f.composer->asked(), c.askedAfter) << c.what;
    }

    ComposerFixture f;
    // By the last Return the field holds a blank and two line breaks. Trimming leaves nothing, so
    // nothing is sent and no count is stored, not even a zero.
    f.type(QStringLiteral(" \n"));
    f.press(Qt::Key_Return, Qt::ShiftModifier);
    f.press(Qt::Key_Return);
    EXPECT_TRUE(f.submitted.isEmpty()) << "line breaks only";
    EXPECT_EQ(f.storedCount(), std::nullopt);
}

TEST(AssistComposer, TheKeyInterceptorSeesTheCommandsFirst) {
    ComposerFixture f;
    QList<std::pair<AssistComposer::Command, bool>> seen;
    bool handle = true;
    // The return value decides what happens next: true ends the handling of the key, false lets
    // the field carry on. It is read through a reference, so changing handle below switches the
    // behaviour without a new interceptor.
    f.composer->keyInterceptor = [&](AssistComposer::Command command, bool shift) {
        seen.append({command, shift});
        return handle;
    };
    f.type(QStringLiteral("ab"));
    // Starts the record afresh, so that it holds just the six keys pressed below.
    seen.clear();
    using C = AssistComposer::Command;
    f.press(Qt::Key_Up);
    f.press(Qt::Key_Down);
    f.press(Qt::Key_Tab);
    f.press(Qt::Key_Escape);
    f.press(Qt::Key_Return);
    f.press(Qt::Key_Return, Qt::ShiftModifier);
    // Return and Shift-Return arrive as the same command and differ only in the shift flag, so an
    // interceptor has to look at the flag to tell them apart.
    const QList<std::pair<C, bool>> expected{{C::moveUp, false},        {C::moveDown, false},
                                             {C::insertTab, false},     {C::cancel, false},
                                             {C::insertNewline, false}, {C::insertNewline, true}};
    EXPECT_EQ(seen, expected);
    // Handled: neither sent nor a line added, no tab typed.
    EXPECT_TRUE(f.submitted.isEmpty());
    EXPECT_EQ(f.composer->text(), QStringLiteral("ab"));

    // Not handled: the field does its own work, and Tab leaves it, typing nothing.
    handle = false;
    f.window->activateWindow();
    // A widget in an inactive window has no focus as far as hasFocus() is concerned. Without this
    // wait the check after Tab could pass although the focus had not moved.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    f.composer->textEdit()->setFocus();
    f.press(Qt::Key_Tab);
    EXPECT_EQ(f.composer->text(), QStringLiteral("ab"));
    EXPECT_FALSE(f.composer->textEdit()->hasFocus());
    // QTest delivers the key straight to the widget it is given, so Return reaches the text edit
    // even though Tab has just moved the focus away.
    f.press(Qt::Key_Return);
    EXPECT_EQ(f.submitted, QStringList{QStringLiteral("ab")});
    // Other keys never reach it.
    seen.clear();
    f.type(QStringLiteral("c"));
    f.press(Qt::Key_Left);
    EXPECT_TRUE(seen.isEmpty());
}

TEST(AssistComposer, TheHintDropsTheKeyHelpAfterTheFifthQuestion) {
    struct Case {
        const char* what;
        std::optional<QJsonValue> stored;
        int asked;
    };
    // A stored string does not count as a number, even "7", and reads as 0. Four and seven lie on
    // either side of the limit of five.
    const Case cases[] = {
        {"nothing stored", std::nullopt, 0},
        {"not a number", QJsonValue(QStringLiteral("7")), 0},
        {"four", QJsonValue(4), 4},
        {"seven", QJsonValue(7), 7},
    };
    for (const Case& c : cases) {
        ComposerFixture f(c.stored);
        EXPECT_EQ(f.composer->asked(), c.asked) << c.what;
        EXPECT_EQ(f.composer->hint(), c.asked < 5 ? AssistComposer::longHint : AssistComposer::shortHint)
            << c.what;
        EXPECT_TRUE(f.composer->placeholder()->isVisible()) << c.what;
    }

    // One question away from the limit: sending it stores 5 and changes the hint at once, without
    // building a new composer.
    ComposerFixture four(QJsonValue(4));
    four.type(QStringLiteral("fifth"));
    EXPECT_FALSE(four.composer->placeholder()->isVisible()) << "hidden while there is text";
    four.press(Qt::Key_Return);
    EXPECT_EQ(four.storedCount(), QJsonValue(5));
    EXPECT_EQ(four.composer->hint(), AssistComposer::shortHint);
    const int writes = four.defaults.changeCount();
    // The field still holds "fifth", because sending does not empty it, so this Return sends a
    // second question.
    four.press(Qt::Key_Return);
    EXPECT_EQ(four.defaults.changeCount(), writes) << "saturated at 5: never written again";

    // A stored count above five stays as it is: it is neither lowered to 5 nor raised to 8.
    ComposerFixture seven(QJsonValue(7));
    seven.type(QStringLiteral("q"));
    seven.press(Qt::Key_Return);
    EXPECT_EQ(seven.storedCount(), QJsonValue(7));
    EXPECT_EQ(seven.composer->asked(), 7);
}

TEST(AssistComposer, GrowsWithItsTextUpTo132ThenScrolls) {
    ComposerFixture f;
    // An empty field already has the smallest height, and the composer is exactly as high as its
    // field.
    EXPECT_EQ(f.composer->fieldHeight(), 46);
    EXPECT_EQ(f.composer->height(), 46);
    QStringList lines;
    // The height limit leaves 132 - 26 = 106 for text, far less than twenty lines need, so a
    // scroll range has to appear.
    for (int i = 1; i <= 20; ++i) lines.append(QStringLiteral("line %1").arg(i));
    f.type(lines.join(QLatin1Char('\n')));
    EXPECT_EQ(f.composer->fieldHeight(), 132);
    EXPECT_EQ(f.composer->height(), 132);
    EXPECT_GT(f.composer->textEdit()->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
    f.press(Qt::Key_Return, Qt::ShiftModifier);
    // cursorRect() is given in viewport coordinates, so lying inside the viewport's rectangle
    // means the caret can be seen.
    EXPECT_TRUE(f.composer->textEdit()->viewport()->rect().contains(f.composer->textEdit()->cursorRect()))
        << "a line broken at the end is scrolled into view";
    // Replaces everything with a single line to show that the height also shrinks again, all the
    // way back to 46.
    f.composer->textEdit()->selectAll();
    f.press(Qt::Key_Backspace);
    f.type(QStringLiteral("one line"));
    EXPECT_EQ(f.composer->fieldHeight(), 46);

    f.type(QStringLiteral("\nsecond"));
    const qreal two = f.composer->fieldHeight();
    // Only bounds are checked, because the height of two lines depends on the font in use.
    EXPECT_GT(two, 46);
    EXPECT_LT(two, 132);

    // The rule itself: 26 of insets, held to 46 through 132, changes of half a pixel or less ignored.
    EXPECT_EQ(AssistComposer::heightFor(0), 46);
    // Worked through: 40 + 26 = 66 lies within the limits and is kept, while 0 + 26 = 26 is raised
    // to 46 and 500 + 26 = 526 is cut to 132.
    EXPECT_EQ(AssistComposer::heightFor(40), 66);
    EXPECT_EQ(AssistComposer::heightFor(500), 132);
    // The first argument is the present height of the field, the second the new height of its
    // text. 40.4 gives 66.4 and 40.5 gives 66.5, at most half a pixel away from 66, so there is no
    // new height; 40.6 gives 66.6, which is far enough.
    EXPECT_EQ(AssistComposer::nextHeight(66, 40.4), std::nullopt);
    EXPECT_EQ(AssistComposer::nextHeight(66, 40.5), std::nullopt);
    EXPECT_EQ(AssistComposer::nextHeight(66, 40.6), std::optional<qreal>(66.6));
    // 10 + 26 = 36 is raised to 46 before the comparison, so it equals the present height and
    // nothing changes.
    EXPECT_EQ(AssistComposer::nextHeight(46, 10), std::nullopt);
}

TEST(AssistComposer, WhileDisabledTypingThePlusButtonAndClicksDoNothing) {
    ComposerFixture f;
    int menus = 0;
    // Counting the calls shows whether a menu was asked for at all, which is stricter than looking
    // for one on the screen.
    f.composer->plusMenuProvider = [&] {
        ++menus;
        return new QMenu;
    };
    f.composer->setComposerEnabled(false);
    f.type(QStringLiteral("typed"));
    f.press(Qt::Key_Return);
    EXPECT_EQ(f.composer->text(), QString());
    EXPECT_TRUE(f.submitted.isEmpty());
    // Tries both ways to the menu, the button and the direct call; neither may reach the provider
    // while the composer is disabled.
    QTest::mouseClick(f.composer->plusButton(), Qt::LeftButton);
    f.composer->showPlusMenu();
    EXPECT_EQ(menus, 0);
    // The fixture gave the text edit the focus, so it is taken away first; otherwise the click
    // could not be shown to leave it alone. The point clicked is 4 from the right and top edges,
    // on the frame.
    f.composer->textEdit()->clearFocus();
    QTest::mouseClick(f.composer, Qt::LeftButton, Qt::NoModifier, QPoint(f.composer->width() - 4, 4));
    EXPECT_FALSE(f.composer->textEdit()->hasFocus());
    for (QWidget* faded :
         {static_cast<QWidget*>(f.composer->textEdit()), static_cast<QWidget*>(f.composer->placeholder()),
          static_cast<QWidget*>(f.composer->plusButton())})
        EXPECT_DOUBLE_EQ(assistviews::viewOpacity(*faded), 0.55) << faded->objectName().toStdString();

    // Enabling has to undo each effect: the opacity returns to 1, the menu is asked for, and the
    // same click on the frame now gives the field the focus.
    f.composer->setComposerEnabled(true);
    EXPECT_DOUBLE_EQ(assistviews::viewOpacity(*f.composer->textEdit()), 1.0);
    f.composer->showPlusMenu();
    EXPECT_EQ(menus, 1);
    QTest::mouseClick(f.composer, Qt::LeftButton, Qt::NoModifier, QPoint(f.composer->width() - 4, 4));
    EXPECT_TRUE(f.composer->textEdit()->hasFocus()) << "a click on the frame places the caret";
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// An empty part is not set at all, so the data carries only the formats under test. The caller
// owns the result and has to keep it alive while events are sent, since drag events hold a bare
// pointer to it.
std::unique_ptr<QMimeData> filesAndText(const QList<QUrl>& urls, const QString& text = {}) {
    auto data = std::make_unique<QMimeData>();
    if (!urls.isEmpty()) data->setUrls(urls);
    if (!text.isEmpty()) data->setText(text);
    return data;
}

// Sends a drag over `target` and drops it there; whether the drag and the drop were accepted.
std::pair<bool, bool> dragAndDrop(QWidget* target, const QMimeData& data) {
    // The events are sent directly and handled before sendEvent() returns, so no real drag is
    // running. The drop is sent even if the drag was refused, which makes the two results
    // independent of each other.
    const QPoint at(6, 6);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

TEST(AssistComposer, DropsOfFilesAreHandedOnInOrderOnlyWhileEnabled) {
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/tmp/a report.pdf"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/tmp/b.csv"));
    const QUrl web(QStringLiteral("https://example.org/page"));
    struct Case {
        const char* what;
        bool enabled;
        bool onTextArea;
        QList<QUrl> urls;
        bool accepted;
        // One inner list for each call of the callback: {{a, b}} means a single call with both
        // files, not two calls.
        QList<QList<QUrl>> handed;
    };
    const Case cases[] = {
        {"text area, enabled", true, true, {a, b}, true, {{a, b}}},
        {"frame, enabled", true, false, {b, a}, true, {{b, a}}},
        {"addresses that are not files are left out", true, true, {web, a}, true, {{a}}},
        {"frame, disabled", false, false, {a}, false, {}},
        // A question is running: a file added now would change the sources it reads.
        {"text area, disabled", false, true, {a, b}, false, {}},
    };
    for (const Case& c : cases) {
        ComposerFixture f;
        f.composer->setComposerEnabled(c.enabled);
        // A scroll area receives drag events through its viewport, so that is the target for the
        // text area; the frame is the composer itself.
        QWidget* target =
            c.onTextArea ? f.composer->textEdit()->viewport() : static_cast<QWidget*>(f.composer);
        const auto data = filesAndText(c.urls);
        const auto [entered, dropped] = dragAndDrop(target, *data);
        EXPECT_EQ(entered, c.accepted) << c.what;
        EXPECT_EQ(dropped, c.accepted) << c.what;
        EXPECT_EQ(f.dropped, c.handed) << c.what;
        // Dropped addresses must not turn up as text in the field either, whether the drop was
        // taken or refused.
        EXPECT_EQ(f.composer->text(), QString()) << c.what;
    }
}

TEST(AssistComposer, DropOfPlainTextOnTheTextAreaInsertsIt) {
    ComposerFixture f;
    // Without addresses in the data the drop belongs to the field: its text is inserted and the
    // file callback stays silent.
    const auto text = filesAndText({}, QStringLiteral("pasted words"));
    const auto [entered, dropped] = dragAndDrop(f.composer->textEdit()->viewport(), *text);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(f.composer->text(), QStringLiteral("pasted words"));
    EXPECT_TRUE(f.dropped.isEmpty());
    EXPECT_FALSE(dragAndDrop(f.composer, *text).first) << "the frame takes files only";
}

TEST(AssistComposer, TrailingViewsSitAtTheRightEdgeInOrder) {
    ComposerFixture f;
    auto* web = new QToolButton;
    auto* send = new AssistCircleButton(QStringLiteral("Ask"));
    auto* stop = new AssistCircleButton(QStringLiteral("Stop"));
    f.composer->setTrailing({web, send, stop});
    // Hidden widgets take no room in a layout, so with Stop hidden Ask becomes the last one and
    // its edge can be measured against the margin.
    stop->hide();
    test::settle();
    // The trailing views sit in a container inside the composer, which is why their positions are
    // mapped to the composer before they are compared.
    EXPECT_EQ(send->parentWidget()->parentWidget(), f.composer);
    const QPoint sendAt = send->mapTo(f.composer, QPoint(0, 0));
    const QPoint webAt = web->mapTo(f.composer, QPoint(0, 0));
    EXPECT_LT(webAt.x(), sendAt.x());
    EXPECT_EQ(sendAt.x() + send->width(), f.composer->width() - 8) << "8 from the right edge";
    EXPECT_EQ(sendAt.y() + send->height(), f.composer->height() - 8) << "8 from the bottom";
    EXPECT_LE(f.composer->textEdit()->geometry().right(), webAt.x() - 4);

    // Replaced as a whole.
    auto* only = new QToolButton;
    f.composer->setTrailing({only});
    EXPECT_EQ(web->parentWidget(), nullptr);
    // Views that were replaced are let go without being deleted. They have no parent to delete
    // them any more, so the caller has to.
    delete web;
    delete send;
    delete stop;
}

TEST(AssistComposer, Screenshots) {
    // Shared by the three composers and captured by reference in their callbacks, so it is
    // declared before the window and outlives it.
    FakePreferences defaults;
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // Adds one composer with its trailing views to the column. An enabled composer shows Ask and a
    // disabled one Stop; the other button is hidden.
    const auto make = [&](const QString& text, bool enabled) {
        auto* composer = new AssistComposer(defaults);
        auto* web = new QToolButton;
        web->setAutoRaise(true);
        web->setIconSize(QSize(16, 16));
        web->setFixedSize(28, 28);
        // The composer is not in the column yet, so the first colours are taken from the column's
        // palette.
        const AssistAccentPalette::Style style = AssistAccentPalette::resolve(column->palette(), defaults);
        web->setIcon(ui::symbolIcon(QStringLiteral("globe"), style.graphic.toColor()));
        auto* send = new AssistCircleButton(QStringLiteral("Ask"));
        send->setIcon(ui::symbolIcon(QStringLiteral("arrow.up")));
        send->applyFill(style);
        auto* stop = new AssistCircleButton(QStringLiteral("Stop"));
        stop->setIcon(ui::symbolIcon(QStringLiteral("stop.fill")));
        stop->applyFill(style);
        composer->setTrailing({web, send, stop});
        // As the window does: the accent follows the palette.
        composer->onAppearanceChange = [composer, web, send, stop, &defaults] {
            // Runs after make has returned, so the widget pointers are captured by value. The
            // style is resolved anew from the composer's own palette on each call.
            const AssistAccentPalette::Style now =
                AssistAccentPalette::resolve(composer->palette(), defaults);
            web->setIcon(ui::symbolIcon(QStringLiteral("globe"), now.graphic.toColor()));
            send->applyFill(now);
            stop->applyFill(now);
        };
        (enabled ? stop : send)->hide();
        composer->setText(text);
        composer->setComposerEnabled(enabled);
        layout->addWidget(composer);
    };
    // The three states in the picture: empty with its hint, enabled with two lines, and disabled
    // with text.
    make(QString(), true);
    make(QStringLiteral("Which tables grew the most last week, and why?\nShow the top five."), true);
    make(QStringLiteral("Summarise the slow queries from yesterday."), false);
    auto window = test::hostWindow(column, 560);
    test::fitWindow(*window);
    test::saveScreenshots(*window, QStringLiteral("assist-composer"));
}

}  // namespace
}  // namespace quenmar
