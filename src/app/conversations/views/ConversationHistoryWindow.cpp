#include "app/conversations/views/ConversationHistoryWindow.h"

#include "app/conversations/views/ConversationHistoryTableModel.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/views/AccessibleAnnouncement.h"
#include "app/ui/views/AccessibleWindowRole.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "app/ui/views/TonedLabel.h"
#include "app/ui/views/WindowFit.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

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

// The list of saved conversations. The row that has the keyboard is the chosen one, as in any list: the
// arrow keys move it and choose it, and a list entered by Tab starts with its current row chosen, so that
// Open and Delete act on the row a person sees marked.
class HistoryTable final : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void focusInEvent(QFocusEvent* event) override {
        QTableView::focusInEvent(event);
        // A click chooses its own row.
        if (event->reason() == Qt::MouseFocusReason || !model()) return;
        const QModelIndex current = currentIndex().isValid() ? currentIndex() : model()->index(0, 0);
        if (current.isValid() && !selectionModel()->isRowSelected(current.row())) setCurrentIndex(current);
    }
};

}  // namespace

ConversationHistoryWindow::ConversationHistoryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint) {
    ui::exposeWidgetWindowsAsWindows();
    setWindowTitle(QStringLiteral("Conversation History"));
    // Sizes at the default font, grown with the desktop's font as the text is, and never past the screen.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                          : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(QSize(ui::scaled(480), ui::scaled(300)).boundedTo(screen));
    resize(QSize(ui::scaled(640), ui::scaled(420)).boundedTo(screen));

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Filter by title"));
    search_->setAccessibleName(QStringLiteral("Filter by title"));
    search_->setClearButtonEnabled(true);
    // Down and Up go on from the filter into the list.
    search_->installEventFilter(this);

    // Which conversations come here: the windows a selection task opens are not kept, and a person who
    // looks for one here should learn that from the window rather than from an empty list.
    auto* kept = new ui::NoteLabel(keptNote, this);
    kept->setObjectName(QStringLiteral("keptNote"));

    rows_ = new ConversationHistoryTableModel(this);
    table_ = new HistoryTable(this);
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
    table_->setColumnWidth(ConversationHistoryTableModel::title, ui::scaled(260));
    table_->setColumnWidth(ConversationHistoryTableModel::date, ui::scaled(kDateWidth));
    table_->setColumnWidth(ConversationHistoryTableModel::systems, ui::scaled(160));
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
    layout->setContentsMargins(ui::scaled(16), ui::scaled(16), ui::scaled(16), ui::scaled(16));
    layout->setSpacing(ui::scaled(12));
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
    fitDateColumn();
}

void ConversationHistoryWindow::fitDateColumn() {
    // A date is short and cut it says nothing: its column is as wide as the widest one shown, whatever the
    // font and the locale's way of writing dates. The titles and systems are cut at their ends instead.
    const int date = ConversationHistoryTableModel::date;
    int width = std::max(table_->columnWidth(date), table_->horizontalHeader()->sectionSizeHint(date));
    // A cell's size hint lays its text out with the delegate's margins, which a thousand rows feel: the
    // texts are measured plainly, and only those about as wide as the widest, one of each width, are sized
    // as cells.
    const QFontMetricsF metrics(table_->font());
    std::vector<qreal> advances;
    advances.reserve(std::size_t(rows_->rowCount()));
    for (int row = 0; row < rows_->rowCount(); ++row)
        advances.push_back(metrics.horizontalAdvance(rows_->dateText(row)));
    const qreal widest = advances.empty() ? 0 : *std::max_element(advances.begin(), advances.end());
    std::vector<qreal> sized;
    for (int row = 0; row < rows_->rowCount(); ++row) {
        const qreal advance = advances[std::size_t(row)];
        if (advance < widest - 1 || std::find(sized.begin(), sized.end(), advance) != sized.end()) continue;
        sized.push_back(advance);
        width = std::max(width, table_->sizeHintForIndex(rows_->index(row, date)).width());
    }
    table_->setColumnWidth(date, width);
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

bool ConversationHistoryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && key->modifiers() == Qt::NoModifier &&
            rows_->rowCount() > 0) {
            // The list takes the keyboard with its current row chosen (the first, when none is current).
            table_->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ConversationHistoryWindow::keyPressEvent(QKeyEvent* event) {
    // Escape that nothing in the window took closes it: closing loses nothing here, since the window and
    // its filter are kept for the next show and whatever the list started goes on.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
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
