#pragma once

// The text a document gives, gathered while the document is read, with the two reasons to stop reading
// early: more characters than a summary takes, or the user's Cancel. Readers append piece by piece (a PDF
// page, an XML token, a stretch of RTF) and stop as soon as `stopped()` says so, so neither an enormous
// document nor a Cancel waits for its whole text to be built.

#include <QString>
#include <QStringView>

#include <atomic>

namespace quenmar {

class DocumentTextCollector {
public:
    // `cancelled` may be null (nothing cancels) and must outlive the collector.
    explicit DocumentTextCollector(qint64 maximumCharacters, const std::atomic_bool* cancelled = nullptr);

    // Appends a piece and answers whether reading should go on.
    bool append(QStringView piece);
    bool append(QChar character) { return append(QStringView(&character, 1)); }
    // A whole text at once (a plain-text file) is taken over rather than copied.
    bool append(QString&& piece);

    bool stopped() const { return tooMuchText_ || cancelled(); }
    // More user-perceived characters than the maximum, NUL characters not counted (they are dropped).
    bool tooMuchText() const { return tooMuchText_; }
    bool cancelled() const { return cancelled_ && cancelled_->load(std::memory_order_relaxed); }

    bool isEmpty() const { return text_.isEmpty(); }
    QString take() { return std::move(text_); }

private:
    void judge();

    qint64 maximum_;
    const std::atomic_bool* cancelled_;
    QString text_;
    qsizetype nextJudgement_;
    bool tooMuchText_ = false;
};

}  // namespace quenmar
