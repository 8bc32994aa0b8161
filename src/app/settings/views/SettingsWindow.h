#pragma once

// The settings window: a title and a close button, and three tabs (General, Extensions while offered,
// Conversations), each a scrolling frame around its content. Passive: it mirrors the controls' records its
// controller gives it, measures its tallest tab, takes the frames it is given and reports what
// the user does. Return is Save (except in the trusted CA field, where it stores the path, and on the
// Extensions tab, where it acts on the pane alone), Escape is Cancel where that loses nothing (the
// controller decides). The window widens where a larger font needs it; Tab follows the order the controls
// stand in, stops on the privacy notice, and stays on a control that disables itself while it acts;
// Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+Page Down/Up turn the tabs from any control. Opened again, it starts at
// the top of its page.

#include "app/settings/SettingsWindowView.h"
#include "app/ui/views/FocusReturn.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QTabWidget;

namespace quenmar {

namespace platform {
class Preferences;
}
namespace ui {
class Dialogs;
class SettingsScrollContent;
}  // namespace ui

class ConversationsPane;
class ExtensionRuns;
class ExtensionsPage;
class SettingsGeneralTab;

class SettingsWindow final : public QWidget, public SettingsWindowView {
    Q_OBJECT

public:
    struct Parts {
        // Whether the build carries extensions: the General tab offers their switch only then.
        bool extensionsPackaged = true;
        // The Extensions tab's view; a note stands in while there is none.
        QWidget* extensionsPage = nullptr;
        // The lower part of the Conversations tab.
        ConversationsPane* conversationsPane = nullptr;
        // Gives the Extensions tab's page its panes when its controller is hosted.
        std::function<void(ExtensionsPage& page, const std::shared_ptr<ExtensionRuns>& runner)> registerPanes;
    };

    static constexpr int kWidth = 560;

    explicit SettingsWindow(Parts parts, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // The application's window: the Conversations pane over the context's store, asking its questions
    // through `dialogs`; the Extensions tab's page with every pane of `registerExtensionPanes`.
    static std::unique_ptr<SettingsWindow> make(const SettingsViewContext& context,
                                                platform::Preferences& defaults, ui::Dialogs& dialogs);

    void setEvents(SettingsWindowEvents* events) override { events_ = events; }
    void apply(SettingsControl control, const SettingsControlState& state) override;
    QList<SettingsTab> tabs() const override;
    void setExtensionsTabShown(bool shown) override;
    std::optional<SettingsTab> selectedTab() const override;
    void selectTab(SettingsTab tab) override;
    bool isVisible() const override { return QWidget::isVisible(); }
    void present() override;
    void orderOut() override;
    QRectF frame() const override { return QRectF(frameGeometry()); }
    void setFrame(const QRectF& frame) override;
    void centre() override;
    QSizeF largestFrameSize() override;
    QObject* windowObject() override { return this; }
    void showExplanation(SettingsControl anchor, const QString& text) override;
    ConversationsPaneModel* conversationsPane() override;
    void hostExtensions(ExtensionsViewController& controller) override;

    void focus(SettingsControl control) override;

    QWidget* controlWidget(SettingsControl control) const;
    SettingsGeneralTab* generalTab() const { return general_; }
    QTabWidget* tabWidget() const { return tabs_; }
    QWidget* page(SettingsTab tab) const;
    // The Extensions tab's page once its controller is hosted.
    ExtensionsPage* extensionsView() const { return extensionsView_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeConversationsContent(ConversationsPane* pane);
    void orderTabChain();
    int requiredWidth(QWidget* page) const;
    // The page's whole height at the window's width.
    int pageHeight(QWidget* page, int width) const;
    void refitToKnownFrame();
    void startAtTop();
    void currentTabChanged();
    void repaintTones();

    SettingsWindowEvents* events_ = nullptr;
    std::map<SettingsControl, QWidget*> widgets_;
    QTabWidget* tabs_;
    SettingsGeneralTab* general_ = nullptr;
    ui::SettingsScrollContent* generalScroll_ = nullptr;
    // The General tab: its scrolled content over the footer that stays in sight.
    QWidget* generalPage_ = nullptr;
    // The frame last given, and the window manager's frame margins it was given with.
    std::optional<QRectF> requestedFrame_;
    QSize framedWith_;
    QWidget* extensionsPage_ = nullptr;
    std::function<void(ExtensionsPage&, const std::shared_ptr<ExtensionRuns>&)> registerPanes_;
    ExtensionsPage* extensionsView_ = nullptr;
    QWidget* conversationsPage_ = nullptr;
    ConversationsPane* pane_ = nullptr;
    QList<QWidget*> secondaryTexts_;
    std::optional<SettingsTab> reportedTab_;
    QPointer<QWidget> explanation_;
    // The focus taken off a control that disabled itself, until the control is back.
    ui::FocusReturn focusReturn_;
};

}  // namespace quenmar
