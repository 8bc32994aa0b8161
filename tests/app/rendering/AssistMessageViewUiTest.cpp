// Transcript bubbles: the style of each role, the note bar and the insets, the question's place at the
// right, re-colouring, links, the reader's factory, and a picture of a transcript.
#include "app/rendering/views/AssistMessageView.h"
#include "app/rendering/views/AssistReaderTextView.h"

#include "app/rendering/AnswerAccent.h"
#include "app/rendering/AnswerLinks.h"
#include "app/rendering/StyledTextDocument.h"
#include "app/rendering/views/StyledTextLabel.h"
#include "app/ui/Fonts.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "RenderingTestSupport.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

namespace quenmar {
namespace {

using namespace Qt::StringLiterals;
using Role = AssistMessageView::Role;

// Much of what these tests touch is process-wide: the environment variable, the application
// palette, the reader factory and the limits. SetUp puts the first two into a known state and
// TearDown resets the four, so that one test's settings do not reach the next.
class AssistMessageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // qgetenv gives an empty array both for an unset variable and for an empty one, so this
        // flag tells TearDown whether to put a value back or to unset it. Both are read before the
        // variable is cleared.
        wasSet_ = qEnvironmentVariableIsSet("QUENMAR_RICH_ANSWERS");
        saved_ = qgetenv("QUENMAR_RICH_ANSWERS");
        qunsetenv("QUENMAR_RICH_ANSWERS");
        QApplication::setPalette(test::lightPalette());
    }
    void TearDown() override {
        if (wasSet_)
            qputenv("QUENMAR_RICH_ANSWERS", saved_);
        else
            qunsetenv("QUENMAR_RICH_ANSWERS");
        AssistMessageView::setReaderFactory(nullptr);
        AssistMessageView::setLimits({});
        QApplication::setPalette(test::lightPalette());
    }

    // A bubble shown and laid out at `width`, as the transcript's layout would.
    static std::unique_ptr<AssistMessageView> bubble(Role role, const QString& text, int width = 400,
                                                     bool reader = false) {
        auto view = std::make_unique<AssistMessageView>(role, text, reader);
        // Qt holds back the resize event of a hidden widget until it is shown, so by the time
        // show() returns the bubble has been laid out at this size.
        view->resize(width, view->heightForWidth(width));
        view->show();
        return view;
    }

    static QTextCharFormat firstFormat(const StyledTextLabel* label) {
        QTextCursor cursor(label->document());
        // A cursor's charFormat() describes the character before it, so position 1 reads the first
        // character. The document must not be empty.
        cursor.setPosition(1);
        return cursor.charFormat();
    }

    bool wasSet_ = false;
    QByteArray saved_;
};

TEST_F(AssistMessageViewTest, eachRoleShowsItsTextInItsStyle) {
    const QPalette light = test::lightPalette();
    const TextPalette colours(light);
    const struct {
        Role role;
        qreal size;
        bool fixedPitch;
        QColor colour;
    } cases[] = {
        {Role::you, 13, false, colours.color(TextColorRole::label)},
        {Role::note, 11, false, colours.color(TextColorRole::secondaryLabel)},
        {Role::output, 11, true, colours.color(TextColorRole::label)},
    };
    for (const auto& c : cases) {
        // The stars must survive: these three roles show their text as typed, and only an answer
        // is read as Markdown. They have no transcript text of their own either, which nullopt
        // says below.
        const auto view = bubble(c.role, u"Line **one**\nline two"_s);
        EXPECT_EQ(view->label()->toPlainText(), u"Line **one**\nline two"_s);
        const QTextCharFormat format = firstFormat(view->label());
        EXPECT_EQ(ui::pixelSize(format.font()), c.size);
        EXPECT_EQ(test::drawsFixedPitch(format.font()), c.fixedPitch);
        EXPECT_EQ(format.foreground().color(), c.colour);
        EXPECT_EQ(view->transcriptText(), std::nullopt);
    }
}

