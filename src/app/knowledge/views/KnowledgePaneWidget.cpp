/*
 * Lays out the pane and shows what its controller tells it, deciding nothing about sources itself.
 * User input leaves through the callbacks in actions_, which are looked up at the moment of a
 * click or selection, so setActions() may come after construction. State comes in through the show
 * methods, which may be called repeatedly with the same values. Buttons are found by their
 * KnowledgeButton in buttons_, and enabling them goes through focus_, which works with the spinner
 * to keep the keyboard focus while a run blocks the buttons.
 */
#include "app/knowledge/views/KnowledgePaneWidget.h"

#include "app/knowledge/views/KnowledgeEmbeddingsView.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/FlowRow.h"
#include "app/ui/views/FocusReturn.h"
#include "app/ui/views/PaneList.h"
#include "app/ui/views/SpinningIndicator.h"
#include "app/ui/views/TonedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace quenmar {
namespace {

constexpr int kKnowledgePaneWidth = 560;
// The 40 is the layout's left and right margin of 20 each: 560 - 40 = 520 is what a full-width
// part gets.
constexpr int kKnowledgePaneInnerWidth = kKnowledgePaneWidth - 40;
constexpr int kRowHeight = 22;
constexpr int kFirstListHeight = 72;
constexpr int kStatusLines = 12;
constexpr int kReasonIndent = 11;
constexpr qreal kTextSize = 11;
constexpr qreal kReasonSize = 10;

const QString intro = QStringLiteral(
    "Documentation Quenmar looks up while it answers, and cites. A question looks documentation up only in "
    "the sources attached to the conversation. Nothing in a source is a reading of your server; the answer "
    "says it comes from the documentation and links the page. A source that is saved but not attached is "
    "never read.");

const QString gettingStarted = QStringLiteral(
    "Getting started\n"
    "\u2022 With a PostgreSQL connection attached, the PostgreSQL documentation is attached for you once it "
    "is here: press Add Source and choose Official documentation (it is built on this computer), or use the "
    "one a test build ships.\n"
    "\u2022 Add Source also takes your own documents, the public pages of a documentation website, a bundle "
    "you were given, or a central store for a team; then select the source and press Test.\n"
    "\u2022 In Ask, /knowledge <source> replaces the sources attached with that one (/knowledge a b attaches "
    "exactly those) and starts the documentation questions afresh; /knowledge off <source> stops one.");

// A plain-text label of fixed inner width, so the height of its wrapped text depends only on text
// and font. It starts empty.
ui::TonedLabel* wrapping(const QString& objectName, ui::Tone tone, QWidget* parent) {
    auto* label = new ui::TonedLabel(QString(), tone, parent);
    label->setObjectName(objectName);
    label->setFont(ui::systemFont(kTextSize));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFixedWidth(ui::scaled(kKnowledgePaneInnerWidth));
    return label;
}

// An empty text hides the label as well, so the layout closes the gap and its spacing.
void setShownText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
    label->setVisible(!text.isEmpty());
}

}  // namespace

// The list of sources asks for the height its controller gives it, and takes what the pane has free
// beyond that, up to the height of all its rows.
class KnowledgePaneWidget::SourceList final : public ui::PaneList {
public:
    using ui::PaneList::PaneList;

    // The height asked for is the least height, not the base class's own hint; anything more comes
    // from the stretch the layout gives the list.
    QSize sizeHint() const override { return {ui::PaneList::sizeHint().width(), minimumHeight()}; }

    // The one place that changes the minimum; fit() then works out the maximum again, as the two
    // depend on each other.
    void setLeastHeight(int height) {
        least_ = height;
        fit();
    }
    // Grows as far as its rows reach, once they have changed.
    void fit() {
        // At scale 1 with a frame of 1, 10 rows need 10 * 22 + 2 = 222, so a least height of 72
        // lets the list grow from 72 to 222. With 3 rows the need is 68, less than 72, so minimum
        // and maximum are both 72.
        const int rows = count() * ui::scaled(kRowHeight) + 2 * frameWidth();
        setMinimumHeight(least_);
        setMaximumHeight(std::max(least_, rows));
        updateGeometry();
    }

private:
    int least_ = ui::scaled(kFirstListHeight);
};

