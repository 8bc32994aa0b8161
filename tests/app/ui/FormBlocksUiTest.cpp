// The form blocks panes share: toned labels that follow the palette, the note, the status line, the
// section heading, the labelled row; a grouped form as high as its grid plus 4 under its cap and scrolling
// above it, with its headings; a flow row wrapping and closing gaps; and their pictures.
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/StatusText.h"
#include "app/ui/views/AccessibilityRules.h"
#include "app/ui/views/FlowRow.h"
#include "app/ui/views/GroupedForm.h"
#include "app/ui/views/LabelledRow.h"
#include "app/ui/views/TonedLabel.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quenmar::ui {
namespace form_blocks_ui_test {
namespace {

// Puts the application's palette back whatever a test switched it to.
class FormBlocks : public ::testing::Test {
protected:
    ~FormBlocks() override { QApplication::setPalette(original); }

    // Read while the fixture is built, which happens anew for each test and before its body, so it
    // holds the palette from before the test's own switches.
    const QPalette original = QApplication::palette();
};

// Each expected colour is worked out from the palette just applied, not from the label's own, so a
// label that toned an already toned colour would fail here.
TEST_F(FormBlocks, EveryToneIsResolvedFromThePaletteShownAndFollowsItsChanges) {
    QWidget window;
    QList<TonedLabel*> labels;
    const QList<Tone> tones{Tone::secondary, Tone::label, Tone::red, Tone::orange};
    auto* layout = new QVBoxLayout(&window);
    for (Tone tone : tones) layout->addWidget(labels.emplaceBack(new TonedLabel(QStringLiteral("x"), tone)));
    window.show();

    // Dark, light and dark again: a tone resolved twice in a row does not fade twice.
    for (const QPalette& palette : {test::darkPalette(), test::lightPalette(), test::darkPalette()}) {
        QApplication::setPalette(palette);
        // The palette change has to reach the labels before their colours are read.
        QCoreApplication::processEvents();
        const ColorRoles colours(palette);
        for (TonedLabel* label : labels) {
            SCOPED_TRACE(int(label->tone()));
            EXPECT_EQ(label->toneColour(), toneColor(label->tone(), colours));
            EXPECT_EQ(label->palette().color(label->foregroundRole()), label->toneColour());
            // The tone lives in the label's foreground role while WindowText stays the
            // application's, which leaves an untoned colour to resolve from at the next change.
            EXPECT_EQ(label->palette().color(QPalette::WindowText), palette.color(QPalette::WindowText));
        }
    }

    // The loop ended on the dark palette, so the new tone is compared with dark's red. No events
    // run in between: a tone set by hand has to show at once.
    labels[0]->setTone(Tone::red);
    EXPECT_EQ(labels[0]->toneColour(), ColorRoles(test::darkPalette()).red());
}

TEST_F(FormBlocks, NotesHeadingsAndStatusLinesShowTextAsTypedInTheirFont) {
    // The markup in the text shows the difference: a label that guessed its format would take it
    // for rich text and swallow the tags.
    NoteLabel note(QStringLiteral("Off: <b>only</b> a file's name"));
    EXPECT_EQ(note.textFormat(), Qt::PlainText);
    EXPECT_TRUE(note.wordWrap());
    EXPECT_EQ(note.tone(), Tone::secondary);
    EXPECT_EQ(pixelSize(note.font()), 11);

    SectionHeading heading(QStringLiteral("Limits"));
    EXPECT_EQ(heading.tone(), Tone::label);
    EXPECT_EQ(pixelSize(heading.font()), 12);
    EXPECT_EQ(heading.font().weight(), QFont::Bold);
    // The last two arguments replace the heading's defaults, size 12 and the label tone, which the
    // heading above was built with.
    SectionHeading small(QStringLiteral("Security"), nullptr, 11, Tone::secondary);
    EXPECT_EQ(pixelSize(small.font()), 11);
    EXPECT_EQ(small.tone(), Tone::secondary);

    StatusLine status;
    status.setStatus(QStringLiteral("The port is a number."), Tone::red);
    EXPECT_EQ(status.text(), QStringLiteral("The port is a number."));
    EXPECT_EQ(status.tone(), Tone::red);
    EXPECT_TRUE(status.toolTip().isEmpty());
}

TEST_F(FormBlocks, AStatusLineWithAMaximumCutsAtALineAndKeepsTheWholeTextInItsTooltip) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* status = new StatusLine;
    layout->addWidget(status);
    // At 160 wide the 80 words need many lines, so the limit of two set further down has something
    // to cut.
    window.resize(160, 400);
    const QString longText = QStringLiteral("word ").repeated(80).trimmed();
    status->setStatus(longText, Tone::secondary);
    window.show();
    // Activating the layout places the label right away, so its height can be read without running
    // the event loop.
    layout->activate();
    const int lineHeight = status->fontMetrics().lineSpacing();
    EXPECT_GT(status->height(), 4 * lineHeight);

