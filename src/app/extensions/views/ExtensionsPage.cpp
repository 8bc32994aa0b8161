#include "app/extensions/views/ExtensionsPage.h"

#include "app/extensions/ExtensionsViewController.h"
#include "app/extensions/views/ExtensionTile.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quenmar {

namespace {

QLabel* secondaryNote(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui::systemFont(11));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

ExtensionsPage::ExtensionsPage(ExtensionsViewController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("extensionsPage"));
    // No least width of its own: the settings window is at least the page's width, and the page must fit
    // beside the window's scroll bar (the tiles are laid out for at least that width all the same).

    heading_ = new QLabel(ExtensionsViewController::title, this);
    heading_->setObjectName(QStringLiteral("extensionsHeading"));
    heading_->setFont(ui::systemFont(15, QFont::DemiBold));
    // An open pane's heading is the engine's label for it.
    heading_->setTextFormat(Qt::PlainText);
    back_ = new QPushButton(QStringLiteral("‹ Extensions"), this);
    back_->setObjectName(QStringLiteral("extensionsBackButton"));
    back_->setFlat(true);
    back_->hide();
    auto* header = new QHBoxLayout();
    header->setSpacing(ui::scaled(10));
    header->addWidget(heading_);
    header->addWidget(back_);
    header->addStretch(1);

    subtitle_ = secondaryNote(ExtensionsViewController::subtitle, this);
    subtitle_->setObjectName(QStringLiteral("extensionsSubtitle"));

    picker_ = new QWidget(this);
    picker_->setObjectName(QStringLiteral("extensionsTiles"));
    pickerRows_ = new QVBoxLayout(picker_);
    pickerRows_->setContentsMargins(0, 0, 0, 0);
    pickerRows_->setSpacing(ui::scaled(12));

    historyRow_ = new QWidget(this);
    historyRow_->setObjectName(QStringLiteral("historyRow"));
    auto* historyLayout = new QHBoxLayout(historyRow_);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    historyLayout->setSpacing(ui::scaled(6));
    history_ = new QSpinBox(historyRow_);
    history_->setObjectName(QStringLiteral("historyField"));
    // Any typed number is taken and then corrected into 1…90 by the controller, so the box itself allows
    // more than that.
    history_->setRange(0, 999999);
    history_->setKeyboardTracking(false);
    history_->setAlignment(Qt::AlignRight);
    history_->setToolTip(ExtensionsViewController::historyToolTip);
    history_->setFixedWidth(ui::scaled(64));
    historyNote_ = secondaryNote(QStringLiteral("days of metrics history for forecasts"), historyRow_);
    historyNote_->setWordWrap(false);
    auto* historyLabel = new QLabel(QStringLiteral("Forecast history"), historyRow_);
    historyLabel->setBuddy(history_);
    history_->setAccessibleName(historyLabel->text());
    history_->setAccessibleDescription(historyNote_->text());
    historyLayout->addWidget(historyLabel);
    historyLayout->addWidget(history_);
    historyLayout->addWidget(historyNote_);
    historyLayout->addStretch(1);

    note_ = secondaryNote(QString(), this);
    note_->setObjectName(QStringLiteral("extensionsNote"));
    note_->hide();

    container_ = new QWidget(this);
    container_->setObjectName(QStringLiteral("extensionsPaneContainer"));
    containerLayout_ = new QVBoxLayout(container_);
    containerLayout_->setContentsMargins(0, 0, 0, 0);