TEST_F(AssistMessageViewTest, answersKeepTheirSourceAndThePlainText) {
    const auto markdown = bubble(Role::quenmar, u"- item\n```\ncode\n```"_s);
    EXPECT_EQ(markdown->renderer(), AnswerRenderer::markdown);
    EXPECT_EQ(markdown->rawText(), u"- item\n```\ncode\n```"_s);
    EXPECT_EQ(markdown->label()->toPlainText(), u"• item\ncode"_s);
    EXPECT_EQ(markdown->transcriptText(), u"• item\ncode"_s);

    qputenv("QUENMAR_RICH_ANSWERS", "off");
    const auto plain = bubble(Role::quenmar, u"**bold**"_s);
    EXPECT_EQ(plain->renderer(), AnswerRenderer::plain);
    EXPECT_EQ(plain->transcriptText(), std::nullopt);
}

TEST_F(AssistMessageViewTest, theReaderFactoryMakesReaderAnswers) {
    // By default the reader's own view shows it.
    const auto own = std::make_unique<AssistMessageView>(Role::quenmar, u"## Hi"_s, true);
    EXPECT_EQ(own->renderer(), AnswerRenderer::reader);
    EXPECT_NE(qobject_cast<AssistReaderTextView*>(own->readerView()), nullptr);

    QStringList made;
    // This factory's view puts a prefix before the raw source, which lets the checks below tell
    // three texts apart: the source the factory is given, what its view shows, and the transcript
    // text, which is "Hi" and so does not come from this view.
    AssistMessageView::setReaderFactory([&](const QString& text) {
        made.append(text);
        auto* view = new StyledTextLabel;
        view->setStyledText(StyledText(u"reader: "_s + text, {}));
        return view;
    });
    const auto reader = bubble(Role::quenmar, u"## Hi"_s, 500, true);
    EXPECT_EQ(made, QStringList{u"## Hi"_s});
    ASSERT_NE(reader->readerView(), nullptr);
    // The factory returns a view without a parent; the bubble becomes its parent and thereby
    // deletes it.
    EXPECT_EQ(reader->readerView()->parent(), reader.get());
    EXPECT_TRUE(reader->label()->toPlainText().isEmpty());
    EXPECT_TRUE(reader->label()->isHidden());
    EXPECT_EQ(reader->transcriptText(), u"Hi"_s);

    EXPECT_EQ(reader->readerView()->geometry().topLeft(), QPoint(20, 16));
    // Reader answers are inset 20 at each side, so 500 leaves 460.
    EXPECT_EQ(reader->readerView()->width(), 460);
    // Reader answers stay for answers: a question is never one.
    const auto question = std::make_unique<AssistMessageView>(Role::you, u"## Hi"_s, true);
    EXPECT_EQ(question->readerView(), nullptr);
}

TEST_F(AssistMessageViewTest, notesHaveABarAndTheirTextTwelveFromTheEdge) {
    const auto note = bubble(Role::note, u"Reopened."_s, 400);
    EXPECT_EQ(note->barRect(), QRectF(0, 1, 2, note->height() - 2));
    EXPECT_EQ(note->label()->geometry().left(), 12);
    // QRect::right() is left plus width minus one, hence the + 1 to get the true edge. From 12 to
    // 398 the text has 386 to wrap in, the width used for its height in the next check.
    EXPECT_EQ(note->label()->geometry().right() + 1, 398);
    EXPECT_EQ(note->label()->height(), note->label()->heightForWidth(386));

    const auto answer = bubble(Role::quenmar, u"Short answer."_s, 400);
    EXPECT_EQ(answer->barRect(), QRectF());
    EXPECT_EQ(answer->bubbleRect(), QRectF(0, 0, 400, answer->height()));
    // Insets of 12 at the sides and 9 above and below: 400 - 24 is 376, and the height loses 18.
    EXPECT_EQ(answer->label()->geometry(), QRect(12, 9, 376, answer->height() - 18));
}

