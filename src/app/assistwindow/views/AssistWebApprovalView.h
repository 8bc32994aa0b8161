#pragma once

// The transcript panel shown when the engine waits for the user to approve web searches or page fetches:
// exactly what each step would send, and Allow, Skip and "Allow all for this question" per step. Once
// every step has a decision, the whole list goes to `onDecided`, once; the panel then stays as a record.

#include "app/assistwindow/core/AssistWebApproval.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quenmar {

class AssistWrappingText;

class AssistWebApprovalView final : public QWidget {
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("Web access needs your approval");

    AssistWebApprovalView(const QList<PendingWebApproval>& items,
                          std::function<void(const QList<WebApprovalDecision>&)> onDecided,
                          QWidget* parent = nullptr);

    // What the step's buttons do: allow, skip, or allow every undecided step (with `all`).
    void decide(const std::optional<QString>& id, bool approved, bool all);

    const AssistWebApproval& approval() const { return approval_; }

    // A step's controls, found by its approval id.
    struct Row {
        AssistWrappingText* text = nullptr;  // what the step would send, as the engine said it
        QPushButton* allow = nullptr;
        QPushButton* skip = nullptr;
        QPushButton* allowAll = nullptr;
        QLabel* result = nullptr;
    };
    Row row(const QString& id) const { return rows_.value(id); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void allowClicked();
    void skipClicked();
    void allowAllClicked();
    void applyColours();

    AssistWebApproval approval_;
    QHash<QString, Row> rows_;
    QList<QLabel*> secondary_;
    std::function<void(const QList<WebApprovalDecision>&)> onDecided_;
};

}  // namespace quenmar
