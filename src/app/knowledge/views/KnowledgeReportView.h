#pragma once

// The read-only report under a knowledge sheet's message line: selectable monospaced text that wraps at
// the view's width. A report that did not change is left alone, so it keeps its scroll position and
// selection; one that did is replaced only between its first and last changed characters.
//
// A report may come in two parts: a short head that changes often (the lines of a run in progress) above
// a body that may be long and changes seldom (a preview of thousands of addresses). A body handed over
// again as the same text costs nothing, so a new progress line costs only its own lines.

#include <QPlainTextEdit>
#include <QString>

namespace quenmar {

class KnowledgeReportView final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit KnowledgeReportView(QWidget* parent = nullptr);

    void showReport(const QString& text) { showReport(text, QString()); }
    // Shows the head, a line feed when both parts have text, and the body.
    void showReport(const QString& head, const QString& body);
    // The report as last shown, with its line breaks made plain line feeds.
    QString report() const;

private:
    // Replaces `before`, which the document holds at `from`, with `after`, touching only what differs.
    void replace(qsizetype from, const QString& before, const QString& after);

    QString head_;        // as shown, with the line feed that joins it to the body
    QString body_;        // as shown
    QString bodySource_;  // as handed over, to know an unchanged body without reading it
};

}  // namespace quenmar