KnowledgePaneWidget::KnowledgePaneWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("knowledgePane"));
    setFixedWidth(ui::scaled(kKnowledgePaneWidth));
    // The list of sources takes the height the pane is given beyond what it needs.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    intro_ = wrapping(QStringLiteral("intro"), ui::Tone::secondary, this);
    intro_->setText(intro);
    gettingStarted_ = wrapping(QStringLiteral("gettingStarted"), ui::Tone::secondary, this);
    gettingStarted_->setText(gettingStarted);
    // Without a model the view makes its own, which embeddings() hands out.
    embeddings_ = new KnowledgeEmbeddingsView(nullptr, this);
    embeddings_->setObjectName(QStringLiteral("embeddings"));
    embeddings_->setFixedWidth(ui::scaled(kKnowledgePaneInnerWidth));

    list_ = new SourceList(this);
    list_->setObjectName(QStringLiteral("sourceList"));
    list_->setAccessibleName(QStringLiteral("Sources"));
    list_->setFixedWidth(ui::scaled(kKnowledgePaneInnerWidth));
    // Still without rows, so this pins minimum and maximum to the first height until showRows() or
    // setListHeight() changes them.
    list_->fit();
    // Relies on showRows() giving each item the same size hint.
    list_->setUniformItemSizes(true);
    list_->setFont(ui::systemFont(kTextSize));
    list_->setTextElideMode(Qt::ElideRight);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Reports the row the user moves to, or -1 when there is none; showRows() blocks this signal
    // while it fills the list.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (actions_.select) actions_.select(row);
    });

    detail_ = wrapping(QStringLiteral("detail"), ui::Tone::label, this);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail_->hide();

    using B = KnowledgeButton;
    // addButton() also records each button in buttons_. A braced list is evaluated from left to
    // right, so this is the order of the buttons in the row as well.
    QList<QWidget*> row{
        addButton(B::addSource, "addSourceButton", QStringLiteral("Add Source\u2026"),
                  QStringLiteral("Add documents, the official documentation, an existing bundle or a central "
                                 "store.")),
        addButton(B::update, "updateButton", QStringLiteral("Update\u2026"), QString()),
        addButton(B::test, "testSourceButton", QStringLiteral("Test"),
                  QStringLiteral("Check the selected source: it opens, holds what it should and answers a "
                                 "sample lookup.")),
        addButton(
            B::remove, "removeButton", QStringLiteral("Remove"),
            QStringLiteral("Remove the selected source from Quenmar. Your own files are never touched.")),
        addButton(B::more, "moreButton", QStringLiteral("More\u2026"),
                  QStringLiteral("Import an update manifest, rebuild with the default profile, roll back or "
                                 "finish a rebuild.")),
        addButton(B::replace, "replaceButton", QStringLiteral("Replace Whole Source\u2026"), QString()),
    };
    // Stays out of the row until showButton() shows it.
    buttons_[B::replace]->hide();
    flowRow_ = new ui::FlowRow(row, kKnowledgePaneInnerWidth, this);
    flowRow_->setObjectName(QStringLiteral("buttonRow"));

    actionNote_ = wrapping(QStringLiteral("actionNote"), ui::Tone::secondary, this);
    actionNote_->hide();

    progressRow_ = new QWidget(this);
    progressRow_->setObjectName(QStringLiteral("progressRow"));
    spinner_ = new ui::SpinningIndicator(16, progressRow_);
    spinner_->setObjectName(QStringLiteral("spinner"));
    spinner_->setAccessibleName(QStringLiteral("Working"));
    // Needs the spinner to exist. showButton() and showProgress() both switch buttons through this
    // one object, so focus lost in one can be given back by the other.
    focus_ = ui::FocusReturn(spinner_);
    progressLabel_ = wrapping(QStringLiteral("progressLabel"), ui::Tone::secondary, progressRow_);
    // As wide as its sentence, so that Stop follows it; never wider than the row leaves.
    progressLabel_->setWordWrap(false);
    // wrapping() fixed minimum and maximum at the inner width. Both are loosened here: the label
    // may be anything from 0 to 440 wide (560 - 120) before scaling.
    progressLabel_->setMinimumWidth(0);
    progressLabel_->setMaximumWidth(ui::scaled(kKnowledgePaneWidth - 120));
    stopButton_ = new QPushButton(QStringLiteral("Stop"), progressRow_);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    stopButton_->setAutoDefault(false);
    stopButton_->hide();
    connect(stopButton_, &QPushButton::clicked, this, [this] { call(actions_.stop); });
    auto* progress = new QHBoxLayout(progressRow_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(ui::scaled(8));
    progress->addWidget(spinner_, 0, Qt::AlignVCenter);
    progress->addWidget(progressLabel_, 0, Qt::AlignVCenter);
    progress->addWidget(stopButton_, 0, Qt::AlignVCenter);
    progress->addStretch(1);
    progressRow_->hide();

    status_ = new ui::StatusLine(this);
    status_->setObjectName(QStringLiteral("statusLabel"));
    status_->setFixedWidth(ui::scaled(kKnowledgePaneInnerWidth));
    status_->setMaximumLines(kStatusLines);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->hide();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(ui::scaled(20), ui::scaled(8), ui::scaled(20), ui::scaled(18));
    stack->setSpacing(ui::scaled(12));
    // The order here is the order from top to bottom. Only the list has a stretch, so it takes
    // spare height first, up to the maximum fit() set. AlignLeft settles the horizontal place
    // alone and leaves the list free to grow in height.
    for (QWidget* part : {static_cast<QWidget*>(intro_), static_cast<QWidget*>(gettingStarted_),
                          static_cast<QWidget*>(embeddings_), static_cast<QWidget*>(list_),
                          static_cast<QWidget*>(detail_), static_cast<QWidget*>(flowRow_),
                          static_cast<QWidget*>(actionNote_), progressRow_, static_cast<QWidget*>(status_)})
        stack->addWidget(part, part == list_ ? 1 : 0, Qt::AlignLeft);
    // What the list's rows do not take.
    stack->addStretch(0);
}

