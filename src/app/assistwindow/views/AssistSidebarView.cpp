#include "app/assistwindow/views/AssistSidebarView.h"

#include "app/ui/ColorRoles.h"

#include <QPainter>

namespace quenmar {

AssistSidebarView::AssistSidebarView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(QStringLiteral("Conversations"));
    setFixedWidth(kWidth);
}

void AssistSidebarView::refreshAccent() {
    update();
}

void AssistSidebarView::update(const QList<AssistSidebarEntry>&, bool, const std::optional<QString>&) {}

void AssistSidebarView::paintEvent(QPaintEvent*) {
    // A separator along the trailing edge.
    QPainter painter(this);
    painter.fillRect(QRect(width() - 1, 0, 1, height()),
                     ui::ColorRoles(palette()).color(ui::ColorRole::separator));
}

}  // namespace quenmar
