#include "app/assistwindow/views/AssistSidebarRows.h"

#include "app/assistwindow/core/AssistAccent.h"
#include "app/assistwindow/views/AssistDrawing.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/SymbolIcons.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace quenmar {

namespace {

using Role = AssistAccentPalette::Role;

constexpr int kMarkSide = 8;
constexpr int kMarkLeading = 8;
constexpr int kIndentedMarkLeading = 24;
constexpr int kButtonSide = 16;
constexpr int kFillRadius = 6;
constexpr double kTitleSize = 13;
constexpr double kGroupNameSize = 12;

QToolButton* makeSymbolButton(QWidget* parent, const QString& name) {
    auto* button = new AssistSymbolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(ui::scaled(kButtonSide), ui::scaled(kButtonSide));
    button->setIconSize(QSize(ui::scaled(12), ui::scaled(12)));
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    return button;
}

QColor secondary(const QWidget& widget) {
    return ui::ColorRoles(widget.palette()).color(ui::ColorRole::secondaryLabel);
}

void paintSelectionFill(QWidget& widget, platform::Preferences& defaults) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    assistviews::paintRoundedFrame(painter, QRectF(widget.rect()), ui::scaled(kFillRadius),
                                   AssistAccentPalette::color(Role::bubble, defaults, widget.palette()),
                                   QColor());
}

// A tab row reads as a radio button (checked when it is the current conversation), a header as a button
// that opens and closes its group.
class SidebarRowAccessible final : public QAccessibleWidget {
public:
    explicit SidebarRowAccessible(QWidget* row)
        : QAccessibleWidget(
              row, qobject_cast<AssistSidebarRow*>(row) ? QAccessible::RadioButton : QAccessible::Button) {
        addControllingSignal(QStringLiteral("destroyed()"));
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const auto* tab = qobject_cast<const AssistSidebarRow*>(widget())) {
            state.checkable = true;
            state.checked = tab->item() && tab->item()->selected;
        } else if (const auto* header = qobject_cast<const AssistSidebarGroupRow*>(widget())) {
            state.expandable = true;
            const bool collapsed = header->item() && header->item()->collapsed;
            state.expanded = !collapsed;
            state.collapsed = collapsed;
        }
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action != pressAction()) return;
        if (auto* tab = qobject_cast<AssistSidebarRow*>(widget())) tab->select();
        if (auto* header = qobject_cast<AssistSidebarGroupRow*>(widget())) header->toggle();
    }
};

QAccessibleInterface* rowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("quenmar::AssistSidebarRow") ||
        className == QLatin1String("quenmar::AssistSidebarGroupRow"))
        return new SidebarRowAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(rowAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

// --- The busy mark ----------------------------------------------------------------------------------------

AssistSidebarMark::AssistSidebarMark(platform::Preferences& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults) {
    setObjectName(QStringLiteral("busyMark"));
    setFixedSize(ui::scaled(kMarkSide), ui::scaled(kMarkSide));
}

void AssistSidebarMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AssistAccentPalette::color(Role::graphic, defaults_, palette()));
    painter.drawEllipse(QRectF(rect()));
}

// --- A tab row
// ----------------------------------------------------------------------------------------------

AssistSidebarRow::AssistSidebarRow(platform::Preferences& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults) {
    installAccessibleFactory();
    setObjectName(QStringLiteral("sidebarRow"));
    setFixedHeight(ui::scaled(kHeight));
    // Reached by Tab, chosen with Space or Return; its menu opens with the keyboard's menu key.
    setFocusPolicy(Qt::TabFocus);
    mark_ = new AssistSidebarMark(defaults, this);
    title_ = new AssistElidingLabel(this);
    title_->setObjectName(QStringLiteral("rowTitle"));
    title_->setFont(ui::systemFont(kTitleSize));
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    editor_ = new QLineEdit(this);
    editor_->setObjectName(QStringLiteral("rowEditor"));
    editor_->setAccessibleName(QStringLiteral("Title"));
    editor_->setFont(ui::systemFont(kTitleSize));
    editor_->hide();
    editor_->installEventFilter(this);
    connect(editor_, &QLineEdit::returnPressed, this, [this] { commitEditing(); });
    close_ = makeSymbolButton(this, QStringLiteral("rowClose"));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAccessibleName(QStringLiteral("Close conversation"));
    close_->setAccessibleDescription(QStringLiteral("Close conversation"));
    connect(close_, &QToolButton::clicked, this, [this] {
        if (item_ && item_->close) item_->close();
    });
    menu_ = new QMenu(this);
}