KnowledgePaneWidget::~KnowledgePaneWidget() = default;

QSize KnowledgePaneWidget::sizeHint() const {
    // The wrapping labels need their lines at the pane's one width.
    return {kKnowledgePaneWidth, layout()->totalHeightForWidth(kKnowledgePaneWidth)};
}

// Takes ownership: the controller lives until the pane goes or another one is passed in.
void KnowledgePaneWidget::keepController(std::unique_ptr<QObject> controller) {
    controller_ = std::move(controller);
}

// Makes a button, records it under its key and connects it. Title and tool tip pass through the
// literal helpers, which keep characters such as an ampersand from being read as Qt markup.
QPushButton* KnowledgePaneWidget::addButton(KnowledgeButton button, const char* name, const QString& title,
                                            const QString& toolTip) {
    auto* push = new QPushButton(ui::literalButtonText(title), this);
    push->setObjectName(QLatin1String(name));
    push->setToolTip(ui::literalToolTip(toolTip));
    // Inside a dialog a push button is auto-default unless told otherwise, and Return could then
    // press it.
    push->setAutoDefault(false);
    buttons_.insert(button, push);
    // Captures the key and not the action, so a click runs whatever actions_ holds at that time.
    connect(push, &QPushButton::clicked, this, [this, button] {
        switch (button) {
            case KnowledgeButton::addSource:
                return call(actions_.addSource);
            case KnowledgeButton::update:
                return call(actions_.update);
            case KnowledgeButton::test:
                return call(actions_.test);
            case KnowledgeButton::remove:
                return call(actions_.remove);
            case KnowledgeButton::more:
                return call(actions_.more);
            case KnowledgeButton::replace:
                return call(actions_.replace);
        }
    });
    return push;
}

// An action that was not set is skipped. It is run by reference from actions_ and not from a copy,
// so an action must not call setActions() while it runs.
void KnowledgePaneWidget::call(const std::function<void()>& action) const {
    if (action) action();
}

void KnowledgePaneWidget::setActions(Actions actions) {
    actions_ = std::move(actions);
}

KnowledgeEmbeddingsModel& KnowledgePaneWidget::embeddings() {
    return embeddings_->model();
}

// Shows the sources and the selected one. Rows are rebuilt only when a text or the count differs,
// so repeating the same list keeps its items and scroll position.
void KnowledgePaneWidget::showRows(const QStringList& rows, int selected) {
    // Clearing and filling the list moves the current row; without the blocker each step would
    // reach actions_.select as if the user had chosen it.
    const QSignalBlocker quiet(list_);
    bool same = list_->count() == rows.size();
    // Stops at the first difference. When the counts differ it does not start, so item(i) is never
    // asked for a row the list lacks.
    for (int i = 0; same && i < rows.size(); ++i) same = list_->item(i)->text() == rows[i];
    if (!same) {
        list_->clear();
        for (const QString& text : rows) {
            auto* item = new QListWidgetItem(text, list_);
            item->setSizeHint(QSize(0, ui::scaled(kRowHeight)));
            item->setToolTip(ui::literalToolTip(text));
        }
        // The number of rows decides how far the list may grow, so the limits are worked out after
        // the new items are in.
        list_->fit();
    }
    // An index outside the rows means no current row: with 3 rows, 2 is the last one and 3 gives
    // -1.
    list_->setCurrentRow(selected >= 0 && selected < rows.size() ? selected : -1);
    // Qt keeps the current row and the selection apart, so the highlight is removed as well.
    if (selected < 0) list_->clearSelection();
}

void KnowledgePaneWidget::setListHeight(int points) {
    // The controller counts in rows at the default font; the rows grow with the font.
    list_->setLeastHeight(ui::scaled(points));
}

void KnowledgePaneWidget::showDetail(const QString& text) {
    setShownText(detail_, text);
}

void KnowledgePaneWidget::showStatus(const ui::StatusText& status) {
    status_->setStatus(status);
    status_->setVisible(!status.text.isEmpty());
}