TEST_F(AssistMessageViewTest, questionsHugTheRightAndWrapWithinTheRoomLeft) {
    const auto word = bubble(Role::you, u"Why?"_s, 500);
    const QRectF bubbleRect = word->bubbleRect();
    EXPECT_EQ(bubbleRect.right(), 500);
    EXPECT_EQ(bubbleRect.width(), word->label()->naturalWidth() + 24);
    EXPECT_GE(bubbleRect.left(), 72);
    EXPECT_EQ(word->label()->heightForWidth(word->label()->width()),
              word->label()->heightForWidth(word->label()->naturalWidth()));

    const QString longQuestion = QStringList(40, u"word"_s).join(u' ');
    const auto wrapped = bubble(Role::you, longQuestion, 500);
    // 72 stays free at the left, so a question too long for one line fills the remaining 428; the
    // label gets 404 of it after 12 at each side.
    EXPECT_EQ(wrapped->bubbleRect(), QRectF(72, 0, 428, wrapped->height()));
    EXPECT_GT(wrapped->height(), word->height() + 10);  // more than one line
    EXPECT_EQ(wrapped->label()->width(), 428 - 24);
}

TEST_F(AssistMessageViewTest, aPaletteChangeRecoloursTheBubbleAndTheText) {
    auto view = bubble(Role::quenmar, u"Some **answer** text."_s, 300);
    // At 4 from the top and in the middle of a 300 wide bubble the point lies above the text,
    // which starts at 9, so it shows the bubble's fill.
    const auto bubblePixel = [&] { return view->grab().toImage().pixelColor(150, 4); };
    const QColor lightPixel = bubblePixel();
    const QColor lightText = firstFormat(view->label()).foreground().color();

    QApplication::setPalette(test::darkPalette());
    QCoreApplication::processEvents();
    EXPECT_NE(bubblePixel(), lightPixel);
    EXPECT_EQ(bubblePixel().rgb(), test::darkPalette().color(QPalette::Base).rgb());
    EXPECT_NE(firstFormat(view->label()).foreground().color(), lightText);
    EXPECT_EQ(firstFormat(view->label()).foreground().color(),
              TextPalette(test::darkPalette()).color(TextColorRole::label));
}

TEST_F(AssistMessageViewTest, anAccentChangeRecoloursHeadingsAndTheQuestionBubble) {
    auto answer = bubble(Role::quenmar, u"## Heading"_s, 300);
    auto question = bubble(Role::you, u"Why?"_s, 300);
    // Gives the bubble a translucent green and other roles an opaque one, so the two checks below
    // can tell which role was asked for.
    class Green final : public AnswerAccent {
    public:
        QColor color(AssistAccentPalette::Role role, const QPalette&) const override {
            return role == AssistAccentPalette::Role::bubble ? QColor(0, 255, 0, 40) : QColor(0, 128, 0);
        }
    };
    AnswerAccent::install(std::make_shared<Green>());
    // Sent by hand, since both bubbles were made before the accent was installed and have to hear
    // that it changed.
    emit AssistAccentSettings::center().changed();
    EXPECT_EQ(firstFormat(answer->label()).foreground().color(), QColor(0, 128, 0));
    // Three above the bottom edge, clear of the text: for a height of 34 the centre is at 17, and
    // 17 + 14 gives 31.
    const QPoint inside = question->bubbleRect().center().toPoint() + QPoint(0, question->height() / 2 - 3);
    const QColor painted = question->grab().toImage().pixelColor(inside);
    // The fill is translucent, so its exact colour depends on what lies beneath; more green than
    // red is enough.
    EXPECT_GT(painted.green(), painted.red());
    AnswerAccent::install(nullptr);
}

