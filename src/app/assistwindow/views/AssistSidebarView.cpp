/*
 * Fills a column with the "New Tab" button and widgets from two pools, one of tab rows and one of
 * group headers. Each update() sizes the pools, configures them by position and then compares the
 * wanted sequence with arranged_, which mirrors what the list layout holds. keyboardOrder() reads
 * that same sequence, so arranged_ has to stay in step with the layout and free of retired rows.
 * Accent and palette changes need no entries: they repaint the rows or make the button's icon
 * again.
 */
#include "app/assistwindow/views/AssistSidebarView.h"

#include "app/assistwindow/views/AssistSidebarRows.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/SymbolIcons.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quenmar {

AssistSidebarView::AssistSidebarView(platform::Preferences& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults) {
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(QStringLiteral("Conversations"));
    setFixedWidth(ui::scaled(kWidth));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, ui::scaled(12), 0, 0);
    column->setSpacing(ui::scaled(6));
    newTab_ = new QPushButton(QStringLiteral("New Tab"), this);
    newTab_->setObjectName(QStringLiteral("sidebarNewTab"));
    newTab_->setAccessibleName(QStringLiteral("New Tab"));
    newTab_->setFlat(true);
    newTab_->setFont(ui::systemFont(13, QFont::Medium));
    newTab_->setIcon(
        ui::symbolIcon(QStringLiteral("plus"), ui::ColorRoles(palette()).color(ui::ColorRole::label)));
    newTab_->setFixedHeight(ui::scaled(28));
    newTab_->setFocusPolicy(Qt::TabFocus);
    newTab_->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding-left: 0; border: none; }"));
    // onNewTab is read at the click, so it may be set or replaced after construction.
    connect(newTab_, &QPushButton::clicked, this, [this] {
        if (onNewTab) onNewTab();
    });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(ui::scaled(14), 0, ui::scaled(10), 0);
    buttonRow->addWidget(newTab_);
    column->addLayout(buttonRow);
    list_ = new QVBoxLayout;
    list_->setContentsMargins(ui::scaled(8), 0, ui::scaled(9), 0);
    list_->setSpacing(ui::scaled(2));
    column->addLayout(list_);
    column->addStretch(1);
    restyle();
}

// The icon is made in a colour taken from the palette at that moment, so a palette change needs a
// new one.
void AssistSidebarView::restyle() {
    newTab_->setIcon(
        ui::symbolIcon(QStringLiteral("plus"), ui::ColorRoles(palette()).color(ui::ColorRole::label)));
}

void AssistSidebarView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

// Reaches the rows that exist now; update() gives the stored copy to rows made later.
void AssistSidebarView::setOnEditingEnded(std::function<void()> handler) {
    onEditingEnded_ = std::move(handler);
    for (AssistSidebarRow* row : rows_) row->onEditingEnded = onEditingEnded_;
}

void AssistSidebarView::update(const QList<AssistSidebarEntry>& entries, bool newTabEnabled,
                               const std::optional<QString>& newTabToolTip) {
    newTab_->setEnabled(newTabEnabled);
    newTab_->setToolTip(ui::literalToolTip(!newTabEnabled && newTabToolTip ? *newTabToolTip : QString()));

    // These pointers refer into entries, so they serve only for the length of this call.
    QList<const AssistSidebarItem*> tabs;
    QList<const AssistSidebarGroupItem*> groups;
    for (const AssistSidebarEntry& entry : entries) {
        if (const auto* tab = std::get_if<AssistSidebarItem>(&entry)) tabs << tab;
        if (const auto* group = std::get_if<AssistSidebarGroupItem>(&entry)) groups << group;
    }
    // The pools grow and shrink at their ends only; rows are matched to entries by position. A row that
    // goes may be inside its own handler (its close button): it is deleted once that has returned.
    QList<QWidget*> retired;
    const auto retire = [this, &retired](QWidget* row) {
        retired << row;
        list_->removeWidget(row);
        row->hide();
        row->deleteLater();
    };
    while (rows_.size() > tabs.size()) retire(rows_.takeLast());
    while (rows_.size() < tabs.size()) {
        auto* row = new AssistSidebarRow(defaults_, this);
        row->onEditingEnded = onEditingEnded_;
        rows_ << row;
    }
    while (headers_.size() > groups.size()) retire(headers_.takeLast());
    while (headers_.size() < groups.size()) headers_ << new AssistSidebarGroupRow(defaults_, this);
    // Closing the first of three tabs retires the third row and gives the first two rows the
    // remaining entries, so a row object does not stay with one conversation.
    for (qsizetype i = 0; i < tabs.size(); ++i) rows_[i]->configure(*tabs[i]);
    for (qsizetype i = 0; i < groups.size(); ++i) headers_[i]->configure(*groups[i]);

    QList<QWidget*> wanted;
    qsizetype nextRow = 0;
    qsizetype nextHeader = 0;
    // Entries tab, group, tab give rows_[0], headers_[0], rows_[1]. What is not a tab counts as a
    // group here, so a further kind of entry would need its own pool and branch.
    for (const AssistSidebarEntry& entry : entries) {
        if (std::holds_alternative<AssistSidebarItem>(entry)) {
            wanted << rows_[nextRow++];
        } else {
            wanted << headers_[nextHeader++];
        }
    }
    // Retired rows are about to be deleted and must leave arranged_ before it is read again. When
    // only the bottom row went, this alone makes the two lists equal.
    for (QWidget* gone : retired) arranged_.removeAll(gone);
    // The same row objects in the same order: nothing moves, so title and flag changes cost no relayout.
    // (Compared by hand: Qt's list comparison trips over two empty lists.)
    if (wanted.size() == arranged_.size() && std::equal(wanted.cbegin(), wanted.cend(), arranged_.cbegin()))
        return;
    // Taking a widget out of the layout neither hides nor deletes it, so the rows that stay are
    // simply added again in the new order.
    for (QWidget* view : arranged_) list_->removeWidget(view);
    for (QWidget* view : wanted) {
        list_->addWidget(view);
        view->show();
    }
    arranged_ = wanted;
}

// Follows arranged_ rather than the pools, because only arranged_ knows how tabs and headers
// interleave.
QList<QWidget*> AssistSidebarView::keyboardOrder() const {
    QList<QWidget*> order{newTab_};
    for (QWidget* view : arranged_) {
        if (auto* row = qobject_cast<AssistSidebarRow*>(view)) {
            order << row << row->closeButton();
        } else if (auto* header = qobject_cast<AssistSidebarGroupRow*>(view)) {
            order << header->disclosure();
        }
    }
    return order;
}

void AssistSidebarView::refreshAccent() {
    for (AssistSidebarRow* row : rows_) {
        row->update();
        row->mark()->update();
    }
    for (AssistSidebarGroupRow* header : headers_) header->update();
}

void AssistSidebarView::paintEvent(QPaintEvent*) {
    // A separator along the trailing edge.
    QPainter painter(this);
    // Children paint over their parent, so this line shows because the right margins of the button
    // and the list keep them off the edge.
    painter.fillRect(QRect(width() - 1, 0, 1, height()),
                     ui::ColorRoles(palette()).color(ui::ColorRole::separator));
}

}  // namespace quenmar
