// The Assist window: its layout, its window operations and how it closes. The transcript's views are made
// in AssistWindowTranscriptWidgets.cpp; the composer and footer regions are classes of their own.

#include "app/assistwindow/views/AssistWindow.h"

#include "app/assistwindow/AssistAnswerAccent.h"
#include "app/assistwindow/AssistTabHost.h"
#include "app/assistwindow/views/AssistChipButton.h"
#include "app/assistwindow/views/AssistChoiceSheet.h"
#include "app/assistwindow/views/AssistCircleButton.h"
#include "app/assistwindow/views/AssistComposer.h"
#include "app/assistwindow/views/AssistComposerArea.h"
#include "app/assistwindow/views/AssistFooterArea.h"
#include "app/assistwindow/views/AssistFooterRow.h"
#include "app/assistwindow/views/AssistMenuBuilder.h"
#include "app/assistwindow/views/AssistMenuPlacement.h"
#include "app/assistwindow/views/AssistSidebarView.h"
#include "app/assistwindow/views/AssistSuggestionsView.h"
#include "app/assistwindow/views/AssistTranscriptView.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/ui/Fonts.h"
#include "app/ui/views/AccessibleAnnouncement.h"
#include "app/ui/views/AccessibleWindowRole.h"
#include "app/ui/views/MenuWindowPresenter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace quenmar {

namespace {

constexpr int kMargin = 18;
constexpr int kTopMargin = 16;
constexpr int kSpacing = 8;
constexpr int kLogoSide = 24;
constexpr double kHeadingSize = 15;
constexpr double kStatusSize = 11;
constexpr int kStatusLines = 3;
constexpr int kSuggestionsGap = 6;
constexpr int kSuggestionsWidth = 320;

}  // namespace

AssistWindow::AssistWindow(platform::Preferences& defaults, platform::WindowHints* hints, QWidget* parent)
    : QWidget(parent, Qt::Window),
      defaults_(defaults),
      hints_(hints),
      accent_(std::make_unique<AssistAnswerAccentHolder>(defaults)) {
    ui::exposeWidgetWindowsAsWindows();
    setObjectName(QStringLiteral("assistWindow"));
    watchForKey();
    setWindowTitle(QStringLiteral("Quenmar"));
    resize(ui::scaled(kWidth), ui::scaled(kHeight));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    sidebar_ = new AssistSidebarView(defaults, this);
    sidebar_->hide();
    sidebar_->onNewTab = [this] {
        if (events_) events_->sidebarNewTab();
    };
    sidebar_->setOnEditingEnded([this] {
        if (events_) events_->sidebarEditingEnded();
    });
    outer->addWidget(sidebar_);

    auto* main = new QVBoxLayout;
    main->setContentsMargins(ui::scaled(kMargin), ui::scaled(kTopMargin), ui::scaled(kMargin),
                             ui::scaled(kTopMargin));
    outer->addLayout(main, 1);

    statusLabel_ = new ui::StatusLine(this, kStatusSize);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setMaximumLines(kStatusLines);
    statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLabel_->hide();
    transcript_ = new AssistTranscriptView(this);
    composerArea_ = new AssistComposerArea(this, defaults_);
    footerArea_ = new AssistFooterArea(this);

    column_ = std::make_unique<AssistColumn>(main);
    column_->add(buildHeading(), 3);
    column_->add(statusLabel_, 12);
    column_->add(buildLanguageTabs(), kSpacing, 0, Qt::AlignLeft);
    column_->add(transcript_, kSpacing, 1);
    column_->add(composerArea_->contextMeter(), 2);
    column_->add(composerArea_->contextLabel(), kSpacing);
    column_->add(composerArea_->composer(), 6);
    column_->add(footerArea_->footerRow(), 4);
    column_->add(footerArea_->footerLabel(), kSpacing);
    column_->update();

    AssistComposer* composer = composerArea_->composer();
    composer->onSubmit = [this](const QString& text) {
        if (events_) events_->submit(text);
    };
    composer->onAppearanceChange = [this] {
        if (events_) events_->composerAppearanceChanged();
    };
    composer->installEventFilter(this);
    composerArea_->onSend = [this] {
        if (events_) events_->send();
    };
    composerArea_->onStop = [this] {
        if (events_) events_->stopRunning();
    };
    footerArea_->onClose = [this] {
        if (events_) events_->closeButtonPressed();
    };

    // Above everything else in the window, placed over the transcript's end.
    suggestions_ = new AssistSuggestionsView(defaults_, this);
    suggestions_->setObjectName(QStringLiteral("suggestions"));
    suggestions_->hide();
    suggestions_->raise();
    wireControls();
}

