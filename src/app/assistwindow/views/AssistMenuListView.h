#pragma once

// A scrolling list of plain rows inside one menu entry, for submenus with more choices than fit: at most
// 12 rows show, the rest scroll. Rows look and act like menu entries: the row under the pointer is
// highlighted, and a click chooses it, closes the whole menu chain and reports the row's index, once,
// later on the main thread.
//
//   auto* action = new QWidgetAction(submenu);
//   action->setDefaultWidget(new AssistMenuListView(titles, [](int index) { perform(actions[index]); }));
//   submenu->addAction(action);

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace quenmar {

class MenuListRow;

class AssistMenuListView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 22;
    static constexpr int kVisibleRows = 12;

    AssistMenuListView(const QStringList& titles, std::function<void(int)> onChoose,
                       QWidget* parent = nullptr);
    ~AssistMenuListView() override;

    // Chooses row `index`: the first valid choice closes the menus and calls the handler later; every
    // later one, and an index of no row, is ignored.
    void choose(int index);
    bool hasChosen() const { return chosen_; }

    // Where the pointer is, in global coordinates; read after every scroll, since scrolling moves rows
    // under a pointer that stays still. The pointer's position by default.
    void setPointerSource(std::function<QPoint()> source) { pointer_ = std::move(source); }

    const QList<MenuListRow*>& rows() const { return rows_; }
    QScrollArea* scroller() const { return scroller_; }
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void clipScrolled();

    QScrollArea* scroller_;
    QWidget* document_;
    QList<MenuListRow*> rows_;
    std::function<void(int)> onChoose_;
    std::function<QPoint()> pointer_;
    bool chosen_ = false;
    QSize size_;
};

// One row: its title, highlighted while the pointer is over it.
class MenuListRow final : public QWidget {
    Q_OBJECT

public:
    MenuListRow(const QString& title, const QFont& font, QWidget* parent);

    const QString& title() const { return title_; }
    bool isHovered() const { return hovered_; }
    // Repaints only when the value changes.
    void setHovered(bool hovered);

    std::function<void()> onChoose;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString title_;
    bool hovered_ = false;
};

}  // namespace quenmar