void AssistSidebarRow::configure(const AssistSidebarItem& item) {
    item_ = item;
    selected_ = item.selected;
    indented_ = item.indented;
    title_->setFullText(item.title);
    title_->setToolTip(ui::literalToolTip(item.title));
    title_->setFont(ui::systemFont(kTitleSize, item.selected ? QFont::DemiBold : QFont::Normal));
    // The mark keeps its place when hidden (rows are placed by hand), so titles line up.
    mark_->setVisible(item.asking);
    close_->setIcon(ui::symbolIcon(QStringLiteral("xmark"), secondary(*this)));
    rebuildMenu();
    setAccessibleName(item.title + (item.asking ? QStringLiteral(", asking") : QString()));
    layoutParts();
    update();
}

void AssistSidebarRow::layoutParts() {
    const int markLeading = indented_ ? ui::scaled(kIndentedMarkLeading) : ui::scaled(kMarkLeading);
    mark_->move(markLeading, (ui::scaled(kHeight) - ui::scaled(kMarkSide)) / 2);
    const int closeLeft = width() - ui::scaled(6) - ui::scaled(kButtonSide);
    close_->move(closeLeft, (ui::scaled(kHeight) - ui::scaled(kButtonSide)) / 2);
    const int titleLeft = markLeading + ui::scaled(kMarkSide) + ui::scaled(6);
    const QRect titleFrame(titleLeft, 0, std::max(closeLeft - ui::scaled(4) - titleLeft, 1),
                           ui::scaled(kHeight));
    title_->setGeometry(titleFrame);
    editor_->setGeometry(titleFrame.adjusted(-3, 3, 3, -3));
}

void AssistSidebarRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void AssistSidebarRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        close_->setIcon(ui::symbolIcon(QStringLiteral("xmark"), secondary(*this)));
}

void AssistSidebarRow::rebuildMenu() {
    menu_->clear();
    menu_->addAction(QStringLiteral("Rename…"), this, [this] { beginEditing(); });
    QMenu* move = menu_->addMenu(QStringLiteral("Move to Group"));
    if (item_) {
        for (const QString& group : item_->otherGroups) {
            move->addAction(ui::literalMenuText(group), this, [this, group] {
                if (item_ && item_->moveToGroup) item_->moveToGroup(group);
            });
        }
        if (!item_->otherGroups.isEmpty()) move->addSeparator();
        move->addAction(QStringLiteral("New Group…"), this, [this] {
            if (item_ && item_->newGroup) item_->newGroup();
        });
        if (item_->currentGroup) {
            move->addAction(QStringLiteral("Remove from Group"), this, [this] {
                if (item_ && item_->removeFromGroup) item_->removeFromGroup();
            });
        }
    }
    menu_->addAction(QStringLiteral("Close Tab"), this, [this] {
        if (item_ && item_->close) item_->close();
    });
}

void AssistSidebarRow::select() {
    if (item_ && item_->select) item_->select();
}

bool AssistSidebarRow::isEditing() const {
    return !editor_->isHidden();
}

void AssistSidebarRow::beginEditing() {
    if (isEditing()) return;
    editor_->setText(title_->fullText());
    editor_->show();
    title_->hide();
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->selectAll();
}

void AssistSidebarRow::commitEditing() {
    if (!isEditing()) return;
    const QString text = editor_->text();
    endEditing();
    if (item_ && item_->rename) item_->rename(text);
}

void AssistSidebarRow::endEditing() {
    if (!isEditing()) return;
    editor_->hide();
    title_->show();
    if (editor_->hasFocus()) editor_->clearFocus();
    if (onEditingEnded) onEditingEnded();
}

bool AssistSidebarRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        endEditing();
        return true;
    }
    if (watched == editor_ && event->type() == QEvent::FocusOut) endEditing();
    return QWidget::eventFilter(watched, event);
}

