#pragma once

// The window of a knowledge sheet (website, Confluence): a window-modal dialog on the settings window, or
// an active window of its own without one, with a title and no close control. Escape and the window
// manager's close do not close it: they ask, through onCloseRequest, as the sheet's Close button does,
// and the sheet decides (it refuses while work is under way). dismiss() closes it for good.

#include <QDialog>

#include <functional>

namespace quenmar {

class KnowledgeSheetWindow final : public QDialog {
    Q_OBJECT

public:
    // Takes `content` as the window's only child, laid out edge to edge.
    KnowledgeSheetWindow(QWidget* content, const QString& title, QWidget* parent);

    std::function<void()> onCloseRequest;

    // Shows it as a sheet on the parent's window, or as an active window of its own.
    void present();
    // Closes the window; it is deleted once control returns to the event loop.
    void dismiss();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fitHeight();

    bool dismissing_ = false;
};

}  // namespace quenmar
