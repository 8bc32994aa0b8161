#pragma once

// Checks that text from outside is shown as written wherever a window puts it: labels, tool tips (of
// widgets, list rows and menu items) and plain-text views. The hostile texts name a FIFO, which a rich
// text engine would open to load an "image"; a watcher thread notices any reader of it (and releases that
// reader, so a fault fails the test instead of hanging it).
//
//   LiteralTextProbe probe;
//   for (const QString& text : probe.texts()) { ...feed text...; probe.expectLiteral(window, text, 1); }
//   probe.expectFifoUntouched();

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <thread>

namespace quenmar::test {

class LiteralTextProbe {
public:
    LiteralTextProbe() : fifo_(dir_.filePath(QStringLiteral("fifo"))) {
        const bool made = ::mkfifo(QFile::encodeName(fifo_).constData(), 0600) == 0;
        EXPECT_TRUE(made);
        if (made) watcher_ = std::thread([this] { watch(); });
    }
    ~LiteralTextProbe() {
        stop_ = true;
        if (watcher_.joinable()) watcher_.join();
    }
    LiteralTextProbe(const LiteralTextProbe&) = delete;
    LiteralTextProbe& operator=(const LiteralTextProbe&) = delete;

    // An image naming the FIFO, a link and bold: each must be seen character for character.
    QStringList texts() const {
        return {QStringLiteral("<img src=\"%1\">").arg(fifo_),
                QStringLiteral("<a href=\"https://example.invalid/x\">a link</a>"),
                QStringLiteral("<b>bold</b> words")};
    }
    QString fifo() const { return fifo_; }

    // Every place under `root` (the root included) that shows `text` shows it literally, and at least
    // `places` of them show it.
    void expectLiteral(QWidget* root, const QString& text, int places) const {
        int shown = 0;
        const auto check = [&](const QString& raw, bool rich, const char* what, const QObject* owner) {
            const QString seen = rich ? asRendered(raw) : raw;
            if (seen.contains(text)) {
                ++shown;
                return;
            }
            // Raw markup that a rich text engine would have turned into something else.
            EXPECT_FALSE(raw.contains(text) || (rich && raw.contains(QStringLiteral("src=\"") + fifo_)))
                << what << " of " << qPrintable(owner->objectName()) << " shows " << qPrintable(raw)
                << " as rich text";
        };
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : widgets) {
            check(widget->toolTip(), Qt::mightBeRichText(widget->toolTip()), "the tool tip", widget);
            if (auto* label = qobject_cast<QLabel*>(widget)) {
                const bool rich = label->textFormat() == Qt::RichText ||
                                  (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
                check(label->text(), rich, "the text", label);
            }
            if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
                check(edit->toPlainText(), false, "the text", edit);
            if (auto* list = qobject_cast<QListWidget*>(widget)) {
                for (int row = 0; row < list->count(); ++row) {
                    const QString tip = list->item(row)->toolTip();
                    check(list->item(row)->text(), false, "a row", list);
                    check(tip, Qt::mightBeRichText(tip), "a row's tool tip", list);
                }
            }
            for (QAction* action : widget->actions()) {
                check(action->toolTip(), Qt::mightBeRichText(action->toolTip()), "an item's tool tip",
                      widget);
            }
        }
        EXPECT_GE(shown, places) << "fewer places than expected show " << qPrintable(text);
    }

    void expectFifoUntouched() const {
        EXPECT_FALSE(opened_.load()) << "something opened " << qPrintable(fifo_);
    }

private:
    // What a rich text engine shows of `html`: its text, an image being one object character.
    static QString asRendered(const QString& html) {
        QTextDocument document;
        document.setHtml(html);
        return document.toPlainText();
    }

    void watch() {
        const QByteArray path = QFile::encodeName(fifo_);
        while (!stop_) {
            // Opening the writing end without blocking succeeds only while a reader has it open.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    QTemporaryDir dir_;
    QString fifo_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread watcher_;
};

}  // namespace quenmar::test
