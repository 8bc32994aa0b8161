#include "app/settings/views/SettingsWindow.h"

#include "app/config/ProfileManaged.h"
#include "app/conversations/views/ConversationsPane.h"
#include "app/extensions/ExtensionsViewController.h"
#include "app/extensions/views/ExtensionsPage.h"
#include "app/settings/SettingsTexts.h"
#include "app/settings/views/ExtensionPaneTable.h"
#include "app/settings/views/SettingsControlWidgets.h"
#include "app/settings/views/SettingsGeneralTab.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/SymbolIcons.h"
#include "app/ui/Tone.h"
#include "app/ui/views/AccessibilityRules.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "app/ui/views/SettingsScrollContent.h"
#include "app/ui/views/TabChain.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quenmar {
namespace {

int inset() {
    return ui::scaled(24);
}

QLabel* secondaryText(const QString& text, QList<QWidget*>& into) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(ui::systemFont(11));
    into.append(label);
    return label;
}

}  // namespace

SettingsWindow::SettingsWindow(Parts parts, QWidget* parent)
    // Titled and closable only: without the customize hint the window manager adds its own buttons, a
    // maximise button among them on a window whose size is fixed.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      tabs_(new QTabWidget) {
    setWindowTitle(SettingsTexts::windowTitle);
    setObjectName(QStringLiteral("settingsWindow"));
    const SettingsControlWidgets::EventsSource events = [this] { return events_; };
    for (SettingsControl control : settingsControls()) {
        if (QWidget* widget = SettingsControlWidgets::make(control, events)) widgets_[control] = widget;
    }

    general_ = new SettingsGeneralTab(widgets_, parts.extensionsPackaged);
    // The grid scrolls; the status line and Cancel and Save under it stay in sight.
    generalScroll_ = new ui::SettingsScrollContent(general_);
    generalPage_ = new QWidget;
    auto* generalLayout = new QVBoxLayout(generalPage_);
    generalLayout->setContentsMargins(0, 0, 0, 0);
    generalLayout->setSpacing(0);
    generalLayout->addWidget(generalScroll_, 1);
    generalLayout->addWidget(general_->footer());
    if (!parts.extensionsPage) {
        // Until the Extensions view exists.
        auto* note = new QWidget;
        auto* layout = new QVBoxLayout(note);
        layout->setContentsMargins(inset(), inset(), inset(), inset());
        layout->addWidget(secondaryText(
            QStringLiteral("Extensions connect Quenmar to your databases and services."), secondaryTexts_));
        layout->addStretch(1);
        parts.extensionsPage = new ui::SettingsScrollContent(note);
    }
    extensionsPage_ = parts.extensionsPage;
    registerPanes_ = std::move(parts.registerPanes);
    pane_ = parts.conversationsPane;
    conversationsPage_ = new ui::SettingsScrollContent(makeConversationsContent(pane_));
    // Tab goes from control to control, scrolling each into sight; the frames around them are no stop.
    for (QWidget* frame : {static_cast<QWidget*>(generalScroll_), conversationsPage_, extensionsPage_})
        frame->setFocusPolicy(Qt::NoFocus);
    generalPage_->setObjectName(rawValue(SettingsTab::general));
    extensionsPage_->setObjectName(rawValue(SettingsTab::extensions));
    conversationsPage_->setObjectName(rawValue(SettingsTab::conversations));

    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->setDocumentMode(true);
    tabs_->addTab(generalPage_, SettingsTexts::generalTitle);
    if (parts.extensionsPackaged) {
        tabs_->addTab(extensionsPage_, SettingsTexts::extensionsTitle);
    } else {
        extensionsPage_->setParent(this);
        extensionsPage_->hide();
    }
    tabs_->addTab(conversationsPage_, SettingsTexts::conversationsTitle);
    reportedTab_ = SettingsTab::general;
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { currentTabChanged(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    resize(ui::scaled(kWidth), ui::scaled(710));
    repaintTones();
    orderTabChain();
    ui::TabChain::turnPagesByKeyboard(tabs_);
    ui::applyAccessibilityRules(this);
}

SettingsWindow::~SettingsWindow() {
    MenuWindowPresenter::dismissed(this);
    delete explanation_;
}

std::unique_ptr<SettingsWindow> SettingsWindow::make(const SettingsViewContext& context,
                                                     platform::Preferences& defaults, ui::Dialogs& dialogs) {
    Parts parts;
    parts.extensionsPackaged = context.extensionsPackaged;
    if (context.conversationsStore) {
        parts.conversationsPane = new ConversationsPane(defaults, profileManaged, context.conversationsStore,
                                                        ConversationsAlerts::real(dialogs));
    }
    // The registry's glyphs and secret kinds, before the tiles and panes are drawn.
    installExtensionRegistry();
    platform::Clock* clock = context.clock ? context.clock : &platform::systemClock();
    parts.registerPanes = [clock, &dialogs, &defaults, openURL = context.openURL,
                           engineSettings = context.engineSettings, embeddingKeys = context.embeddingKeys,
                           secretStores = context.secretStores](
                              ExtensionsPage& page, const std::shared_ptr<ExtensionRuns>& runner) {
        registerExtensionPanes(
            page, {runner, *clock, dialogs, openURL, engineSettings, embeddingKeys, &defaults, secretStores},
            defaults);
    };
    return std::make_unique<SettingsWindow>(std::move(parts));
}

void SettingsWindow::hostExtensions(ExtensionsViewController& controller) {
    if (extensionsView_) return;
    extensionsView_ = new ExtensionsPage(controller);
    if (registerPanes_) registerPanes_(*extensionsView_, controller.runner());
    auto* hosted = new ui::SettingsScrollContent(extensionsView_);
    hosted->setObjectName(rawValue(SettingsTab::extensions));
    hosted->setFocusPolicy(Qt::NoFocus);
    const int index = tabs_->indexOf(extensionsPage_);
    if (index >= 0) {
        const QSignalBlocker blocker(tabs_);
        const bool current = tabs_->currentIndex() == index;
        tabs_->removeTab(index);
        tabs_->insertTab(index, hosted, SettingsTexts::extensionsTitle);
        if (current) tabs_->setCurrentIndex(index);
    } else {
        hosted->setParent(this);
        hosted->hide();
    }
    // The note that stood in goes with its page.
    secondaryTexts_.removeIf([this](QWidget* text) { return extensionsPage_->isAncestorOf(text); });
    delete extensionsPage_;
    extensionsPage_ = hosted;
}

QWidget* SettingsWindow::makeConversationsContent(ConversationsPane* pane) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("conversationsContent"));
    auto* layoutLabel = static_cast<QLabel*>(widgets_.at(SettingsControl::tabsLayoutLabel));
    layoutLabel->setBuddy(widgets_.at(SettingsControl::tabsLayoutPopup));
    widgets_.at(SettingsControl::tabsLayoutPopup)->setAccessibleName(SettingsTexts::showTabs);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(inset(), inset(), inset(), inset());
    layout->setSpacing(ui::scaled(8));
    layout->addWidget(widgets_.at(SettingsControl::tabsInAskCheckbox));
    layout->addWidget(secondaryText(SettingsTexts::tabsNote, secondaryTexts_));
    auto* layoutRow = new QHBoxLayout;
    layoutRow->setSpacing(ui::scaled(8));
    layoutRow->addWidget(widgets_.at(SettingsControl::tabsLayoutLabel));
    layoutRow->addWidget(widgets_.at(SettingsControl::tabsLayoutPopup));
    layoutRow->addStretch(1);
    layout->addLayout(layoutRow);
    if (pane) layout->addWidget(pane);
    layout->addStretch(1);
    return content;
}

