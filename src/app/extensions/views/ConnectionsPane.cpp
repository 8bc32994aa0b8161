#include "app/extensions/views/ConnectionsPane.h"

#include "app/extensions/views/PaneStatus.h"
#include "app/ui/Fonts.h"
#include "app/ui/views/PaneList.h"
#include "app/ui/views/SpinningIndicator.h"
#include "app/ui/views/TabChain.h"
#include "app/ui/views/TonedLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quenmar {

namespace {

// At the desktop's default font; every fixed size grows with the font (ui::scaled).
constexpr int kRowHeight = 22;
constexpr int kSpinnerSize = 16;

QPushButton* button(const QString& title, const QString& objectName, QWidget* parent) {
    auto* result = new QPushButton(title, parent);
    result->setObjectName(objectName);
    result->setAutoDefault(false);
    return result;
}

}  // namespace

// The saved connections; while it holds none it says so inside itself, where the person looks for them.
class ConnectionsPane::ConnectionList final : public ui::PaneList {
public:
    explicit ConnectionList(QWidget* parent) : ui::PaneList(parent) {}

    void setEmptySentence(const QString& sentence) {
        if (sentence == emptySentence_) return;
        emptySentence_ = sentence;
        // A reader that reaches the empty list hears what it would show.
        setAccessibleDescription(sentence);
        viewport()->update();
    }

protected:
    // Reached by Tab with no row chosen, the list shows its first row current (Qt's way), unchosen: Space
    // or an arrow key then chooses that row, the one the person sees, rather than the arrow passing over it
    // to the next (or, in a list of one, choosing nothing).
    void keyPressEvent(QKeyEvent* event) override {
        const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
        if (arrow && !(event->modifiers() & ~Qt::KeypadModifier) && currentIndex().isValid() &&
            selectedItems().isEmpty()) {
            event->accept();
            setCurrentRow(currentRow(), QItemSelectionModel::ClearAndSelect);
            return;
        }
        ui::PaneList::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent* event) override {
        ui::PaneList::paintEvent(event);
        if (count() > 0 || emptySentence_.isEmpty()) return;
        QPainter painter(viewport());
        // The window's text face, not the rows' monospaced one: it is a sentence, not a row.
        painter.setFont(ui::systemFont(12));
        painter.setPen(palette().color(QPalette::PlaceholderText));
        const int inset = ui::scaled(12);
        painter.drawText(viewport()->rect().adjusted(inset, inset, -inset, -inset),
                         Qt::AlignCenter | Qt::TextWordWrap, emptySentence_);
    }

private:
    QString emptySentence_;
};

ConnectionsPane::ConnectionsPane(const ConnectionsPaneLayout& layout, QWidget* form, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(layout.title);
    // As wide as the page it is shown in, and no wider than its content needs: a least width of the page's
    // own would not fit beside the page's scroll bar, and the page would slide sideways. The page scrolls
    // vertically; the pane never does.

    auto* introduction = new ui::NoteLabel(layout.introduction, this);
    introduction->setObjectName(QStringLiteral("introduction"));

    list_ = new ConnectionList(this);
    list_->setAccessibleName(QStringLiteral("Saved connections"));
    list_->setObjectName(QStringLiteral("connectionList"));
    list_->setFont(ui::monospacedFont(11));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFixedHeight(ui::scaled(layout.listHeight));

    form->setParent(this);

    testButton_ = button(QStringLiteral("Test Connection"), QStringLiteral("testButton"), this);
    saveButton_ = button(QStringLiteral("Save Connection"), QStringLiteral("saveButton"), this);
    removeButton_ = button(QStringLiteral("Remove"), QStringLiteral("removeButton"), this);
    // Beside a form's own Remove (a capacity profile's), a reader must hear which one this is.
    removeButton_->setAccessibleName(QStringLiteral("Remove connection"));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(ui::scaled(8));
    buttons->addWidget(testButton_);
    buttons->addWidget(saveButton_);
    buttons->addWidget(removeButton_);
    busy_ = new ui::SpinningIndicator(ui::scaled(kSpinnerSize), this);
    busy_->setObjectName(QStringLiteral("busyIndicator"));
    busy_->setAccessibleName(QStringLiteral("Working"));
    focusReturn_ = ui::FocusReturn(busy_);
    buttons->addWidget(busy_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);

    status_ = new ui::StatusLine(this);
    status_->setObjectName(QStringLiteral("statusLabel"));
    // The pane's answers (a test's report with its warning) are shown whole, however a larger font wraps
    // them; only an answer of more lines than that, such as an engine's traceback, is cut.
    status_->setMaximumLines(layout.statusLines, ui::StatusLine::LineCount::ofText);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    showPaneStatus(*status_, {});

    auto* stack = stack_ = new QVBoxLayout(this);
    stack->setContentsMargins(ui::scaled(20), ui::scaled(8), ui::scaled(20), ui::scaled(18));
    stack->setSpacing(ui::scaled(12));
    // Never shorter than its content: the labels wrap, and nothing may overlap.
    stack->setSizeConstraint(QLayout::SetMinimumSize);
    stack->addWidget(introduction);
    stack->addWidget(list_);
    stack->addWidget(form);
    stack->addLayout(buttons);
    stack->addWidget(status_);
    stack->addStretch(1);

    // The form is made before the pane, so by creation its fields would come before the list above it.
    ui::TabChain::inReadingOrder(this);

    // The page around the pane keeps each press's answer in sight (SettingsScrollContent).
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
    foot->setParent(this);
    // Before the closing stretch.
    const int end = stack_->count() - 1;
    stack_->insertWidget(end, separator);
    stack_->insertWidget(end + 1, foot);
    // The foot's controls come after the status line.
    ui::TabChain::inReadingOrder(this);
}

void ConnectionsPane::showRows(const QStringList& rows) {
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const QString& text : rows) {
        auto* item = new QListWidgetItem(text, list_);
        item->setSizeHint(QSize(0, ui::scaled(kRowHeight)));
    }
    list_->setCurrentRow(-1);
    list_->clearSelection();
}

void ConnectionsPane::showStatus(const ui::StatusText& status) {
    // The line keeps the whole text as its tooltip when it is cut; a status's own tooltip replaces it.
    showPaneStatus(*status_, status);
}

void ConnectionsPane::showBusy(bool busy) {
    if (busy) {
        busy_->start();
    } else {
        // A focus still waiting on the spinner goes back to the pane's buttons before it hides.
        focusReturn_.release();
        busy_->stop();
    }
}

void ConnectionsPane::showEmptyList(const QString& sentence) {
    list_->setEmptySentence(sentence);
}

QWidget* ConnectionsPane::control(PaneControl which) const {
    switch (which) {
        case PaneControl::testButton:
            return testButton_;
        case PaneControl::saveButton:
            return saveButton_;
        case PaneControl::removeButton:
            return removeButton_;
        case PaneControl::list:
            return list_;
        case PaneControl::form:
            break;
    }
    return nullptr;
}

void ConnectionsPane::setControlEnabled(PaneControl which, bool enabled) {
    // Disabled under the focus, a control would pass it on down the disabled row and out of the pane (to
    // the window's tab bar, where the next key switches tabs): it waits on the spinner, named "Working".
    if (QWidget* widget = control(which)) focusReturn_.setEnabled(widget, enabled);
}

}  // namespace quenmar
