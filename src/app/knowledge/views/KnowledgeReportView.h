#pragma once

// The read-only report under a knowledge sheet's message line: selectable monospaced text that wraps at
// the view's width. A report that did not change is left alone, so it keeps its scroll position and
// selection; one that did is replaced only between its first and last changed characters, so that a new
// progress line above a report of thousands of lines costs little.

#include <QPlainTextEdit>
#include <QString>

namespace quenmar {

class KnowledgeReportView final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit KnowledgeReportView(QWidget* parent = nullptr);

    void showReport(const QString& text);
    // The report as last shown, with its line breaks made plain line feeds.
    const QString& report() const { return shown_; }

private:
    QString shown_;
};

}  // namespace quenmar