void KnowledgePaneWidget::showButton(KnowledgeButton button, const ui::ControlLook& look) {
    QPushButton* push = buttons_.value(button);
    if (!push) return;
    push->setVisible(look.shown);
    // The button that opened a sheet, or started a load, has the focus again when the pane is free.
    focus_.setEnabled(push, look.enabled);
    // Replaces the tool tip from the constructor each time, so a look with an empty one leaves the
    // button without any.
    push->setToolTip(ui::literalToolTip(look.toolTip));
}

void KnowledgePaneWidget::showActionNote(const QString& text) {
    setShownText(actionNote_, text);
}

// Shows how a run stands: text, spinner, Stop, then the row. The order matters when a run ends:
// focus is released while the spinner is still there, the spinner stops, and only then may the row
// disappear.
void KnowledgePaneWidget::showProgress(const KnowledgeProgressLook& progress) {
    if (progressLabel_->text() != progress.text) progressLabel_->setText(progress.text);
    progressLabel_->setVisible(!progress.text.isEmpty());
    // Started only when at rest, so a stream of progress updates does not restart the animation.
    if (progress.spinning && !spinner_->isSpinning()) spinner_->start();
    // Stop pressed from the keyboard holds the focus on the spinner; hidden, it is off as well.
    focus_.setEnabled(stopButton_, progress.stopShown && progress.stopEnabled);
    stopButton_->setVisible(progress.stopShown);
    if (!progress.spinning && spinner_->isSpinning()) {
        // Stop stays off once the run is over: the focus goes back to the button that started it before
        // the spinner hides (Qt would hand it on to whatever follows).
        focus_.release();
        spinner_->stop();
    }
    progressRow_->setVisible(progress.rowShown());
}

// Builds a menu owned by `parent`. An entry gives one line, or two when it is disabled and has a
// reason: the greyed item and the reason below it.
QMenu* KnowledgePaneWidget::buildMenu(const KnowledgeMenu& entries, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    for (const KnowledgeMenuEntry& entry : entries) {
        QAction* item = menu->addAction(ui::literalMenuText(entry.title));
        item->setEnabled(entry.enabled);
        item->setToolTip(ui::literalToolTip(entry.toolTip));
        // A disabled entry, or one without an action, is not connected. With the menu as context,
        // the connection ends when the menu is deleted.
        if (entry.enabled && entry.action) QObject::connect(item, &QAction::triggered, menu, entry.action);
        if (entry.enabled || entry.reason.isEmpty()) continue;
        // The reason stands right under its item: small, secondary, indented, never picked.
        auto* reason = new ui::TonedLabel(entry.reason, ui::Tone::secondary);
        reason->setObjectName(QStringLiteral("menuReason"));
        reason->setFont(ui::systemFont(kReasonSize));
        reason->setContentsMargins(
            ui::scaled(kReasonIndent) + menu->style()->pixelMetric(QStyle::PM_MenuHMargin) + ui::scaled(8), 0,
            ui::scaled(8), ui::scaled(2));
        // A QWidgetAction owns its default widget and is itself a child of the menu, so the reason
        // label goes away with the menu.
        auto* line = new QWidgetAction(menu);
        line->setDefaultWidget(reason);
        line->setEnabled(false);
        menu->addAction(line);
    }
    return menu;
}

// Opens the menu below a button and returns at once, without waiting for a choice; the picked
// entry runs its own action. An unknown button opens nothing.
void KnowledgePaneWidget::popUpMenu(KnowledgeButton under, const KnowledgeMenu& menu) {
    QPushButton* button = buttons_.value(under);
    if (!button) return;
    // Closed before menu_ is pointed at the new menu, so two are never open side by side.
    if (menu_) menu_->close();
    menu_ = buildMenu(menu, this);
    menu_->setObjectName(QStringLiteral("paneMenu"));
    // Each opening builds a new menu; without this the closed ones would pile up as children of
    // the pane until it is destroyed.
    menu_->setAttribute(Qt::WA_DeleteOnClose);
    // The point is in the button's own coordinates: a button 24 high puts the menu at 28, four
    // below its lower edge.
    menu_->popup(button->mapToGlobal(QPoint(0, button->height() + 4)));
}

// Null once the menu is closed or hidden, so a caller gets only a menu that is on screen.
QMenu* KnowledgePaneWidget::openMenu() const {
    return menu_ && menu_->isVisible() ? menu_.data() : nullptr;
}

// Asked for on each call, because the pane's window changes when it is placed in another one.
QObject* KnowledgePaneWidget::windowObject() {
    return window();
}

// windowHandle() is null until the window has a native handle, so a pane that was never shown may
// pass null on.
WorkPresence KnowledgePaneWidget::presence() const {
    return WorkPresence::current(window()->windowHandle());
}

}  // namespace quenmar