// Tab follows what the eye reads, whatever order the controls were made or added in: the tabs, then the
// General tab from the top to Save, then the Conversations tab.
void SettingsWindow::orderTabChain() {
    QList<QWidget*> controls{tabs_->tabBar()};
    ui::TabChain::collect(general_->layout(), controls);
    ui::TabChain::collect(general_->footer()->layout(), controls);
    ui::TabChain::collect(
        conversationsPage_->findChild<QWidget*>(QStringLiteral("conversationsContent"))->layout(), controls);
    ui::TabChain::chain(controls);
}

QWidget* SettingsWindow::controlWidget(SettingsControl control) const {
    const auto found = widgets_.find(control);
    return found == widgets_.end() ? nullptr : found->second;
}

void SettingsWindow::apply(SettingsControl control, const SettingsControlState& state) {
    if (kind(control) == SettingsControlKind::row) {
        if (const std::optional<int> row = general_->rowOf(control))
            general_->grid()->setRowVisible(*row, state.look.shown);
        return;
    }
    QWidget* widget = controlWidget(control);
    // A control that disables itself under the keyboard (a button whose run has started) would send the
    // focus down the window and out to the tab bar: it waits on nothing instead, and comes back when the
    // control is enabled again, unless the person has put it somewhere meanwhile.
    if (widget && !state.look.enabled) focusReturn_.setEnabled(widget, false);
    SettingsControlWidgets::apply(widget, control, state);
    if (!widget) return;
    if (state.look.enabled) focusReturn_.setEnabled(widget, true);
    // A reader hears why the control's value was refused when it reaches the control.
    widget->setAccessibleDescription(state.problem);
    if (!state.problem.isEmpty()) {
        general_->showProblem(widget, state.problem);
    } else if (general_->markedControl() == widget) {
        general_->clearProblem();
    }
}