void AssistWindow::wireControls() {
    AssistComposer* composer = composerArea_->composer();
    composer->onTextChanged = [this](const QString& text) {
        if (events_) events_->composerTextChanged(text);
    };
    composer->keyInterceptor = [this](AssistComposer::Command command, bool shift) {
        return events_ && events_->handleSuggestionKey(command, shift);
    };
    composer->plusMenuProvider = [this] {
        return AssistMenuBuilder::build(events_ ? events_->plusMenu() : AssistMenu{}, this);
    };
    composer->onFilesDropped = [this](const QList<QUrl>& files) {
        if (events_) events_->filesDropped(files);
    };
    suggestions_->onTake = [this](const AssistSuggestion& suggestion) {
        if (events_) events_->take(suggestion);
    };
    const auto report = [this](QAbstractButton* button, void (AssistWindowEvents::*event)()) {
        connect(button, &QAbstractButton::clicked, this, [this, event] {
            if (events_) (events_->*event)();
        });
    };
    report(footerArea_->systemChip(), &AssistWindowEvents::systemChipClicked);
    report(footerArea_->filesChip(), &AssistWindowEvents::filesChipClicked);
    report(footerArea_->replaceButton(), &AssistWindowEvents::replaceSelection);
    report(footerArea_->copyButton(), &AssistWindowEvents::copyTranscript);
    report(footerArea_->clearButton(), &AssistWindowEvents::clearConversation);
    report(footerArea_->exportButton(), &AssistWindowEvents::saveTranscript);
    report(composerArea_->webButton(), &AssistWindowEvents::webToggled);
    connect(footerArea_->detailPopup(), &QComboBox::activated, this, [this] {
        if (events_) events_->detailChanged();
    });
    for (QAbstractButton* button : QList<QAbstractButton*>{
             composerArea_->sendButton(), composerArea_->stopButton(), footerArea_->systemChip(),
             footerArea_->filesChip(), footerArea_->replaceButton(), footerArea_->copyButton(),
             footerArea_->clearButton(), footerArea_->exportButton(), footerArea_->closeButton(),
             sidebar_->newTabButton()})
        pressOnReturn(*button);
    for (int tag = 0; tag < languageButtons_.size(); ++tag) {
        pressOnReturn(*languageButtons_[tag]);
        // The button's checked state is the controller's to decide.
        connect(languageButtons_[tag], &QPushButton::clicked, this, [this, tag] {
            if (events_) events_->pickLanguage(tag);
        });
    }
}

AssistWindow::~AssistWindow() = default;

std::unique_ptr<AssistWindowController> AssistWindow::makeController(Services services) {
    auto window = std::make_unique<AssistWindow>(services.defaults, services.hints);
    return std::make_unique<AssistWindowController>(
        std::move(window),
        AssistWindowController::Services{services.defaults, services.dialogs, std::move(services.delay),
                                         services.pasteboard, services.screens});
}

QWidget* AssistWindow::buildHeading() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("headingRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ui::scaled(kSpacing));
    logoView_ = new AssistLogoLabel(ui::scaled(kLogoSide), row);
    logoView_->setObjectName(QStringLiteral("logoView"));
    auto* heading = new AssistElidingLabel(row);
    heading->setFont(ui::systemFont(kHeadingSize, QFont::DemiBold));
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerLabel_ = heading;
    headerLabel_->setObjectName(QStringLiteral("headerLabel"));
    layout->addWidget(logoView_, 0, Qt::AlignVCenter);
    layout->addWidget(headerLabel_, 1, Qt::AlignVCenter);
    return row;
}