    status->setMaximumLines(2);
    layout->activate();
    // The height is a whole number of line spacings, so the cut falls between two lines and not
    // through the letters of one.
    EXPECT_EQ(status->height(), 2 * lineHeight);
    EXPECT_EQ(status->toolTip(), longText);
    status->setStatus(QStringLiteral("Saved."), Tone::secondary);
    // While a maximum is set the tooltip carries the status even when it is short enough to show
    // whole.
    EXPECT_EQ(status->toolTip(), QStringLiteral("Saved."));

    // Zero lifts the limit: the tooltip goes, and the maximum height returns to Qt's own value for
    // a widget without one.
    status->setMaximumLines(0);
    EXPECT_TRUE(status->toolTip().isEmpty());
    EXPECT_EQ(status->maximumHeight(), QWIDGETSIZE_MAX);
}

TEST_F(FormBlocks, AStatusLineCutsItsStatusAndDecidesItsLiteralToolTipForEachOne) {
    // One line serves all the rows, in order, because the second row is about what the first
    // leaves behind: its long tooltip has to be gone once a short status follows.
    StatusLine status;
    const QString html = QStringLiteral("<img src=\"/tmp/fifo\"> refused");
    // Fifty characters over the limit, so the shown text has to be an excerpt while the whole text
    // stays available.
    const QString huge = QStringLiteral("x").repeated(StatusLine::kMaximumCharacters + 50);
    // A status may bring a tip of its own as its third value; without one, a cut text becomes the
    // tip. Text with markup is expected through literalToolTip, so that a tooltip shows the tags
    // as characters and loads no image, while the plain run of x is expected unchanged.
    const struct {
        const char* name;
        StatusText status;
        QString shown;
        QString toolTip;
    } rows[] = {
        {"too long: cut, whole in the tip",
         {huge, Tone::red},
         excerpt(huge, StatusLine::kMaximumCharacters),
         huge},
        {"short after long: no tip left over",
         {QStringLiteral("Saved."), Tone::secondary},
         QStringLiteral("Saved."),
         QString()},
        {"its own tip, literally",
         {QStringLiteral("Refused."), Tone::red, html},
         QStringLiteral("Refused."),
         literalToolTip(html)},
        {"outside text cut: its tip literal",
         {html + huge, Tone::red},
         excerpt(html + huge, StatusLine::kMaximumCharacters),
         literalToolTip(html + huge)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        status.setStatus(row.status);
        EXPECT_EQ(status.text(), row.shown);
        // The uncut text stays readable from the line even where the label shows only an excerpt.
        EXPECT_EQ(status.wholeText(), row.status.text);
        EXPECT_EQ(status.tone(), row.status.tone);
        EXPECT_EQ(status.toolTip(), row.toolTip);
    }
}

TEST_F(FormBlocks, ALabelledRowPutsTheControlAfterItsLabelAtItsOwnWidth) {
    auto* popup = new QComboBox;
    popup->addItems({QStringLiteral("7 days"), QStringLiteral("Until I delete them")});
    LabelledRow row(QStringLiteral("Keep <i>for</i>"), popup);
    // Far wider than the label and the popup together, so there is spare width that the popup
    // could wrongly take.
    row.resize(500, row.sizeHint().height());
    row.show();
    EXPECT_EQ(row.label()->text(), QStringLiteral("Keep <i>for</i>"));
    EXPECT_EQ(row.label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.control(), popup);
    // The row becomes the popup's parent, so the popup is deleted with it and the test frees
    // nothing itself.
    EXPECT_EQ(popup->parentWidget(), &row);
    // QRect::right() is the last column inside the rectangle, hence the 1: a label at 0 that is 60
    // wide has its right at 59, and the popup starts at 60 plus the spacing.
    EXPECT_EQ(popup->x(), row.label()->geometry().right() + 1 + LabelledRow::kSpacing);
    EXPECT_EQ(popup->width(), popup->sizeHint().width());
}

TEST_F(FormBlocks, Screenshots) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);
    layout->addWidget(new SectionHeading(QStringLiteral("Connection")));
    auto* popup = new QComboBox;
    popup->addItem(QStringLiteral("Until I delete them"));
    layout->addWidget(new LabelledRow(QStringLiteral("Keep for"), popup));
    layout->addWidget(new NoteLabel(QStringLiteral(
        "Off: only a file's name and size are kept, and you add the file again to go on asking about it.")));
    layout->addWidget(new SectionHeading(QStringLiteral("Limits"), nullptr, 11, Tone::secondary));
    // One line for each of the four tones, so that both pictures show all of them against their
    // background.
    QList<std::pair<QString, Tone>> lines{
        {QStringLiteral("2 connections."), Tone::secondary},
        {QStringLiteral("Conversations are kept in a file only this computer can read."), Tone::label},
        {QStringLiteral("The key of the saved conversations is not in the keychain."), Tone::orange},
        {QStringLiteral("A connection needs a name."), Tone::red}};
    for (const auto& [text, tone] : lines) {
        auto* status = new StatusLine;
        status->setStatus(text, tone);
        layout->addWidget(status);
    }
    window.resize(420, window.sizeHint().height());
    // The test asks only that both pictures were made; how they look is not compared with
    // anything.
    const test::Screenshots shots = test::saveScreenshots(window, QStringLiteral("form-blocks"));
    EXPECT_FALSE(shots.light.isNull());
    EXPECT_FALSE(shots.dark.isNull());
}