// --- Tabs
// ---------------------------------------------------------------------------------------------------

void SettingsWindow::focus(SettingsControl control) {
    QWidget* widget = controlWidget(control);
    if (!widget || !generalPage_->isAncestorOf(widget)) return;
    if (tabs_->currentWidget() != generalPage_) tabs_->setCurrentWidget(generalPage_);
    // Laid out now, so that the control and the reason under it are where they will be seen.
    QCoreApplication::sendPostedEvents(general_, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(generalScroll_, QEvent::LayoutRequest);
    if (general_->problemLabel()->isVisibleTo(general_))
        generalScroll_->ensureWidgetVisible(general_->problemLabel());
    generalScroll_->ensureWidgetVisible(widget);
    widget->setFocus(Qt::OtherFocusReason);
}

QWidget* SettingsWindow::page(SettingsTab tab) const {
    switch (tab) {
        case SettingsTab::general:
            return generalPage_;
        case SettingsTab::extensions:
            return extensionsPage_;
        case SettingsTab::conversations:
            return conversationsPage_;
    }
    return nullptr;
}

QList<SettingsTab> SettingsWindow::tabs() const {
    QList<SettingsTab> shown;
    for (int i = 0; i < tabs_->count(); ++i) {
        if (const auto tab = fromRawValue<SettingsTab>(tabs_->widget(i)->objectName())) shown.append(*tab);
    }
    return shown;
}

void SettingsWindow::setExtensionsTabShown(bool shown) {
    const int index = tabs_->indexOf(extensionsPage_);
    if (shown && index < 0) {
        tabs_->insertTab(1, extensionsPage_, SettingsTexts::extensionsTitle);
    } else if (!shown && index >= 0) {
        tabs_->removeTab(index);
        extensionsPage_->setParent(this);
        extensionsPage_->hide();
    }
}

std::optional<SettingsTab> SettingsWindow::selectedTab() const {
    if (!tabs_->currentWidget()) return std::nullopt;
    return fromRawValue<SettingsTab>(tabs_->currentWidget()->objectName());
}

void SettingsWindow::selectTab(SettingsTab tab) {
    const int index = tabs_->indexOf(page(tab));
    if (index >= 0) ui::TabChain::showPage(tabs_, index);
}

// Inserting or removing a tab moves indexes without changing what is shown: only a new tab is reported.
void SettingsWindow::currentTabChanged() {
    const std::optional<SettingsTab> tab = selectedTab();
    if (!tab || tab == reportedTab_) return;
    reportedTab_ = tab;
    if (events_) events_->tabSelected(*tab);
}

// --- The window
// ---------------------------------------------------------------------------------------------

void SettingsWindow::present() {
    if (!isVisible()) startAtTop();
    MenuWindowPresenter::present(this);
}

// A window opened again shows each page from its top, with the keyboard on the first control of the page
// it opens on, not wherever the last visit left them (Save, at the foot of a page scrolled down).
void SettingsWindow::startAtTop() {
    for (QWidget* page : {static_cast<QWidget*>(generalScroll_), conversationsPage_, extensionsPage_}) {
        if (auto* scroll = qobject_cast<QScrollArea*>(page)) scroll->verticalScrollBar()->setValue(0);
    }
    QWidget* shown = tabs_->currentWidget();
    if (!shown) return;
    QWidget* tabBar = tabs_->tabBar();
    for (QWidget* next = tabBar->nextInFocusChain(); next != tabBar; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !next->focusProxy() &&
            next->isEnabled() && next->isVisibleTo(shown) && shown->isAncestorOf(next)) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // A page without a control: the tabs.
    tabBar->setFocus(Qt::OtherFocusReason);
}

void SettingsWindow::orderOut() {
    focusReturn_.forget();
    hide();
    MenuWindowPresenter::dismissed(this);
}

void SettingsWindow::setFrame(const QRectF& frame) {
    requestedFrame_ = frame;
    const QSize margins = frameGeometry().size() - size();
    framedWith_ = margins;
    const QSize client = (frame.size().toSize() - margins).expandedTo(QSize(1, 1));
    if (client != size() || minimumSize() != maximumSize()) setFixedSize(client);
    move(frame.topLeft().toPoint());
}

// Before the window manager has framed the window, its frame is its client area: a frame given then would
// grow by the title bar once the window is framed, past the screen's usable area, and its content would lose
// the frame's width. When the frame becomes known, the controller measures and places the window again.
void SettingsWindow::refitToKnownFrame() {
    if (!requestedFrame_ || !isVisible()) return;
    if (frameGeometry().size() - size() == framedWith_) return;
    // Measured again with the frame: the content keeps its width.
    framedWith_ = frameGeometry().size() - size();
    if (events_) {
        events_->frameMarginsChanged();
    } else {
        setFrame(*requestedFrame_);
    }
}

void SettingsWindow::centre() {
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) return;
    const QRect area = shown->availableGeometry();
    const QRect outer = frameGeometry();
    move(area.center().x() - outer.width() / 2, area.center().y() - outer.height() / 2);
}