QWidget* AssistWindow::buildLanguageTabs() {
    languageTabs_ = new QWidget(this);
    languageTabs_->setObjectName(QStringLiteral("languageTabs"));
    auto* layout = new QHBoxLayout(languageTabs_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ui::scaled(6));
    for (const QString& title : {QStringLiteral("To English"), QStringLiteral("To Spanish")}) {
        auto* button = new QPushButton(title, languageTabs_);
        button->setObjectName(title == QLatin1String("To English") ? QStringLiteral("toEnglish")
                                                                   : QStringLiteral("toSpanish"));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
        layout->addWidget(button);
        languageButtons_.append(button);
    }
    languageTabs_->hide();
    return languageTabs_;
}

void AssistWindow::watchForKey() {
    // A window the window manager never made key (it refuses to let a window take the keyboard, or the
    // person went on elsewhere) waits no longer: a group made of it later must not take the keyboard then.
    keyWait_.setSingleShot(true);
    keyWait_.setInterval(kKeyWait);
    connect(&keyWait_, &QTimer::timeout, this, [this] { awaitingKey_ = false; });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (!awaitingKey_ || !focus) return;
        // Its own prompt taking the keyboard is the window being made key.
        for (const QWidget* held = QApplication::activeWindow(); held; held = held->parentWidget()) {
            if (held == this) return;
        }
        awaitingKey_ = false;
    });
}

void AssistWindow::setTabHost(AssistTabHost* host) {
    host_ = host;
}

// --- Window operations --------------------------------------------------------------------------------

void AssistWindow::setEvents(AssistWindowEvents* events) {
    events_ = events;
}

void AssistWindow::setTitle(const QString& title) {
    // The window keeps the title also as a page: its title change reaches the controller either way.
    setWindowTitle(title);
    if (host_) host_->setPageTitle(this, title);
}

QString AssistWindow::title() const {
    return windowTitle();
}

bool AssistWindow::isShown() const {
    return host_ ? host_->isVisible(const_cast<AssistWindow*>(this)) : isVisible();
}

void AssistWindow::present() {
    if (host_) {
        host_->present(this);
        return;
    }
    awaitingKey_ = true;
    keyWait_.start();
    presentWithSheet(this);
}

void AssistWindow::orderOut() {
    if (host_) {
        host_->orderOut(this);
        return;
    }
    hide();
}

void AssistWindow::closeWindow() {
    closingByCode_ = true;
    if (host_) {
        host_->closePage(this);
        willClose();
    } else {
        close();
    }
    closingByCode_ = false;
}

void AssistWindow::releasePresence() {
    if (host_) {
        host_->release(this);
        return;
    }
    MenuWindowPresenter::dismissed(this);
}

void AssistWindow::setWindowMinimumSize(const QSize& size) {
    if (host_) {
        host_->setPageMinimumSize(this, size);
        return;
    }
    setMinimumSize(size);
}

std::optional<QSize> AssistWindow::screenAvailableSize() const {
    const QScreen* shown = host_ ? host_->screen(const_cast<AssistWindow*>(this)) : screen();
    if (!shown) return std::nullopt;
    return shown->availableGeometry().size();
}

QRect AssistWindow::frame() const {
    return host_ ? host_->frame(const_cast<AssistWindow*>(this)) : frameGeometry();
}

QSize AssistWindow::frameDecoration() const {
    const QWidget* top = topLevel();
    if (!top) return QSize(0, 0);
    // Before the window manager has framed the window (or laid out a group around the page), nothing.
    return (top->frameGeometry().size() - size()).expandedTo(QSize(0, 0));
}

