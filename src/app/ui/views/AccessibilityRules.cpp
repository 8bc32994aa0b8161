#include "app/ui/views/AccessibilityRules.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/views/AccessibleAnnouncement.h"
#include "app/ui/views/AccessibleWindowRole.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace quenmar::ui {
namespace {

// A combo box as Qt shows it to a reader (its list and, when it can be typed in, its line edit as
// children; opening and closing the list as its actions), named by its label.
class LabelledComboBoxAccessible final : public QAccessibleWidget {
public:
    explicit LabelledComboBoxAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ComboBox) {
        addControllingSignal(QStringLiteral("activated(int)"));
    }

    QString text(QAccessible::Text which) const override {
        if (which == QAccessible::Value) return value();
        if (which == QAccessible::Name) {
            const QString label = QAccessibleWidget::text(which);
            return label.isEmpty() ? value() : label;
        }
        return QAccessibleWidget::text(which);
    }

    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == box()->view()) return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (box()->isEditable() &&
            box()->lineEdit()->rect().contains(box()->lineEdit()->mapFromGlobal(QPoint(x, y))))
            return child(1);
        return nullptr;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = box()->view()->isVisible();
        state.editable = box()->isEditable();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (box()->view()->isVisible()) {
            box()->hidePopup();
        } else {
            box()->showPopup();
        }
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == showMenuAction() || action == pressAction()) return {};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    QString value() const { return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText(); }
};

QAccessibleInterface* labelledComboBox(const QString& className, QObject* object) {
    if (className != QLatin1String("QComboBox") || !object || !object->isWidgetType()) return nullptr;
    return new LabelledComboBoxAccessible(static_cast<QWidget*>(object));
}

// Mends the application's palette whenever it changes (a desktop theme, our own dark palette) so that
// every field's placeholder reads against it.
class ReadablePlaceholders final : public QObject {
public:
    using QObject::QObject;

    static void mend() {
        const QPalette palette = QApplication::palette();
        const QPalette mended = withReadablePlaceholders(palette);
        // Setting it again sends another change, which then finds nothing to mend.
        if (mended != palette) QApplication::setPalette(mended);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
            mend();
        return false;
    }
};

// A label follows the enabled state of the control it names. Forms keep a label beside its control (the
// control may sit in a row of its own, with a Choose… button), so the labels looked at are those of the
// control's parent and grandparent.
class LabelsFollowTheirControls final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::EnabledChange && !qobject_cast<QLabel*>(widget)) {
            QWidget* around = widget->parentWidget();
            for (int level = 0; around && level < 2; ++level, around = around->parentWidget()) {
                for (QLabel* label : around->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
                    if (label->buddy() == widget) label->setEnabled(widget->isEnabled());
                }
            }
        } else if (event->type() == QEvent::Show) {
            auto* label = qobject_cast<QLabel*>(widget);
            if (label && label->buddy()) label->setEnabled(label->buddy()->isEnabled());
        }
        return false;
    }
};

}  // namespace

void useAccessibilityRules() {
    exposeWidgetWindowsAsWindows();
    // Factories installed later are asked first; Qt's own is installed with the application.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    static const bool installed = [] {
        QAccessible::installFactory(labelledComboBox);
        useAnnouncedStatusRole();
        auto* placeholders = new ReadablePlaceholders(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(placeholders);
        ReadablePlaceholders::mend();
        QCoreApplication::instance()->installEventFilter(
            new LabelsFollowTheirControls(QCoreApplication::instance()));
        return true;
    }();
    Q_UNUSED(installed);
}

void applyAccessibilityRules(QWidget* window) {
    useAccessibilityRules();
    for (QComboBox* box : window->findChildren<QComboBox*>()) {
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(box);
        // Dropped from Qt's cache, the next question about the box gets the labelled interface.
        if (made && !dynamic_cast<LabelledComboBoxAccessible*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

}  // namespace quenmar::ui