// Lets shows, hides and the layouts they ask for run.
void settle() {
    // Handling one event can post another, as when a hidden child makes its parent's layout ask
    // the next one up for a new size, so a single round could stop halfway.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QLineEdit* field(const QString& placeholder) {
    auto* edit = new QLineEdit();
    edit->setPlaceholderText(placeholder);
    return edit;
}

// Two sections of `rowsEach` rows, so 12 gives 24 rows in all. The fields are made anew on each
// call and have no parent until a grid takes them, so one result serves one grid.
QList<FormSection> sections(int rowsEach) {
    QList<FormSection> result;
    for (const QString& title : {QStringLiteral("Connection"), QStringLiteral("Limits")}) {
        FormSection section{title, {}};
        for (int i = 0; i < rowsEach; ++i)
            section.rows.append({QStringLiteral("Row %1").arg(i), field("value")});
        result.append(section);
    }
    return result;
}

TEST(GroupedFormUi, HeightFollowsTheGridUnderTheCap) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QWidget* grid = GroupedForm::grid(sections(2));
    auto* form = new GroupedForm(grid);
    layout->addWidget(form);
    layout->addStretch(1);
    window.show();
    // Called after the show, so that the height given here, and not the one of the screen shown
    // on, sets the cap: 1000 - 560 = 440.
    form->fitHeight(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->width(), 520);
    EXPECT_EQ(form->heightCap(), 440);
    // Holds because two short sections stay under the cap of 440; a taller grid would get the cap
    // as its hint, as the second form does.
    EXPECT_EQ(form->sizeHint().height(), grid->sizeHint().height() + 4);

    // The second section's heading has 8 more above it; the first none.
    const QList<QLabel*> labels = grid->findChildren<QLabel*>();
    // The row labels are QLabels too, so the headings are picked out by their text; findChildren
    // gives them in the order they were added, Connection first.
    QList<QLabel*> headings;
    for (QLabel* label : labels) {
        if (label->text() == "Connection" || label->text() == "Limits") headings << label;
    }
    // An assertion and not an expectation, since the lines below index both headings.
    ASSERT_EQ(headings.size(), 2);
    EXPECT_EQ(headings.at(0)->contentsMargins().top(), 0);
    EXPECT_EQ(headings.at(1)->contentsMargins().top(), 8);
    EXPECT_TRUE(headings.at(0)->font().bold());

    // A small screen caps it, and the form scrolls.
    auto* tall = new GroupedForm(GroupedForm::grid(sections(12)));
    // This form joins a window already on screen, so it is shown, and takes its cap from that
    // screen, only once the events have run: 800 - 560 = 240.
    layout->addWidget(tall);
    settle();
    EXPECT_EQ(tall->heightCap(), 240);  // the offscreen screen is 800 high
    // 700 - 560 leaves 140, under the floor, so the cap is 200. The 24 rows need more than that,
    // which is why the scroll bar gets a range.
    tall->fitHeight(700);
    settle();
    EXPECT_EQ(tall->sizeHint().height(), 200);
    EXPECT_GT(tall->verticalScrollBar()->maximum(), 0);
    // No known height gives the fallback of 240, which happens to equal the cap of a screen 800
    // high.
    tall->fitHeight(std::nullopt);
    EXPECT_EQ(tall->heightCap(), 240);
}

