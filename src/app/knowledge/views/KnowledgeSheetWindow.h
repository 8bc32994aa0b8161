#pragma once

// The window of a knowledge sheet (website, Confluence): a window-modal dialog on the settings window, or
// an active window of its own without one, with a title and no close control. Escape and the window
// manager's close do not close it: the window manager's close asks, through onCloseRequest, as the sheet's
// Close button does, and Escape through onEscape; the sheet decides (KnowledgeSheetExits). dismiss()
// closes it for good.
//
// It opens centred over the settings window, within the free area of the screen: as tall as its content
// needs while the screen has the room, and scrolling its content where it has not (a short screen, a
// large font) in a settings page's frame, which keeps the answer to a press (the sheet's message) in sight.
// The content's Close stands at the window's foot, below what scrolls, always in sight.

#include <QDialog>
#include <QPointer>

class QHBoxLayout;

#include <functional>
#include <memory>

namespace quenmar::ui {
class SettingsScrollContent;
}

namespace quenmar {

class KnowledgeSheetWindow final : public QDialog {
    Q_OBJECT

public:
    // Takes `content` as the window's only child, laid out edge to edge.
    KnowledgeSheetWindow(QWidget* content, const QString& title, QWidget* parent);

    std::function<void()> onCloseRequest;
    // Escape; without it Escape asks as the window manager's close does.
    std::function<void()> onEscape;

    // Shows a sheet's content in a window of its own, presented at once; it deletes itself once closed.
    // Close requests go to the content's `closeSheet()` and Escape to its `escapeSheet()`, which decide;
    // once the content closes (its `onClose`), the session is invalidated, the window dismissed and
    // `onClose` run.
    template <class Content, class Session>
    static KnowledgeSheetWindow* open(Content* content, std::shared_ptr<Session> session,
                                      const QString& title, QWidget* parent, std::function<void()> onClose) {
        auto* window = new KnowledgeSheetWindow(content, title, parent);
        content->onClose = [window = QPointer<KnowledgeSheetWindow>(window), session = std::move(session),
                            onClose = std::move(onClose)] {
            session->invalidate();
            if (window) window->dismiss();
            if (onClose) onClose();
        };
        window->onCloseRequest = [content] { content->closeSheet(); };
        window->onEscape = [content] { content->escapeSheet(); };
        window->keepAtFoot(content->closeButton());
        window->present();
        return window;
    }

    // Shows it as a sheet on the parent's window, or as an active window of its own.
    void present();
    // Closes the window, the keyboard back on the window it was on; it is deleted once control returns to
    // the event loop.
    void dismiss();
    // Moves `button` out of the content to the window's foot, on the right, below what scrolls.
    void keepAtFoot(QWidget* button);

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The free height of the screen for the window's content: the screen's free area less the window
    // manager's frame (the parent's, until this window has one).
    QSize roomForContent() const;
    // Sized to the content at its width, within that room; `growOnly` keeps a taller window as it is.
    void fit(bool growOnly);

    ui::SettingsScrollContent* scroll_;
    QHBoxLayout* foot_;
    bool dismissing_ = false;
};

}  // namespace quenmar
