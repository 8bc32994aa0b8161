#include "app/ui/views/SettingsScrollContent.h"

#include "app/ui/SettingsContentNotices.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace quenmar::ui {
namespace {

// A control whose value the wheel steps: a box, a spin box or a slider (a scroll bar only scrolls).
bool takesValueFromWheel(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget));
}

// The scrolled page a widget stands in, the nearest one.
SettingsScrollContent* pageOf(QWidget* widget) {
    for (QWidget* up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* page = qobject_cast<SettingsScrollContent*>(up)) return page;
        if (up->isWindow()) return nullptr;
    }
    return nullptr;
}

// What a reader calls a box: its own accessible name, else the text of the label whose buddy it is.
QString nameOf(QComboBox* box) {
    if (!box->accessibleName().isEmpty()) return box->accessibleName();
    for (const QLabel* label : box->window()->findChildren<QLabel*>()) {
        if (label->buddy() == box) return QString(label->text()).remove(QLatin1Char('&')).trimmed();
    }
    return {};
}

// A key that only modifies the next one is no act of its own.
bool isModifier(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
            return true;
        default:
            return false;
    }
}

// What every control on a scrolled page is given as it shows, one filter on the application for every page,
// also for controls added to a page later (the extension panes):
// - the wheel scrolls the page, and steps a box, spin box or slider only once that control has the keyboard
//   focus: a person scrolling past a box must not change the setting in it;
// - the text field of a box one can type in carries the box's name, so that a reader landing in it says
//   which box it is (Qt leaves it unnamed, its value as its description);
// - a press on a page's button makes that page wait on the answer, until the person acts again in its
//   window. A press is what the button itself takes as one (its `pressed`: a click, Space, Return or Select
//   on it, its shortcut), never merely a key that reached it: Tab or an arrow moving between tiles only
//   moves about, and a status that comes later must not pull the page away from where the person is.
class PageControls final : public QObject {
public:
    static void install() {
        if (installed()) return;
        installed() = new PageControls(qApp);
        qApp->installEventFilter(installed());
    }

    // The page whose answer is due: the person's last act in its window was a press on one of its buttons,
    // and the button is still there.
    static SettingsScrollContent* answering() {
        const PageControls* controls = installed();
        if (!controls || !controls->pressed_ || !controls->pressed_->isVisible()) return nullptr;
        return controls->answering_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool act = type == QEvent::KeyPress || type == QEvent::MouseButtonPress ||
                         type == QEvent::MouseButtonDblClick || type == QEvent::Wheel;
        if (!act && type != QEvent::Show && type != QEvent::Polish) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        if (act) noteAct(widget, event);
        if (type == QEvent::Show || type == QEvent::Polish) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) watchPresses(button);
            if (!takesValueFromWheel(widget) || !pageOf(widget)) return false;
            // The wheel would hand such a control the focus before any filter sees the event.
            if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
            auto* box = qobject_cast<QComboBox*>(widget);
            if (box && box->lineEdit()) {
                const QString name = nameOf(box);
                if (box->lineEdit()->accessibleName() != name) box->lineEdit()->setAccessibleName(name);
            }
            return false;
        }
        if (type != QEvent::Wheel) return false;
        QWidget* control = widget;
        while (control && !takesValueFromWheel(control) && !qobject_cast<SettingsScrollContent*>(control) &&
               !control->isWindow())
            control = control->parentWidget();
        if (!control || !takesValueFromWheel(control)) return false;
        SettingsScrollContent* page = pageOf(control);
        if (!page) return false;
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == control || control->isAncestorOf(focus))) return false;
        QCoreApplication::sendEvent(page->viewport(), event);
        event->accept();
        return true;
    }

private:
    using QObject::QObject;

    static QPointer<PageControls>& installed() {
        static QPointer<PageControls> controls;
        return controls;
    }

    // Each act of the person ends the wait of the page in its window; what a dialog or a menu a press opened
    // takes is part of the press. The act that presses a button comes first, then the button's `pressed`.
    void noteAct(QWidget* widget, QEvent* event) {
        if (event->type() == QEvent::KeyPress && isModifier(static_cast<QKeyEvent*>(event)->key())) return;
        if (answering_ && answering_->window() != widget->window()) return;
        answering_ = nullptr;
        pressed_ = nullptr;
    }

    // A press on a page's button starts that page's wait.
    void watchPresses(QAbstractButton* button) {
        static const char* const watched = "quenmarPressWatched";
        if (button->property(watched).toBool() || !pageOf(button)) return;
        button->setProperty(watched, true);
        connect(button, &QAbstractButton::pressed, this, [this, button] {
            answering_ = pageOf(button);
            pressed_ = answering_ ? button : nullptr;
        });
    }

    QPointer<SettingsScrollContent> answering_;
    QPointer<QAbstractButton> pressed_;
};

}  // namespace

