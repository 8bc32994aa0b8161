#include "app/conversations/views/ConversationHistoryWindow.h"

#include "app/conversations/views/ConversationHistoryTableModel.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/views/AccessibleAnnouncement.h"
#include "app/ui/views/AccessibleWindowRole.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "app/ui/views/TonedLabel.h"
#include "app/ui/views/WindowFit.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace quenmar {

namespace {

// A one-line label that cuts its text at the end, with an ellipsis, rather than widen the window.
class TailElidedLabel final : public QLabel {
public:
    // Plain text, also for the size it asks for: a rich text's layout would load the images it names.
    explicit TailElidedLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        painter.drawText(contentsRect(), int(Qt::AlignLeft | Qt::AlignVCenter), shown);
    }
};

}  // namespace

ConversationHistoryWindow::ConversationHistoryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint) {
    ui::exposeWidgetWindowsAsWindows();
    setWindowTitle(QStringLiteral("Conversation History"));
    setMinimumSize(480, 300);
    resize(640, 420);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Filter by title"));
    search_->setAccessibleName(QStringLiteral("Filter by title"));
    search_->setClearButtonEnabled(true);

    // Which conversations come here: the windows a selection task opens are not kept, and a person who
    // looks for one here should learn that from the window rather than from an empty list.
    auto* kept = new ui::NoteLabel(keptNote, this);
    kept->setObjectName(QStringLiteral("keptNote"));

    rows_ = new ConversationHistoryTableModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("table"));
    table_->setAccessibleName(QStringLiteral("Saved conversations"));
    // Tab leaves the table for the buttons; the arrow keys move between its rows.
    table_->setTabKeyNavigation(false);
    table_->setModel(rows_);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->setColumnWidth(ConversationHistoryTableModel::title, 260);
    table_->setColumnWidth(ConversationHistoryTableModel::date, 150);
    table_->setColumnWidth(ConversationHistoryTableModel::systems, 160);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    status_ = new TailElidedLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    deleteButton_ = new QPushButton(QStringLiteral("Delete"), this);
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    openButton_ = new QPushButton(QStringLiteral("Open"), this);
    openButton_->setObjectName(QStringLiteral("openButton"));
    openButton_->setDefault(true);

    auto* bottom = new QHBoxLayout();
    bottom->addWidget(status_, 1);
    bottom->addWidget(deleteButton_);
    bottom->addWidget(openButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(search_);
    layout->addWidget(kept);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (onFilterChanged) onFilterChanged(text);
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (onSelectionChanged) onSelectionChanged();
    });
    const auto openChosen = [this] {
        if (openButton_->isEnabled() && onOpen) onOpen();
    };
    connect(openButton_, &QPushButton::clicked, this, openChosen);
    connect(table_, &QTableView::doubleClicked, this, openChosen);
    // Return opens, wherever the focus is in the window, as the default button would in a dialog.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, openChosen);
    }
    connect(deleteButton_, &QPushButton::clicked, this, [this] {
        if (onDelete) onDelete();
    });
    enableButtons(false, false);
    applyColours();
}

void ConversationHistoryWindow::showRows(const QList<ConversationHistoryRow>& rows) {
    rows_->setRows(rows);
}

int ConversationHistoryWindow::selectedRow() const {
    const QModelIndexList selected = table_->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ConversationHistoryWindow::showStatus(const QString& text) {
    ui::setAnnouncedText(*status_, text);
    status_->update();
}

void ConversationHistoryWindow::enableButtons(bool open, bool remove) {
    openButton_->setEnabled(open);
    deleteButton_->setEnabled(remove);
}

void ConversationHistoryWindow::present() {
    // Centred the first time; where the user left it afterwards.
    ui::fitIntoScreen(*this, placed_ ? ui::Placement::kept : ui::Placement::centred);
    placed_ = true;
    MenuWindowPresenter::present(this);
    ui::fitIntoScreen(*this, ui::Placement::kept);
}

void ConversationHistoryWindow::closeEvent(QCloseEvent* event) {
    // Kept for the next show; closing only hides it.
    MenuWindowPresenter::dismissed(this);
    QWidget::closeEvent(event);
}

void ConversationHistoryWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void ConversationHistoryWindow::applyColours() {
    const QColor secondary = ui::ColorRoles(palette()).color(ui::ColorRole::secondaryLabel);
    QPalette statusPalette = status_->palette();
    statusPalette.setColor(QPalette::WindowText, secondary);
    status_->setPalette(statusPalette);
    rows_->setSecondaryColor(secondary);
}

}  // namespace quenmar