void AssistSidebarRow::paintEvent(QPaintEvent*) {
    if (selected_) paintSelectionFill(*this, defaults_);
    if (hasFocus()) {
        QPainter painter(this);
        assistviews::paintFocusRing(painter, QRectF(rect()), ui::scaled(kFillRadius), palette());
    }
}

void AssistSidebarRow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Only its own keys: the title's editor leaves the Return that commits a new title to its parent.
    if (hasFocus() && plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        select();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AssistSidebarRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) select();
}

void AssistSidebarRow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (title_->geometry().contains(event->position().toPoint())) {
        beginEditing();
    } else {
        select();
    }
}

void AssistSidebarRow::contextMenuEvent(QContextMenuEvent* event) {
    // From the keyboard the event is at the row's centre, where no one points: the menu opens at its title.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                          ? mapToGlobal(QPoint(title_->x(), height()))
                          : event->globalPos();
    menu_->popup(at);
}

// --- A group header
// -------------------------------------------------------------------------------------------

AssistSidebarGroupRow::AssistSidebarGroupRow(platform::Preferences& defaults, QWidget* parent)
    : QWidget(parent), defaults_(defaults) {
    installAccessibleFactory();
    setObjectName(QStringLiteral("sidebarGroup"));
    setFixedHeight(ui::scaled(kHeight));
    disclosure_ = makeSymbolButton(this, QStringLiteral("groupDisclosure"));
    disclosure_->move(ui::scaled(4), (ui::scaled(kHeight) - ui::scaled(kButtonSide)) / 2);
    connect(disclosure_, &QToolButton::clicked, this, [this] { toggle(); });
    name_ = new AssistElidingLabel(this);
    name_->setObjectName(QStringLiteral("groupName"));
    name_->setFont(ui::systemFont(kGroupNameSize, QFont::DemiBold));
    menu_ = new QMenu(this);
    const auto call = [this](std::function<void()> AssistSidebarGroupItem::*handler) {
        return [this, handler] {
            if (item_ && (*item_).*handler) ((*item_).*handler)();
        };
    };
    menu_->addAction(QStringLiteral("New Tab in This Group"), this, call(&AssistSidebarGroupItem::newTab));
    menu_->addAction(QStringLiteral("Rename Group…"), this, call(&AssistSidebarGroupItem::rename));
    menu_->addAction(QStringLiteral("Ungroup"), this, call(&AssistSidebarGroupItem::ungroup));
    menu_->addAction(QStringLiteral("Close Group…"), this, call(&AssistSidebarGroupItem::close));
    restyle();
}

void AssistSidebarGroupRow::configure(const AssistSidebarGroupItem& item) {
    item_ = item;
    name_->setFullText(item.name);
    name_->setToolTip(ui::literalToolTip(item.name));
    restyle();
    setAccessibleName(QStringLiteral("%1 group, %2 %3")
                          .arg(item.name)
                          .arg(item.tabCount)
                          .arg(item.tabCount == 1 ? QStringLiteral("tab") : QStringLiteral("tabs")));
    update();
}

void AssistSidebarGroupRow::restyle() {
    const bool collapsed = item_ && item_->collapsed;
    disclosure_->setIcon(ui::symbolIcon(
        collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), secondary(*this)));
    const QString action = collapsed ? QStringLiteral("Expand") : QStringLiteral("Collapse");
    disclosure_->setAccessibleName(action);
    disclosure_->setAccessibleDescription(action);
    assistviews::setTextColour(*name_, secondary(*this));
}

void AssistSidebarGroupRow::toggle() {
    if (item_ && item_->toggle) item_->toggle();
}

void AssistSidebarGroupRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int left = ui::scaled(4 + kButtonSide + 4);
    name_->setGeometry(left, 0, std::max(width() - ui::scaled(6) - left, 1), ui::scaled(kHeight));
}

void AssistSidebarGroupRow::paintEvent(QPaintEvent*) {
    if (item_ && item_->highlighted) paintSelectionFill(*this, defaults_);
}

void AssistSidebarGroupRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) toggle();
}

void AssistSidebarGroupRow::contextMenuEvent(QContextMenuEvent* event) {
    menu_->popup(event->globalPos());
}

void AssistSidebarGroupRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

}  // namespace quenmar