    // The panes span the whole page and keep their own insets; everything above them is inset.
    auto* inset = new QVBoxLayout();
    const int side = ui::scaled(int(ExtensionsViewController::pageInsets / 2));
    inset->setContentsMargins(side, 0, side, 0);
    inset->setSpacing(ui::scaled(12));
    inset->addLayout(header);
    inset->addWidget(subtitle_);
    inset->addWidget(picker_);
    inset->addWidget(historyRow_);
    inset->addWidget(note_);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, ui::scaled(18), 0, ui::scaled(8));
    page->setSpacing(ui::scaled(12));
    page->addLayout(inset);
    // The page fills its frame and the pane's place takes what the page leaves: a pane that grows (a long
    // list) gets the window's height; any other stands at the top.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    page->addWidget(container_, 1);

    connect(back_, &QPushButton::clicked, &controller_, &ExtensionsViewController::showPicker);
    connect(history_, &QSpinBox::valueChanged, &controller_,
            [this](int days) { controller_.historyStepped(days); });
    applyColours();
    // Keys pressed on the window's tab bar tell whether the page was reached by walking the tabs.
    qApp->installEventFilter(this);
    controller_.setView(this);
}

void ExtensionsPage::setPaneFactory(const QString& command, PaneFactory factory) {
    factories_.insert(command, std::move(factory));
}

QWidget* ExtensionsPage::paneWidget(const QString& command) const {
    return panes_.value(command).widget;
}

void ExtensionsPage::apply(const ExtensionsPageLook& look) {
    heading_->setText(look.heading);
    back_->setVisible(look.backShown);
    subtitle_->setVisible(look.pickerShown);
    picker_->setVisible(look.pickerShown);
    showHistoryRow();
    note_->setVisible(look.noteShown);
    note_->setText(look.note.text);
    noteTone_ = look.note.tone;
    if (history_->value() != look.historyDays) {
        const QSignalBlocker blocker(history_);
        history_->setValue(static_cast<int>(look.historyDays));
    } else {
        // A typed value the controller corrected to what the box already held still needs its text back.
        if (auto* text = history_->findChild<QLineEdit*>()) text->setText(QString::number(look.historyDays));
    }
    applyColours();
}

void ExtensionsPage::showTiles(const QList<ExtensionTileLook>& tiles, const QList<int>& rows) {
    // The same tiles again (the catalogue read once more) stay as they are: a tile under the keyboard is
    // not pulled away from a person about to press it.
    if (tiles == tileLooks_ && rows == tileRows_) return;
    tileLooks_ = tiles;
    tileRows_ = rows;
    // A tile rebuilt under the keyboard focus (the page was widened) keeps it.
    QString focused;
    for (const QList<ExtensionTile*>& row : std::as_const(grid_))
        for (ExtensionTile* tile : row)
            if (tile->hasFocus()) focused = tile->command();
    while (QLayoutItem* item = pickerRows_->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* tile = row->takeAt(0)) {
                if (QWidget* widget = tile->widget()) widget->deleteLater();
                delete tile;
            }
        }
        delete item;
    }
    grid_.clear();
    qsizetype next = 0;
    // Tab reaches the tiles in reading order, after the heading's button and before the history box.
    QWidget* previous = back_;
    for (const int length : rows) {
        auto* row = new QHBoxLayout();
        row->setSpacing(ui::scaled(int(ExtensionsViewController::tileSpacing)));
        grid_.append(QList<ExtensionTile*>());
        for (int i = 0; i < length && next < tiles.size(); ++i, ++next) {
            const int index = static_cast<int>(next);
            auto* tile = new ExtensionTile(
                tiles.at(next), [this, index] { controller_.open(index); }, picker_);
            tile->setObjectName(QStringLiteral("tile-") + tiles.at(next).command);
            connect(tile, &ExtensionTile::arrowPressed, this,
                    [this, tile](int key) { moveFocusFrom(tile, key); });
            row->addWidget(tile, 0, Qt::AlignTop);
            grid_.last().append(tile);
            QWidget::setTabOrder(previous, tile);
            previous = tile;
            if (tile->command() == focused) {
                // A hidden widget only remembers the focus; this one must take it before the old tile goes.
                tile->show();
                tile->setFocus(Qt::OtherFocusReason);
            }
        }
        row->addStretch(1);
        pickerRows_->addLayout(row);
    }
    QWidget::setTabOrder(previous, history_);
    showHistoryRow();
    focusFirstTileIfWanted();
}

