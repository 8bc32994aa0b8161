#pragma once

// The rewrite panel: a small frameless window that floats above other applications by the pointer, with
// the selection's preview, eleven action buttons in three sections, the model line and, in its error
// state, the message in red. In its notice state, for a rewrite that was pasted but could not be checked,
// the message is in the secondary colour with Copy and Show under it. On a screen too short for it all, the
// message's area gives up room and scrolls, so that the panel stays on the screen. It takes the keyboard
// focus for its shortcuts (Ctrl+1 ... Ctrl+0, Ctrl+T), except the notice, which leaves it with the document
// until clicked; Escape dismisses it, other keys pass on. It works
// without a mouse: Tab and Shift+Tab move between the enabled buttons in reading order (Copy and Show
// last), Space and Return press the focused one, which the panel rings. It can be dragged by its
// background.

#include "app/shell/RewritePanelController.h"

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace quenmar {

class PanelActionButton;

class RewritePanel final : public QWidget, public RewritePanelView {
    Q_OBJECT

public:
    explicit RewritePanel(QWidget* parent = nullptr);

    void setContent(const RewritePanelContent& content) override;
    void present() override;
    void presentBesideKeyboard() override;
    void orderOut() override;
    void prepareDrawing() override;

    // The panel's width of one action column (measured once).
    static int columnWidth();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeSection(const QString& title, const QString& note, const QList<PanelAction>& actions);
    QWidget* makeOffer();
    void takeKeyboard(QAbstractButton* button);
    void placeByPointer();
    void restyle();
    void updatePreviewText();
    void resizeToContent();
    // Sized for an available height of `available`: the status area gives up room before the panel
    // reaches past it.
    void fitInto(int available);

    QLabel* hint_ = nullptr;
    QLabel* preview_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* footer_ = nullptr;
    QPlainTextEdit* status_ = nullptr;
    QWidget* offer_ = nullptr;
    QList<QLabel*> sectionLabels_;
    QList<PanelActionButton*> buttons_;
    RewritePanelContent content_;
    QPoint dragOffset_;
};

}  // namespace quenmar
