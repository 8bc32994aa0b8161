// The fitted text view under every text view of the Assist window and its answers: as tall as its text at
// any width, never scrolled, wheel turns passed on to its holder, measures kept until something changes.
#include "app/ui/views/FittedTextView.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextDocument>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace quenmar::ui {
namespace {

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The height `text` takes at `width` in a document of its own.
int laidOutHeight(const FittedTextView& view, int width) {
    const std::unique_ptr<QTextDocument> copy(view.document()->clone());
    copy->setTextWidth(width);
    return int(std::ceil(copy->size().height()));
}

TEST(FittedTextView, IsAsTallAsItsTextAtEveryWidthAndNeverScrolls) {
    const struct {
        const char* shape;
        QString text;
        bool wraps;  // takes more lines at 120 than at 600
    } cases[] = {
        {"a word", QStringLiteral("Why?"), false},
        {"a paragraph", QStringLiteral("The orders table grew by about 18% last week. ").repeated(6), true},
        {"an unbroken address", QStringLiteral("https://example.org/") + QString(200, QLatin1Char('a')),
         true},
        {"lines", QStringLiteral("one\ntwo\nthree"), false},
        {"nothing", QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        QWidget holder;
        auto* view = new FittedTextView(&holder);
        view->setPlainText(c.text);
        int last = 0;
        for (const int width : {600, 300, 120}) {
            const int height = view->heightForWidth(width);
            EXPECT_EQ(height, laidOutHeight(*view, width)) << width;
            EXPECT_GE(height, last) << "narrower never means shorter";
            last = height;
        }
        EXPECT_EQ(view->heightForWidth(120) > view->heightForWidth(600), c.wraps);
        EXPECT_LE(view->naturalWidth(), c.wraps ? 100000 : 600);

        view->resize(300, view->heightForWidth(300));
        holder.resize(300, 400);
        holder.show();
        settle();
        EXPECT_EQ(view->height(), view->heightForWidth(300));
        EXPECT_EQ(view->verticalScrollBar()->maximum(), 0) << "everything shows, nothing scrolls";
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    }
}

TEST(FittedTextView, MeasuresAreForgottenWhenTheTextTheFontOrTheDocumentChanges) {
    FittedTextView view;
    view.setPlainText(QStringLiteral("short"));
    const int oneLine = view.heightForWidth(200);
    const int natural = view.naturalWidth();

    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"the text",
         [&] { view.setPlainText(QStringLiteral("a longer text that needs lines ").repeated(4)); }},
        {"the font",
         [&] {
             QFont larger = view.font();
             larger.setPixelSize(view.fontInfo().pixelSize() * 2);
             view.setFont(larger);
         }},
        {"the document",
         [&] {
             auto* other = new QTextDocument(&view);
             other->setDefaultFont(view.font());
             other->setPlainText(QStringLiteral("line\n").repeated(20));
             view.setDocument(other);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        const int before = view.heightForWidth(200);
        c.make();
        EXPECT_GT(view.heightForWidth(200), before);
        EXPECT_EQ(view.heightForWidth(200), laidOutHeight(view, 200));
    }
    EXPECT_GT(view.heightForWidth(200), oneLine);
    EXPECT_NE(view.naturalWidth(), natural);
}

// A turn left unaccepted is what the application hands on to the parent (it does so only for turns of a
// real wheel, so the test looks at the acceptance).
TEST(FittedTextView, WheelTurnsAreLeftForWhateverHoldsIt) {
    QWidget holder;
    auto* view = new FittedTextView(&holder);
    view->setPlainText(QStringLiteral("line\n").repeated(40));
    view->setGeometry(0, 0, 200, 40);
    holder.resize(200, 200);
    holder.show();
    settle();
    QWheelEvent turn(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    turn.accept();
    QApplication::sendEvent(view->viewport(), &turn);
    EXPECT_FALSE(turn.isAccepted());
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace quenmar::ui