TEST_F(AssistMessageViewTest, aClickOnALinkGoesToTheOpener) {
    QList<QUrl> opened;
    AnswerLinks::setOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    auto view = bubble(Role::quenmar, u"Read [the guide](https://example.org/guide) first."_s, 400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    StyledTextLabel* label = view->label();
    QTextCursor cursor(label->document());
    // "Read the g" is 10 characters, which puts the cursor inside the link rather than at its
    // edge, where a click could miss.
    cursor.setPosition(int(u"Read the g"_s.size()));
    const QPoint link = label->cursorRect(cursor).center();
    // The point came from cursorRect(), which is in the viewport's coordinates, so the click is
    // sent to the viewport and not to the label.
    QTest::mouseClick(label->viewport(), Qt::LeftButton, {}, link);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://example.org/guide"_s)});
    AnswerLinks::setOpener(nullptr);
}

// An answer too long to render whole shows its first part, then the note under it; copies keep it all.
TEST_F(AssistMessageViewTest, aLongAnswerShowsItsFirstPartAndANoteUnderIt) {
    AssistMessageView::setLimits({200, 100});
    QString answer;
    for (int n = 0; n < 10; ++n) answer += u"Line %1 of a **long** answer that goes on and on.\n"_s.arg(n);
    for (const bool reader : {false, true}) {
        const auto view = bubble(Role::quenmar, answer, 500, reader);
        StyledTextLabel* note = view->continuationNote();
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->toPlainText().startsWith(u"The answer continues: "_s)) << reader;
        EXPECT_GT(note->geometry().top(), (reader ? view->readerView() : view->label())->geometry().bottom());
        EXPECT_LE(note->geometry().bottom(), view->height());
        // remove() changes the string in place, so it works on a copy and the answer stays whole
        // for the second round. The expected text runs to the last line, well past the part that
        // is shown.
        EXPECT_EQ(view->copiedText(), QString(answer).remove(u"**"_s));
        EXPECT_EQ(view->transcriptText(), view->copiedText());
    }
    EXPECT_EQ(bubble(Role::quenmar, u"Short."_s)->continuationNote(), nullptr);
}

// Shapes that held the window for seconds to minutes: an unbroken line, quotes thousands of ">" deep, a
// staircase of backtick runs. Each bubble is made and laid out in a few times the processor time of an
// ordinary answer as long (words and spaces) on the same machine, busy or slow, where the old costs were many
// times over; and a copy from it carries no break opportunity.
TEST_F(AssistMessageViewTest, pathologicalAnswersLayOutInBoundedTime) {
    QString staircase;
    // Step k adds an "a" and k backticks. No two runs are equally long, so none can close another,
    // and a plain search for a match would run to the end each time. The steps add up to n(n + 3)
    // / 2 characters, so the loop stops after 201 steps at 20,502, the first total to reach
    // 20,480.
    for (int k = 1; staircase.size() < 20 * 1024; ++k) staircase += u'a' + QString(k, u'`');
    const struct {
        const char* shape;
        QString text;
        bool reader;
    } cases[] = {
        {"unbroken line", QString(256 * 1024, u'x'), false},
        {"deep quotes", QStringList(60, QString(4000, u'>') + u" quoted"_s).join(u'\n'), true},
        {"backtick staircase", staircase, false},
    };
    for (const auto& c : cases) {
        const QString ordinary = u"word "_s.repeated(c.text.size() / 5);
        const double usual =
            test::leastProcessorMilliseconds([&] { bubble(Role::quenmar, ordinary, 560, c.reader); }, 2);
        std::unique_ptr<AssistMessageView> view;
        // Assigning to view keeps the last bubble measured, so that its height can be checked
        // afterwards; that check shows that the text was laid out and not dropped.
        const double took =
            test::leastProcessorMilliseconds([&] { view = bubble(Role::quenmar, c.text, 560, c.reader); }, 2);
        EXPECT_LT(took, 5 * usual) << c.shape << ": " << took << " ms, an ordinary answer " << usual << " ms";
        EXPECT_GT(view->height(), 100) << c.shape;
    }
    const auto word = bubble(Role::quenmar, QString(3000, u'x'), 400);
    word->label()->selectAll();
    word->label()->copy();
    // A word of 3000 letters has to break somewhere at this width. Whatever lets it break must
    // stay out of the copy, and the exact comparison would catch even an invisible character.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), QString(3000, u'x'));
}

