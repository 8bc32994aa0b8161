#pragma once

// The Document Summary window: the file's name, a status line, the summary (or the failure) as plain
// text with a find bar, and the spinner, Copy, Save… and Cancel/Close buttons.

#include "app/shell/DocumentSummaryView.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quenmar {

namespace ui {
class SpinningIndicator;
class StatusLine;
}  // namespace ui

class DocumentSummaryWindow final : public QWidget, public DocumentSummaryView {
    Q_OBJECT

public:
    explicit DocumentSummaryWindow(QWidget* parent = nullptr);

    void setState(const DocumentSummaryViewState& state, bool scrollToTop) override;
    void present() override;
    void orderOut() override;
    void dismissed() override;
    QObject* window() override { return this; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTitle();
    void showFindBar();
    void findNext(bool backwards);

    DocumentSummaryViewState state_;
    QLabel* title_;
    ui::StatusLine* status_;
    QLineEdit* find_;
    QPlainTextEdit* text_;
    ui::SpinningIndicator* spinner_;
    QPushButton* copy_;
    QPushButton* save_;
    QPushButton* close_;
};

}  // namespace quenmar