// A control held while its form works (or locked) greys the label that names it, in every palette; a
// control in a row of its own (a path with its Choose… button) too.
TEST(GroupedFormUi, ALabelGreysWithTheControlItNames) {
    useAccessibilityRules();
    // Two kinds of row: the box is itself the row's control, while the path sits with its button
    // inside a plain widget that is the row's control.
    auto* box = new QComboBox;
    box->addItem(QStringLiteral("Verify full"));
    auto* path = new QLineEdit;
    auto* chooser = new QWidget;
    auto* row = new QHBoxLayout(chooser);
    row->addWidget(path);
    row->addWidget(new QPushButton(QStringLiteral("Choose…")));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QWidget* grid =
        GroupedForm::grid({{QStringLiteral("Security"),
                            {{QStringLiteral("TLS"), box}, {QStringLiteral("CA certificate"), chooser}}}});
    layout->addWidget(new GroupedForm(grid));
    // No change of state follows the show, so the label has to pick up a control that was already
    // off.
    box->setEnabled(false);  // before it is shown
    window.show();
    QApplication::processEvents();
    QLabel* boxLabel = GroupedForm::rowLabel(box);
    // The label is looked up by the widget handed to the row, here the chooser and not the path
    // inside it.
    QLabel* pathLabel = GroupedForm::rowLabel(chooser);
    ASSERT_NE(boxLabel, nullptr);
    ASSERT_NE(pathLabel, nullptr);
    EXPECT_FALSE(boxLabel->isEnabled());
    EXPECT_TRUE(pathLabel->isEnabled());
    // Only the path goes off; the chooser around it and the button stay enabled, and the label
    // still has to follow the path. No events run before the check, so it follows at once.
    path->setEnabled(false);
    EXPECT_FALSE(pathLabel->isEnabled());
    box->setEnabled(true);
    path->setEnabled(true);
    EXPECT_TRUE(boxLabel->isEnabled());
    EXPECT_TRUE(pathLabel->isEnabled());
    // Greyed as the palette greys disabled text, not drawn in the label's own colour.
    box->setEnabled(false);
    // In the disabled state the label's own role has to give the same colour as WindowText, or a
    // toned label would keep its tone while off.
    EXPECT_EQ(boxLabel->palette().color(QPalette::Disabled, QPalette::WindowText),
              boxLabel->palette().color(QPalette::Disabled, boxLabel->foregroundRole()));
    // Without this the equality above would also hold in a palette that greys nothing.
    EXPECT_NE(boxLabel->palette().color(QPalette::Disabled, QPalette::WindowText),
              boxLabel->palette().color(QPalette::Active, QPalette::WindowText));
}

TEST(FlowRowUi, WrapsAndClosesGaps) {
    QWidget window;
    QList<QWidget*> buttons;
    for (const QString& title : {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}) {
        auto* button = new QPushButton(title);
        // Fixed sizes keep the positions below free of the style and the font.
        button->setFixedSize(100, 24);
        buttons << button;
    }
    auto* row = new FlowRow(buttons, 250, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
    // The stretch takes the window's spare height, so the row's height is its own and not a share
    // of the 200.
    layout->addStretch(1);
    window.resize(300, 200);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(buttons.at(0)->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(buttons.at(1)->geometry().topLeft(), QPoint(108, 0));
    // The third button would end at 316, past the 250 given to the row, so it opens a second line
    // at 24 + 8 = 32, and the row is 32 + 24 = 56 high.
    EXPECT_EQ(buttons.at(2)->geometry().topLeft(), QPoint(0, 32));
    EXPECT_EQ(row->contentHeight(), 56);
    EXPECT_EQ(row->height(), 56);

    // With the middle button hidden the two others need 208 and share one line, so the row itself
    // shrinks to 24; showing the button again has to bring back both lines.
    buttons.at(1)->hide();
    settle();
    EXPECT_EQ(buttons.at(2)->geometry().topLeft(), QPoint(108, 0));
    EXPECT_EQ(row->height(), 24);
    buttons.at(1)->show();
    settle();
    EXPECT_EQ(row->height(), 56);
}

TEST(GroupedFormUi, Screenshot) {
    QWidget window;
    auto* popup = new QComboBox();
    popup->addItems({"API token (2.x)", "User and password (1.x)"});
    auto* secret = field("API token or password");
    // The echo mode masks the text, so the picture shows a filled password field and not the word
    // in it.
    secret->setEchoMode(QLineEdit::Password);
    secret->setText("secret");
    QWidget* grid = GroupedForm::grid({
        {QStringLiteral("Connection"),
         {{QStringLiteral("Name"), field("name, e.g. monitoring")},
          {QStringLiteral("URL"), field("http://influx.example:8086")},
          {QStringLiteral("Authentication"), popup},
          {QStringLiteral("Token or password"), secret}}},
        {QStringLiteral("Limits"), {{QStringLiteral("Request timeout (s)"), field("30 (default)")}}},
    });
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 8, 20, 18);
    layout->addWidget(new GroupedForm(grid));
    window.show();
    // Fits the window to the form's hint, so the picture has no empty space around it beyond the
    // margins.
    window.adjustSize();
    const test::Screenshots shots = test::saveScreenshots(window, QStringLiteral("grouped-form"));
    EXPECT_FALSE(shots.light.isNull());
}

}  // namespace
}  // namespace form_blocks_ui_test
}  // namespace quenmar::ui