void AssistWindow::setFrame(const QRect& frame) {
    if (host_) {
        host_->setFrame(this, frame);
        return;
    }
    QWidget* top = topLevel();
    if (!top) return;
    // Before the window manager has framed the window, its frame is its own size.
    placeWindowFrame(*top, frame, top->frameGeometry().size() - top->geometry().size());
}

std::optional<QRect> AssistWindow::screenAvailableGeometry() const {
    const QScreen* shown = host_ ? host_->screen(const_cast<AssistWindow*>(this)) : screen();
    if (!shown) return std::nullopt;
    return shown->availableGeometry();
}

int AssistWindow::tabGroupSize() const {
    if (!host_) return 1;
    const auto group = host_->tabGroup(const_cast<AssistWindow*>(this));
    return group ? int(group->size()) : 1;
}

void AssistWindow::setTabbing(AssistTabbingMode mode, const QString& identifier) {
    tabbingMode_ = mode;
    tabbingIdentifier_ = identifier;
}

void AssistWindow::setSidebarLayout(bool usesSidebar) {
    // The contents keep their margin after the sidebar as after the window's edge.
    sidebar_->setVisible(usesSidebar);
}

void AssistWindow::updateSidebar(const QList<AssistSidebarEntry>& entries, bool newTabEnabled,
                                 const std::optional<QString>& newTabToolTip) {
    sidebar_->update(entries, newTabEnabled, newTabToolTip);
}

QPalette AssistWindow::windowPalette() const {
    return palette();
}

QObject* AssistWindow::windowObject() {
    return this;
}

QWidget* AssistWindow::topLevel() const {
    if (!host_) return window();
    return qobject_cast<QWidget*>(host_->windowOf(const_cast<AssistWindow*>(this)));
}

QWindow* AssistWindow::nativeWindow() const {
    const QWidget* top = topLevel();
    return top ? top->windowHandle() : nullptr;
}

QDialog* AssistWindow::shownSheet(const QWidget* window) {
    if (!window) return nullptr;
    for (QDialog* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal) return dialog;
    return nullptr;
}

void AssistWindow::presentWithSheet(QWidget* window) {
    MenuWindowPresenter::present(window);
    if (QDialog* sheet = shownSheet(window)) {
        sheet->raise();
        sheet->activateWindow();
    }
}

bool AssistWindow::isShowingSheet() const {
    return shownSheet(topLevel()) != nullptr;
}

void AssistWindow::beginChoiceSheet(const ui::Alert& alert, const QStringList& choices,
                                    std::function<void(ui::AlertAnswer, int)> done) {
    AssistChoiceSheet::begin(alert, choices, topLevel(), std::move(done));
}

// --- Closing ------------------------------------------------------------------------------------------

void AssistWindow::performClose(QObject* sender) {
    performCloseSender_ = sender;
    inPerformClose_ = true;
    if (host_) {
        if (!events_ || events_->windowShouldClose(closeCameFromWindowButton())) {
            host_->closePage(this);
            willClose();
        }
    } else {
        close();
    }
    inPerformClose_ = false;
    performCloseSender_ = nullptr;
}

bool AssistWindow::closeCameFromWindowButton() const {
    // The window manager's close button is no object of ours: a close it sends has no sender.
    return !inPerformClose_ || !performCloseSender_;
}

void AssistWindow::closeEvent(QCloseEvent* event) {
    if (!closingByCode_ && events_ && !events_->windowShouldClose(closeCameFromWindowButton())) {
        event->ignore();
        return;
    }
    event->accept();
    willClose();
}

void AssistWindow::keyPressEvent(QKeyEvent* event) {
    // Ctrl+W closes the window (as Close Tab does) when no menu of the window took it first. Escape that
    // nothing in the window took (Stop, the "/" list, a tab's name while it is edited) closes it when the
    // controller says so.
    if (event->matches(QKeySequence::Close)) {
        event->accept();
        performClose(this);
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (events_ && events_->escapeClosesWindow()) performClose(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void AssistWindow::willClose() {
    if (events_) events_->windowWillClose();
}

void AssistWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) awaitingKey_ = false;
    if (event->type() == QEvent::WindowTitleChange && events_) events_->windowTitleChanged();
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible() && events_)
        events_->windowDidBecomeKey();
}

void AssistWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (std::exchange(composerAwaitsFront_, false)) composerArea_->composer()->focusText();
    // On every desktop the user switches to; told again whenever the window gets a new native window.
    if (hints_ && isWindow() && winId() != hintedWindow_) {
        hintedWindow_ = winId();
        hints_->showOnAllDesktops(hintedWindow_);
    }
    watchScreen();
    placeSuggestions();
    // Not framed yet (the window manager adds its frame a moment later), or no manager to frame it.
    awaitingFrame_ = isWindow() && frameGeometry().size() == geometry().size();
}

void AssistWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    noticeFrame();
}

void AssistWindow::noticeFrame() {
    if (!awaitingFrame_ || !isWindow() || frameGeometry().size() == geometry().size()) return;
    awaitingFrame_ = false;
    if (events_) events_->windowFramed();
}

void AssistWindow::watchScreen() {
    QWindow* native = nativeWindow();
    if (!native || native == watchedWindow_) return;
    if (watchedWindow_) disconnect(watchedWindow_, &QWindow::screenChanged, this, nullptr);
    watchedWindow_ = native;
    connect(native, &QWindow::screenChanged, this, [this] {
        if (events_) events_->windowDidChangeScreen();
    });
}

// --- Controls -----------------------------------------------------------------------------------------

void AssistWindow::apply(const AssistWindowControls& controls) {
    static_cast<AssistElidingLabel*>(headerLabel_)->setFullText(controls.heading);
    // "Thinking…", "Copied to the clipboard.": said to a reader as they change, wherever the focus is; a
    // line that comes into sight says its new text as it shows.
    statusLabel_->setStatus(controls.status, controls.statusTone);
    statusLabel_->setVisible(!controls.status.isEmpty());
    languageTabs_->setVisible(controls.languageRowShown);
    for (int i = 0; i < languageButtons_.size() && i < int(controls.languages.size()); ++i) {
        QPushButton* button = languageButtons_[i];
        const AssistLanguageLook& look = controls.languages[i];
        button->setChecked(look.active);
        // The bezel is the button's Button colour; the title its ButtonText colour.
        // Only these roles are the button's own; the rest follow the window.
        QPalette colours;
        if (look.bezel) colours.setColor(QPalette::Button, *look.bezel);
        if (look.title) colours.setColor(QPalette::ButtonText, *look.title);
        button->setPalette(colours);
    }
    composerArea_->apply(controls);
    footerArea_->apply(controls);
    column_->update();
}

void AssistWindow::announceStatus() {
    ui::announceResult(*statusLabel_);
}

QString AssistWindow::composerText() const {
    return composerArea_->composer()->text();
}

void AssistWindow::setComposerText(const QString& text, int caret) {
    composerArea_->composer()->setText(text, caret);
}

void AssistWindow::focusComposer() {
    // A tab behind the one in front is out of sight, yet its question box would take the keyboard from the
    // tab the person types in (a remembered tab coming back into the window): it takes it once its tab comes
    // in front instead.
    if (host_ && !host_->isVisible(this)) {
        composerAwaitsFront_ = true;
        return;
    }
    composerAwaitsFront_ = false;
    composerArea_->composer()->focusText();
}

void AssistWindow::dismissSuggestions() {
    suggestions_->dismiss();
}

void AssistWindow::showSuggestions(const QList<AssistSuggestion>& suggestions) {
    suggestions_->showSuggestions(suggestions);
    placeSuggestions();
    suggestions_->raise();
}

bool AssistWindow::suggestionsShowing() const {
    return suggestions_->isShowing();
}

void AssistWindow::moveSuggestionSelection(int step) {
    suggestions_->moveSelection(step);
}

bool AssistWindow::takeSelectedSuggestion() {
    return suggestions_->takeSelection();
}

