#pragma once

// Helpers of the Assist widget tests: a window to show a view in, and a reader renderer that records
// what it was asked.

#include "app/assistwindow/views/AssistDetailsBlock.h"

#include <QApplication>
#include <QCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace quenmar::test {

// A window of the given width holding `view` with a margin, as the transcript or the composer's place
// holds it. The view belongs to the window.
inline std::unique_ptr<QWidget> hostWindow(QWidget* view, int width, int margin = 16) {
    // Away from the windows, so that no row is under the pointer by chance.
    QCursor::setPos(QPoint(5000, 5000));
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(view);
    layout->addStretch(1);
    window->setFixedWidth(width);
    window->show();
    QApplication::processEvents();
    return window;
}

// Runs `restyle` now and whenever `watched` gets a new palette, as the window restyles its accent.
inline void restyleOnPaletteChange(QWidget& watched, std::function<void()> restyle) {
    class Restyler final : public QObject {
    public:
        Restyler(QObject* parent, std::function<void()> apply) : QObject(parent), apply_(std::move(apply)) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::PaletteChange) apply_();
            return false;
        }

    private:
        std::function<void()> apply_;
    };
    restyle();
    watched.installEventFilter(new Restyler(&watched, std::move(restyle)));
}

// Shrinks a window to what its contents need, before its picture is taken.
inline void fitWindow(QWidget& window) {
    QCoreApplication::processEvents();
    QLayout* layout = window.layout();
    if (layout && layout->hasHeightForWidth()) {
        window.setMinimumHeight(0);
        window.resize(window.width(), layout->totalHeightForWidth(window.width()));
    } else {
        window.adjustSize();
    }
    QCoreApplication::processEvents();
}

// Lets queued work (re-planning, menus closing, handlers called later) happen.
inline void settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The reader renderer's stand-in: a text view filled with a marked copy of what it is given, and a content
// height that is the text's own unless a test sets one.
class FakeDetailsReader final : public AssistDetailsReader {
public:
    struct Record {
        int fills = 0;
        int measures = 0;
        qreal lastWidth = 0;
        std::optional<qreal> height;  // what contentHeight answers; the document's height when none
    };

    explicit FakeDetailsReader(std::shared_ptr<Record> record = std::make_shared<Record>())
        : record_(std::move(record)), view_(new QTextEdit) {
        view_->setReadOnly(true);
        view_->setObjectName(QStringLiteral("readerText"));
    }

    QTextEdit* textView() override { return view_; }
    void fillEvidence(const QString& supporting) override {
        ++record_->fills;
        view_->setPlainText(QStringLiteral("reader: ") + supporting);
    }
    void fillActivity(const AssistActivity& activity, bool showingReasoning) override {
        ++record_->fills;
        view_->setPlainText(QStringLiteral("reader: ") + activity.transcript(showingReasoning));
    }
    qreal contentHeight(qreal width) override {
        ++record_->measures;
        record_->lastWidth = width;
        if (record_->height) return *record_->height;
        std::unique_ptr<QTextDocument> measured(view_->document()->clone());
        measured->setTextWidth(width);
        return measured->size().height();
    }

    const std::shared_ptr<Record>& record() const { return record_; }

private:
    std::shared_ptr<Record> record_;
    QTextEdit* view_;  // the block that places it owns it
};

}  // namespace quenmar::test