void ExtensionsPage::showHistoryRow() {
    // The row stands under the tiles and comes with them: alone on a page entered before the catalogue
    // came, it would take the keyboard as the page opened, and a reader would hear of the forecast history
    // first.
    historyRow_->setVisible(!picker_->isHidden() && !grid_.isEmpty());
}

double ExtensionsPage::pageWidth() const {
    // The width at which the controller's measures give as many columns as fit here, where the tiles, their
    // spacing and the insets are those measures grown with the font and rounded to whole pixels.
    using Measures = ExtensionsViewController;
    const int tile = ui::scaled(int(Measures::tileWidth));
    const int spacing = ui::scaled(int(Measures::tileSpacing));
    const int insets = 2 * ui::scaled(int(Measures::pageInsets / 2));
    const double perColumn = (Measures::tileWidth + Measures::tileSpacing) / double(tile + spacing);
    return Measures::pageInsets - Measures::tileSpacing + (width() - insets + spacing) * perColumn;
}

void ExtensionsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (picker_->isHidden()) return;
    // A person walking the window's tabs with the arrow keys stays on the tab bar. Otherwise the page is
    // entered (its window opened on it, its tab chosen by Ctrl+Tab, Ctrl+PageDown or a click): the keyboard
    // goes to the first tile, not to whatever control the page held last or Qt finds first (before the
    // catalogue came, the forecast-history box).
    if (walkingTabs_) return;
    firstTileWanted_ = true;
    focusAtOpening_ = window()->focusWidget();
    focusFirstTileIfWanted();
    // A tab widget moves the keyboard onto the page it shows only after showing it: what it chooses then
    // is no choice of the person's either.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!firstTileWanted_) return;
            focusAtOpening_ = window()->focusWidget();
            focusFirstTileIfWanted();
            awaitTilesOnTheTabBar();
        },
        Qt::QueuedConnection);
}

bool ExtensionsPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && qobject_cast<QTabBar*>(watched)) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
                // The tab bar switches pages while it handles the key, before this turn is over.
                walkingTabs_ = true;
                QMetaObject::invokeMethod(
                    this, [this] { walkingTabs_ = false; }, Qt::QueuedConnection);
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ExtensionsPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    firstTileWanted_ = false;
}

void ExtensionsPage::focusFirstTileIfWanted() {
    if (!firstTileWanted_ || picker_->isHidden() || grid_.isEmpty() || grid_.first().isEmpty()) return;
    firstTileWanted_ = false;
    // The tiles come with the catalogue, maybe after the window took the keyboard: the focus Qt gave it
    // then (its first control, the tab bar) is no choice of the person's, and moves.
    const QWidget* now = window()->focusWidget();
    const bool untouched =
        !now || now == focusAtOpening_ || qobject_cast<const QTabBar*>(now) || !isAncestorOf(now);
    if (untouched) grid_.first().first()->setFocus(Qt::OtherFocusReason);
}

void ExtensionsPage::awaitTilesOnTheTabBar() {
    // Entered before the tiles came, with nothing here to take the keyboard: the tab widget gave it to the
    // page's frame, where no ring shows it. It waits on the page's tab, which says where the person is.
    if (!firstTileWanted_) return;
    QWidget* now = window()->focusWidget();
    if (now && (isAncestorOf(now) || !now->isAncestorOf(this))) return;
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(above)) {
            tabs->tabBar()->setFocus(Qt::OtherFocusReason);
            focusAtOpening_ = tabs->tabBar();
            return;
        }
    }
}

