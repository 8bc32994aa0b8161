#pragma once

// The security review pane: the introduction, Run Review, Save Evidence Report… and Export CSV…, the
// review text, Export Access Record… and Verify Access Record, and a status line. Passive: its controller
// (owned here) decides.

#include "app/extensions/SecurityReviewViewController.h"
#include "app/ui/views/FocusReturn.h"

#include <QWidget>

#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace quenmar {

namespace ui {
class StatusLine;
}

class SecurityReviewPane final : public QWidget, public SecurityReviewView {
    Q_OBJECT

public:
    SecurityReviewPane(SecurityReviewViewController::Dependencies dependencies, QWidget* parent = nullptr);
    ~SecurityReviewPane() override;

    SecurityReviewViewController& controller() { return *controller_; }

    void showOutput(const QString& text) override;
    void showStatus(const ui::StatusText& status) override;
    void setButtonsEnabled(bool enabled) override;

private:
    QPushButton* button(const QString& title, const QString& objectName,
                        void (SecurityReviewViewController::*action)());

    QPlainTextEdit* output_;
    ui::StatusLine* status_;
    QList<QPushButton*> buttons_;
    ui::FocusReturn focus_;
    std::unique_ptr<SecurityReviewViewController> controller_;
};

}  // namespace quenmar