// A bubble far out of sight lets go of its rendered text and makes it again as it was: the same picture,
// the same sizes at its width and at others, its plain text left for screen readers meanwhile; a new width
// while let go of is taken as a bubble that kept its text takes it. Not with something selected.
TEST_F(AssistMessageViewTest, aBubbleLetsGoOfItsTextAndMakesItAgainAsItWas) {
    const QString answer =
        u"## Orders\n"
        u"The **orders** table grew; see [the runbook](https://example.org/runbook) and `copy_orders`.\n"
        u"\n"
        u"| Host | Timezone | Rows written by the nightly copy |\n"
        u"|------|----------|---------------------------------:|\n"
        u"| db-1 (primary) | Europe/Berlin | 12,404 |\n"
        u"| db-2 (replica) | UTC | 12,404 |\n"
        u"\n"
        u"- Pin the timezone in the job's own unit file.\n"
        u"- Add a unique index on `(order_id, batch)`.\n"
        u"```sql\n"
        u"SELECT day, count(*) FROM orders_archive GROUP BY day;\n"
        u"```\n"_s;
    const struct {
        const char* name;
        Role role;
        bool reader;
    } cases[] = {
        {"reader answer", Role::quenmar, true},
        {"Markdown answer", Role::quenmar, false},
        {"question", Role::you, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto view = bubble(c.role, answer, 640, c.reader);
        // The twin never lets go of its text and is taken through the same widths, so it shows
        // what the view should look like after a release.
        const auto twin = bubble(c.role, answer, 640, c.reader);
        StyledTextLabel* text = c.reader ? view->readerView() : view->label();
        const QImage shown = view->grab().toImage();
        const QString plain = text->toPlainText();
        const int height = view->height();

        view->releaseText();
        ASSERT_TRUE(view->isTextReleased());
        EXPECT_EQ(text->toPlainText(), plain);
        EXPECT_EQ(view->heightForWidth(640), height);
        EXPECT_EQ(view->heightForWidth(430), twin->heightForWidth(430));
        // Asking for heights, even at a width not laid out yet, must not bring the text back. The
        // grab below does, because painting needs it, and the flag then turns false.
        EXPECT_TRUE(view->isTextReleased());
        EXPECT_TRUE(view->grab().toImage() == shown) << "the bubble looks otherwise";
        EXPECT_FALSE(view->isTextReleased());

        view->releaseText();
        // The resize comes while the text is released, so the next grab has to make it anew at 430
        // and not at the 640 it was last shown at.
        view->resize(430, view->heightForWidth(430));
        twin->resize(430, twin->heightForWidth(430));
        EXPECT_EQ(view->height(), twin->height());
        EXPECT_TRUE(view->grab().toImage() == twin->grab().toImage()) << "the bubble looks otherwise";

        text->selectAll();
        // With a selection the release is refused: dropping the text would lose what the reader
        // has marked.
        view->releaseText();
        EXPECT_FALSE(view->isTextReleased());
    }
}

TEST_F(AssistMessageViewTest, screenshotOfATranscript) {
    const QString answer =
        u"## Orders report\n"
        u"The **orders** table grew by **12%** this week; the nightly job `copy_orders` ran twice.\n"
        u"\n"
        u"What to check\n"
        u"- The job's schedule in [the runbook](https://example.org/runbook).\n"
        u"- Rows copied into `orders_archive` since Monday.\n"
        u"\n"
        u"| Day | Rows | Change |\n"
        u"|-----|------|--------|\n"
        u"| Mon | 1200 | +3% |\n"
        u"| Tue | 2400 | +100% |\n"
        u"\n"
        u"```sql\n"
        u"SELECT day, count(*) FROM orders GROUP BY day;\n"
        u"```\n"
        u"> Check what matters before acting."_s;
    QWidget transcript;
    transcript.setObjectName(u"transcript"_s);
    // The layout belongs to transcript and addWidget() hands it the bubbles, so the plain new
    // below needs no delete.
    auto* column = new QVBoxLayout(&transcript);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(
        new AssistMessageView(Role::you, u"Why did the orders table double this week?"_s, false));
    column->addWidget(new AssistMessageView(Role::quenmar, answer, false));
    column->addWidget(new AssistMessageView(Role::note, u"Asked pg:orders. Read 2 tables."_s, false));
    column->addWidget(new AssistMessageView(Role::output, u"day | count\nMon | 1200\nTue | 2400"_s, false));
    column->addStretch();
    transcript.resize(560, column->totalHeightForWidth(560));
    const test::Screenshots shots = test::saveScreenshots(transcript, u"assist-transcript"_s);
    EXPECT_FALSE(shots.light.isNull());
    EXPECT_FALSE(shots.dark.isNull());
}

}  // namespace
}  // namespace quenmar