QSizeF SettingsWindow::largestFrameSize() {
    if (tabs_->count() == 0) return {};
    int width = ui::scaled(kWidth);
    for (int i = 0; i < tabs_->count(); ++i) width = std::max(width, requiredWidth(tabs_->widget(i)));
    // The tab bar and frame: what the tab widget adds to its tallest page.
    int tallestHint = 0;
    for (int i = 0; i < tabs_->count(); ++i)
        tallestHint = std::max(tallestHint, tabs_->widget(i)->sizeHint().height());
    const int chrome = tabs_->sizeHint().height() - tallestHint;
    // Each page as tall as it is at the window's width: a page not shown yet has no width of its own.
    int tallest = 0;
    for (int i = 0; i < tabs_->count(); ++i) tallest = std::max(tallest, pageHeight(tabs_->widget(i), width));
    const QMargins margins = layout()->contentsMargins();
    const QWidget* menu = layout()->menuBar();
    const int height =
        margins.top() + margins.bottom() + (menu ? menu->sizeHint().height() : 0) + chrome + tallest;
    const QSize frameMargins = frameGeometry().size() - size();
    return QSizeF(width + frameMargins.width(), height + frameMargins.height());
}

int SettingsWindow::pageHeight(QWidget* page, int width) const {
    const auto scrolled = [width](QWidget* area) {
        const auto* scroll = qobject_cast<ui::SettingsScrollContent*>(area);
        return scroll ? scroll->heightAt(width) : area->sizeHint().height();
    };
    if (page != generalPage_) return scrolled(page);
    QWidget* footer = general_->footer();
    const int footerHeight =
        footer->hasHeightForWidth() ? footer->heightForWidth(width) : footer->sizeHint().height();
    return scrolled(generalScroll_) + footerHeight;
}

