#pragma once

// The plain window that stands in for an Assist conversation's window: a header, the answer to copy, a
// status line (in orange for a notice, in red for a failure), Copy, and Cancel while work runs.

#include "app/shell/AssistWindowStandIn.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace quenmar {

class AssistStandInWindow final : public QWidget, public AssistWindowStandInView {
    Q_OBJECT

public:
    explicit AssistStandInWindow(QWidget* parent = nullptr);

    void setState(const AssistWindowStandInState& state) override;
    void present() override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void restyle();

    AssistWindowStandInState state_;
    QLabel* header_ = nullptr;
    QPlainTextEdit* answer_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace quenmar
