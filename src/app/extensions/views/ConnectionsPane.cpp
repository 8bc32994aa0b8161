#include "app/extensions/views/ConnectionsPane.h"

#include "app/ui/Fonts.h"
#include "app/ui/views/TonedLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quenmar {

namespace {

constexpr int kConnectionsPaneWidth = 560;
constexpr int kConnectionsContentWidth = kConnectionsPaneWidth - 40;
constexpr int kRowHeight = 22;

QPushButton* button(const QString& title, const QString& objectName, QWidget* parent) {
    auto* result = new QPushButton(title, parent);
    result->setObjectName(objectName);
    result->setAutoDefault(false);
    return result;
}

}  // namespace

ConnectionsPane::ConnectionsPane(const ConnectionsPaneLayout& layout, QWidget* form, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(layout.title);
    setFixedWidth(kConnectionsPaneWidth);

    auto* introduction = new ui::NoteLabel(layout.introduction, this);
    introduction->setObjectName(QStringLiteral("introduction"));
    introduction->setFixedWidth(kConnectionsContentWidth);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("connectionList"));
    list_->setFont(ui::monospacedFont(11));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFixedSize(kConnectionsContentWidth, layout.listHeight);

    form->setParent(this);

    testButton_ = button(QStringLiteral("Test Connection"), QStringLiteral("testButton"), this);
    saveButton_ = button(QStringLiteral("Save Connection"), QStringLiteral("saveButton"), this);
    removeButton_ = button(QStringLiteral("Remove"), QStringLiteral("removeButton"), this);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addWidget(testButton_);
    buttons->addWidget(saveButton_);
    buttons->addWidget(removeButton_);
    buttons->addStretch(1);

    status_ = new ui::StatusLine(this);
    status_->setObjectName(QStringLiteral("statusLabel"));
    status_->setMaximumLines(layout.statusLines);
    status_->setFixedWidth(kConnectionsContentWidth);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* stack = stack_ = new QVBoxLayout(this);
    stack->setContentsMargins(20, 8, 20, 18);
    stack->setSpacing(12);
    // Never shorter than its content: the labels wrap, and nothing may overlap.
    stack->setSizeConstraint(QLayout::SetMinimumSize);
    stack->addWidget(introduction);
    stack->addWidget(list_);
    stack->addWidget(form);
    stack->addLayout(buttons);
    stack->addWidget(status_);
    stack->addStretch(1);

    connect(testButton_, &QPushButton::clicked, this, [this] {
        if (actions_.test) actions_.test();
    });
    connect(saveButton_, &QPushButton::clicked, this, [this] {
        if (actions_.save) actions_.save();
    });
    connect(removeButton_, &QPushButton::clicked, this, [this] {
        if (actions_.remove) actions_.remove();
    });
    // The selection, not the current row, is what the user chose: a list that has the keyboard focus makes
    // its first row current on its own, without selecting it, and a click on that row would then change
    // nothing.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = list_->selectedItems();
        if (actions_.select) actions_.select(chosen.isEmpty() ? -1 : list_->row(chosen.first()));
    });
}

ConnectionsPane::~ConnectionsPane() {
    // The controller goes first, while its views (this pane and its form) are whole; the list then reports
    // nothing to handlers that are gone.
    controller_.reset();
    list_->blockSignals(true);
}

void ConnectionsPane::setFoot(QWidget* foot) {
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setFixedWidth(kConnectionsContentWidth);
    foot->setParent(this);
    foot->setFixedWidth(kConnectionsContentWidth);
    // Before the closing stretch.
    const int end = stack_->count() - 1;
    stack_->insertWidget(end, separator);
    stack_->insertWidget(end + 1, foot);
}

void ConnectionsPane::showRows(const QStringList& rows) {
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const QString& text : rows) {
        auto* item = new QListWidgetItem(text, list_);
        item->setSizeHint(QSize(0, kRowHeight));
    }
    list_->setCurrentRow(-1);
    list_->clearSelection();
}

void ConnectionsPane::showStatus(const ui::StatusText& status) {
    status_->setStatus(status.text, status.tone);
    status_->setToolTip(status.toolTip);
}

void ConnectionsPane::setControlEnabled(PaneControl control, bool enabled) {
    switch (control) {
        case PaneControl::testButton:
            testButton_->setEnabled(enabled);
            break;
        case PaneControl::saveButton:
            saveButton_->setEnabled(enabled);
            break;
        case PaneControl::removeButton:
            removeButton_->setEnabled(enabled);
            break;
        case PaneControl::list:
            list_->setEnabled(enabled);
            break;
        case PaneControl::form:
            break;
    }
}

}  // namespace quenmar