// The width below which the page would cut something: its content's narrowest layout, with room for the
// scroll bar a tall page shows. Wrapping texts give way; switches, buttons and boxes do not.
int SettingsWindow::requiredWidth(QWidget* page) const {
    const auto scrolled = [](QWidget* area) {
        const auto* scroll = qobject_cast<ui::SettingsScrollContent*>(area);
        if (!scroll || !scroll->content()) return 0;
        return scroll->content()->minimumSizeHint().width() +
               scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll->verticalScrollBar());
    };
    if (page == generalPage_)
        return std::max(scrolled(generalScroll_), general_->footer()->minimumSizeHint().width());
    return scrolled(page);
}

ConversationsPaneModel* SettingsWindow::conversationsPane() {
    return pane_ ? &pane_->model() : nullptr;
}

// --- Events
// -------------------------------------------------------------------------------------------------

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            event->accept();
            QWidget* focus = focusWidget();
            if (focus == controlWidget(SettingsControl::trustedCAField)) return;
            // A button that has the focus is the one Return presses (Cancel cancels); from anywhere else,
            // Return is Save.
            if (auto* button = qobject_cast<QAbstractButton*>(focus);
                button && !qobject_cast<QCheckBox*>(button) && button->isEnabled()) {
                button->click();
                return;
            }
            // Inside the Extensions tab Return acts on the pane it is pressed in (its focused button, else
            // nothing): Save stores the settings, never a pane's form, and closing the window over a form
            // would look as if what was typed there had been saved.
            if (focus && extensionsPage_->isAncestorOf(focus)) return;
            if (events_) events_->controlClicked(SettingsControl::saveButton);
            return;
        }
        case Qt::Key_Escape:
            event->accept();
            if (events_) events_->cancelPressed();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // Alt+F4 and the title bar's × ask the controller first: changes not saved keep the window and ask.
    if (events_ && !events_->windowShouldClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    focusReturn_.forget();
    MenuWindowPresenter::dismissed(this);
    if (events_) events_->windowWillClose();
}

void SettingsWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    refitToKnownFrame();
    if (events_) events_->windowMoved();
}

void SettingsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refitToKnownFrame();
}

// The frame margins may be known from the showing on, with no move or resize to tell.
void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refitToKnownFrame();
}

void SettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) repaintTones();
}

void SettingsWindow::repaintTones() {
    for (const auto& [control, widget] : widgets_) {
        const QVariant tone = widget->property("settingsTone");
        if (tone.isValid()) SettingsControlWidgets::applyTone(widget, ui::Tone(tone.toInt()), palette());
    }
    for (QWidget* text : secondaryTexts_)
        SettingsControlWidgets::applyTone(text, ui::Tone::secondary, palette());
    auto* info = static_cast<QToolButton*>(controlWidget(SettingsControl::streamAnswerInfoButton));
    info->setIcon(ui::symbolIcon(QStringLiteral("info.circle"),
                                 ui::toneColor(ui::Tone::secondary, ui::ColorRoles(palette()))));
}

void SettingsWindow::showExplanation(SettingsControl anchor, const QString& text) {
    QWidget* button = controlWidget(anchor);
    if (!button) return;
    delete explanation_;
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(QStringLiteral("explanation"));
    popup->setFrameShape(QFrame::StyledPanel);
    auto* label = new QLabel(text, popup);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("explanationText"));
    label->setWordWrap(true);
    const int textWidth = ui::scaled(280);
    label->setFixedWidth(textWidth);
    const int labelHeight = label->heightForWidth(textWidth);
    label->setGeometry(ui::scaled(12), ui::scaled(10), textWidth, labelHeight);
    popup->resize(textWidth + ui::scaled(24), labelHeight + ui::scaled(20));
    // Above the button, centred on it; below when there is no room above.
    const QPoint centre = button->mapToGlobal(QPoint(button->width() / 2, 0));
    const int gap = ui::scaled(4);
    QPoint at(centre.x() - popup->width() / 2, centre.y() - popup->height() - gap);
    if (const QScreen* shown = button->screen()) {
        const QRect area = shown->availableGeometry();
        if (at.y() < area.top()) at.setY(centre.y() + button->height() + gap);
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
    }
    popup->move(at);
    popup->show();
    explanation_ = popup;
}

}  // namespace quenmar
