#pragma once

// The list of conversations at the side of an Assist window when the conversations are arranged in a
// sidebar instead of tabs. For now an empty panel of the sidebar's width; the window shows it only in the
// sidebar arrangement.

#include "app/assistwindow/AssistSidebarEntry.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace quenmar {

class AssistSidebarView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 190;

    explicit AssistSidebarView(QWidget* parent = nullptr);

    // Colours that come from the accent are drawn again.
    void refreshAccent();
    using QWidget::update;
    void update(const QList<AssistSidebarEntry>& entries, bool newTabEnabled,
                const std::optional<QString>& newTabToolTip);

    std::function<void()> onNewTab;
    std::function<void()> onEditingEnded;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quenmar