SettingsScrollContent::SettingsScrollContent(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content's size is ours to set: its height follows what it needs, not the viewport.
    setWidgetResizable(false);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
    PageControls::install();
    content->installEventFilter(this);
    // A vertical scroll bar that comes or goes changes the viewport's width, and with it the wrapping.
    viewport()->installEventFilter(this);
    layOutContent();
    // Whatever takes the focus is scrolled into sight, also when the focus comes from outside the frame
    // (Tab from the tab bar wraps onto the content's first control, which QScrollArea does not follow).
    // The whole control comes into sight, not only a field's text cursor, which is all that
    // ensureWidgetVisible() keeps in view of a line edit; of a box taller than the frame, its cursor.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !widget() || !widget()->isAncestorOf(now)) return;
        const QRect control(now->mapTo(widget(), QPoint(0, 0)), now->size());
        const int margin = 8;
        if (control.height() + 2 * margin > viewport()->height()) {
            ensureWidgetVisible(now, 0, margin);
        } else {
            ensureVisible(control.left(), control.center().y(), 0, (control.height() + 1) / 2 + margin);
        }
    });
}

int SettingsScrollContent::contentHeight(int width) const {
    const QWidget* content = widget();
    if (!content) return 0;
    const int minimum = content->minimumSizeHint().height();
    if (content->hasHeightForWidth()) return std::max(content->heightForWidth(width), minimum);
    return std::max(content->sizeHint().height(), minimum);
}

QSize SettingsScrollContent::sizeHint() const {
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    // Measured without a scroll bar: the window is to be tall enough not to need one.
    const int width = this->width() > frame ? this->width() - frame : content->sizeHint().width();
    return {content->sizeHint().width() + frame, contentHeight(width) + frame};
}

int SettingsScrollContent::heightAt(int width) const {
    const int frame = 2 * frameWidth();
    return contentHeight(std::max(width - frame, 1)) + frame;
}

QSize SettingsScrollContent::minimumSizeHint() const {
    // Any height: the content scrolls.
    const int frame = 2 * frameWidth();
    return {QScrollArea::minimumSizeHint().width(), frame};
}

void SettingsScrollContent::layOutContent() {
    QWidget* content = widget();
    if (!content) return;
    const int frame = 2 * frameWidth();
    const int full = width() - frame;
    if (full <= 0) return;
    // The whole width when the content fits without scrolling there (the scroll bar then goes), else what
    // the scroll bar leaves: a bar once shown must not keep itself by narrowing, and so lengthening, the
    // text.
    int used = full;
    if (contentHeight(full) > height() - frame) {
        used = verticalScrollBar()->isHidden()
                   ? full - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar())
                   : viewport()->width();
    }
    int height = contentHeight(std::max(used, 1));
    // A content that grows vertically takes the whole frame, and its layout gives out what it does not need.
    if (content->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)
        height = std::max(height, this->height() - frame);
    const QSize wanted(std::max(used, 1), height);
    if (content->size() != wanted) content->resize(wanted);
}

bool SettingsScrollContent::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget()) {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            layOutContent();
        } else if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size() != resize->oldSize()) SettingsContentNotices::center().postDidResize(this);
        }
    } else if (watched == viewport() && event->type() == QEvent::Resize) {
        layOutContent();
    }
    return QScrollArea::eventFilter(watched, event);
}

void SettingsScrollContent::answerShown(QWidget& line) {
    SettingsScrollContent* page = pageOf(&line);
    if (!page || page != PageControls::answering()) return;
    page->answers_.append(&line);
    if (page->revealQueued_) return;
    // Once this turn is over: what the flow shows as it ends (its result, a warning after it) comes in the
    // same turn, after its spinner stopped.
    page->revealQueued_ = true;
    QMetaObject::invokeMethod(page, &SettingsScrollContent::revealAnswers, Qt::QueuedConnection);
}

void SettingsScrollContent::revealAnswers() {
    revealQueued_ = false;
    const QList<QPointer<QWidget>> answers = std::exchange(answers_, {});
    if (PageControls::answering() != this) return;
    for (const QPointer<QWidget>& line : answers) {
        if (!line || !line->isVisible() || !widget() || !widget()->isAncestorOf(line)) continue;
        // Where the line is once it has the height of its new text, not where its old one left it.
        layOutAround(line);
        const QRect area(line->mapTo(widget(), QPoint(0, 0)), line->size());
        const int margin = 8;
        if (area.height() + 2 * margin > viewport()->height()) {
            ensureVisible(area.left(), area.top(), 0, margin);
        } else {
            ensureVisible(area.left(), area.center().y(), 0, (area.height() + 1) / 2 + margin);
        }
    }
}

void SettingsScrollContent::layOutAround(QWidget* widget) {
    for (QWidget* up = widget; up; up = up->parentWidget()) {
        if (QLayout* layout = up->layout()) layout->activate();
        if (up == this->widget()) break;
    }
    layOutContent();
}

void SettingsScrollContent::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layOutContent();
}

}  // namespace quenmar::ui