void ExtensionsPage::moveFocusFrom(ExtensionTile* tile, int key) {
    for (qsizetype row = 0; row < grid_.size(); ++row) {
        const qsizetype column = grid_.at(row).indexOf(tile);
        if (column < 0) continue;
        qsizetype toRow = row;
        qsizetype toColumn = column;
        if (key == Qt::Key_Left) --toColumn;
        if (key == Qt::Key_Right) ++toColumn;
        if (key == Qt::Key_Up) --toRow;
        if (key == Qt::Key_Down) ++toRow;
        // Left and right run on into the row before or after; up and down keep the column where the row
        // is long enough, else take its last tile.
        if (toColumn < 0 && row > 0) {
            --toRow;
            toColumn = grid_.at(toRow).size() - 1;
        } else if (toColumn >= grid_.at(row).size() && row + 1 < grid_.size()) {
            ++toRow;
            toColumn = 0;
        }
        if (toRow < 0 || toRow >= grid_.size() || toColumn < 0) return;
        const QList<ExtensionTile*>& target = grid_.at(toRow);
        if (toRow == row && toColumn >= target.size()) return;
        target.at(std::min(toColumn, target.size() - 1))->setFocus(Qt::OtherFocusReason);
        return;
    }
}

std::optional<ExtensionHelpPanel*> ExtensionsPage::embedPane(const QString& command) {
    auto made = panes_.find(command);
    if (made == panes_.end()) {
        const auto factory = factories_.find(command);
        if (factory == factories_.end()) return std::nullopt;
        made = panes_.insert(command, (*factory)(container_));
    }
    shownPane_ = made->widget;
    const bool grows = shownPane_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    containerLayout_->addWidget(shownPane_, 0, grows ? Qt::Alignment() : Qt::AlignTop);
    shownPane_->show();
    // A pane opened from a focused tile takes the keyboard at its first control (the back button when it
    // has none), before the tiles hide: the focus never wanders through what is going away.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && picker_->isAncestorOf(focus)) {
        back_->show();
        if (QWidget* first = firstTabStopOf(shownPane_))
            first->setFocus(Qt::TabFocusReason);
        else
            back_->setFocus(Qt::OtherFocusReason);
    }
    return made->panel;
}

void ExtensionsPage::removePane() {
    if (!shownPane_) return;
    // Leaving a pane by keyboard goes back to the tile that opened it.
    const QWidget* focus = QApplication::focusWidget();
    const bool keyboardInside = focus && (focus == back_ || shownPane_->isAncestorOf(focus));
    QString command;
    for (auto pane = panes_.cbegin(); pane != panes_.cend(); ++pane)
        if (pane->widget == shownPane_) command = pane.key();
    if (ExtensionTile* tile = tileOf(command); keyboardInside && tile) {
        picker_->show();
        tile->setFocus(Qt::OtherFocusReason);
    }
    containerLayout_->removeWidget(shownPane_);
    shownPane_->hide();
    shownPane_ = nullptr;
}

ExtensionTile* ExtensionsPage::tileOf(const QString& command) const {
    for (const QList<ExtensionTile*>& row : grid_)
        for (ExtensionTile* tile : row)
            if (tile->command() == command) return tile;
    return nullptr;
}

QWidget* ExtensionsPage::firstTabStopOf(QWidget* pane) const {
    // Tab from the back button goes into the pane first, once the tiles and the history row are hidden.
    for (QWidget* next = back_->nextInFocusChain(); next && next != back_; next = next->nextInFocusChain()) {
        if (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(window()) || !next->isEnabled() ||
            picker_->isAncestorOf(next) || historyRow_->isAncestorOf(next))
            continue;
        if (!pane->isAncestorOf(next)) return nullptr;
        const auto* list = qobject_cast<const QAbstractItemView*>(next);
        if (list && list->model() && list->model()->rowCount(list->rootIndex()) == 0) continue;
        return next;
    }
    return nullptr;
}

void ExtensionsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    controller_.pageResized();
}

void ExtensionsPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void ExtensionsPage::applyColours() {
    const ui::ColorRoles colours(palette());
    const auto paint = [](QLabel* label, const QColor& colour) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    };
    paint(subtitle_, colours.color(ui::ColorRole::secondaryLabel));
    paint(historyNote_, colours.color(ui::ColorRole::secondaryLabel));
    paint(note_, ui::toneColor(noteTone_, colours));
}

}  // namespace quenmar