void AssistWindow::popUpMenu(const AssistMenu& menu, AssistMenuAnchor anchor) {
    QWidget* from =
        anchor == AssistMenuAnchor::systemChip ? footerArea_->systemChip() : footerArea_->filesChip();
    QMenu* built = AssistMenuBuilder::build(menu, this);
    built->setObjectName(anchor == AssistMenuAnchor::systemChip ? QStringLiteral("systemMenu")
                                                                : QStringLiteral("filesMenu"));
    // Gone once closed; a chosen entry has acted by then.
    connect(built, &QMenu::aboutToHide, built, &QObject::deleteLater);
    AssistMenuPlacement::popUp(*built, *from);
}

void AssistWindow::selectDetail(AnswerDetail detail) {
    footerArea_->selectDetail(detail);
}

std::optional<QString> AssistWindow::selectedDetailWord() const {
    return footerArea_->selectedDetailWord();
}

// --- The keyboard -------------------------------------------------------------------------------------

QList<QWidget*> AssistWindow::keyboardOrder() const {
    QList<QWidget*> order;
    if (!sidebar_->isHidden()) order += sidebar_->keyboardOrder();
    for (QPushButton* button : languageButtons_) order << button;
    order += transcript_->keyboardOrder();
    const AssistComposer* composer = composerArea_->composer();
    order << composer->plusButton() << composer->textEdit() << composerArea_->webButton()
          << composerArea_->sendButton() << composerArea_->stopButton();
    order << footerArea_->systemChip() << footerArea_->modelChip() << footerArea_->filesChip()
          << footerArea_->detailPopup() << footerArea_->replaceButton() << footerArea_->copyButton()
          << footerArea_->clearButton() << footerArea_->exportButton() << footerArea_->closeButton();
    // Anything else that takes the focus by Tab follows, so that nothing is out of the keyboard's reach.
    for (QWidget* other : findChildren<QWidget*>()) {
        if (!order.contains(other) && (other->focusPolicy() & Qt::TabFocus)) order << other;
    }
    order.removeIf([this](const QWidget* control) {
        return !(control->focusPolicy() & Qt::TabFocus) || !control->isEnabled() ||
               !control->isVisibleTo(this);
    });
    return order;
}

bool AssistWindow::focusNextPrevChild(bool next) {
    // Qt asks a page that hides with the focus in it (its tab put behind another) to move the focus on: it
    // keeps it where it was instead, for when its tab comes in front again, and the tab in front takes it.
    if (!isVisible()) return false;
    const QList<QWidget*> order = keyboardOrder();
    if (order.isEmpty()) return QWidget::focusNextPrevChild(next);
    // The control that has the focus, or the one that holds it (a combo box's own parts).
    qsizetype at = -1;
    for (QWidget* focused = QApplication::focusWidget(); focused && at < 0 && focused != this;
         focused = focused->parentWidget())
        at = order.indexOf(focused);
    const qsizetype count = order.size();
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget* control = order[target];
    control->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (control != transcript_ && transcript_->isAncestorOf(control))
        transcript_->ensureWidgetVisible(control);
    return true;
}

// --- The "/" list -------------------------------------------------------------------------------------

void AssistWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSuggestions();
    noticeFrame();
}

bool AssistWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == composerArea_->composer() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeSuggestions();
    return QWidget::eventFilter(watched, event);
}

void AssistWindow::placeSuggestions() {
    // From the composer's left edge, at least 320 wide but never past the contents' right edge, its bottom
    // 6 above the composer; the list grows upwards from there.
    const QWidget* composer = composerArea_->composer();
    const QRect field(composer->mapTo(this, QPoint(0, 0)), composer->size());
    const int right = width() - ui::scaled(kMargin);
    const int widthWanted =
        std::min(std::max(ui::scaled(kSuggestionsWidth), field.width()), std::max(right - field.left(), 0));
    const int bottom = field.top() - ui::scaled(kSuggestionsGap);
    suggestions_->setGeometry(field.left(), bottom - suggestions_->height(), widthWanted,
                              suggestions_->height());
}

}  // namespace quenmar
