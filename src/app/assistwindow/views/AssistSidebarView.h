#pragma once

// The list of conversations at the side of an Assist window in the side layout: a "New Tab" button and
// below it one row per entry, group headers and conversation tabs. The conversations build the entries
// with their handlers and hand them in through update(); the view keeps no model of its own. Rows are
// pooled and reconfigured in place; the list is rebuilt only when its sequence of row objects changes.

#include "app/assistwindow/AssistSidebarEntry.h"
#include "platform/Preferences.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace quenmar {

class AssistSidebarGroupRow;
class AssistSidebarRow;

class AssistSidebarView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 190;

    explicit AssistSidebarView(platform::Preferences& defaults, QWidget* parent = nullptr);

    using QWidget::update;
    void update(const QList<AssistSidebarEntry>& entries, bool newTabEnabled,
                const std::optional<QString>& newTabToolTip);
    // The highlight and the busy marks are drawn again in the current accent.
    void refreshAccent();
    // What Tab steps through, top to bottom: "New Tab", then each tab row with its close button and each
    // header's disclosure button.
    QList<QWidget*> keyboardOrder() const;

    std::function<void()> onNewTab;
    // Copied into every row, now and later.
    void setOnEditingEnded(std::function<void()> handler);

    // For tests.
    QPushButton* newTabButton() const { return newTab_; }
    const QList<AssistSidebarRow*>& rows() const { return rows_; }
    const QList<AssistSidebarGroupRow*>& headers() const { return headers_; }
    // The rows in the list, top to bottom.
    QList<QWidget*> arranged() const { return arranged_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    platform::Preferences& defaults_;
    std::function<void()> onEditingEnded_;
    QPushButton* newTab_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QList<AssistSidebarRow*> rows_;
    QList<AssistSidebarGroupRow*> headers_;
    QList<QWidget*> arranged_;
};

}  // namespace quenmar
