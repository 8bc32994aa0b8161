// The settings window by keyboard and screen reader: Tab walks every control that acts, in the order they
// stand on screen, each one named as its label names it (combo boxes by their label, not their value), and
// the window is exposed as a window; a button that holds itself while it acts keeps the focus.

#include "SettingsWindowRig.h"
#include "app/settings/SettingsTexts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace quenmar::test {
namespace {

using enum SettingsTab;

// What a keyboard walk of one tab found wrong, each control by its object name (or class).
struct Walk {
    QStringList unnamed;
    // Stops of Tab on something that does nothing (a frame around content).
    QStringList emptyStops;
    QStringList namedByValue;
    QStringList unreachable;
    QStringList outOfOrder;
};

QString nameOf(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

bool acts(QWidget* widget) {
    // The line edit of an editable combo box is the box's own.
    if (qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr) return false;
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
           qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget);
}

// Where a widget stands on its page as if nothing were scrolled: what a scroll area holds is measured in
// its content, and what stands below a scroll area moves down by what the area hides.
QRect placeOnPage(const QWidget* widget, const QWidget* page) {
    QRect place(widget->mapTo(page, QPoint(0, 0)), widget->size());
    for (const QScrollArea* area : page->findChildren<QScrollArea*>()) {
        const QWidget* content = area->widget();
        if (!content) continue;
        const int hidden = content->height() - area->viewport()->height();
        const QPoint areaTop = area->mapTo(page, QPoint(0, 0));
        if (content->isAncestorOf(widget)) {
            place.moveTopLeft(areaTop + widget->mapTo(content, QPoint(0, 0)));
        } else if (hidden > 0 && place.top() >= areaTop.y() + area->height()) {
            place.translate(0, hidden);
        }
    }
    return place;
}

// `later` stands after `earlier` when reading the page: lower, or on the same line further right.
bool readsAfter(const QRect& earlier, const QRect& later) {
    const int tolerance = std::min(earlier.height(), later.height()) / 2;
    if (std::abs(later.center().y() - earlier.center().y()) <= tolerance)
        return later.left() > earlier.left();
    return later.center().y() > earlier.center().y();
}

Walk walk(SettingsWindow& window, SettingsTab tab) {
    Walk found;
    QWidget* page = window.page(tab);
    QList<QWidget*> controls;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (acts(widget) && widget->isVisibleTo(&window) && widget->isEnabled()) controls.append(widget);
    }
    for (QWidget* control : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
        if (name.isEmpty()) found.unnamed << nameOf(control);
        if (auto* box = qobject_cast<QComboBox*>(control);
            box && !name.isEmpty() && name == box->currentText() && box->accessibleName() != name)
            found.namedByValue << nameOf(control);
    }

    // From the tab bar, Tab until the focus comes back to a control it has been on.
    QTabBar* bar = window.tabWidget()->tabBar();
    bar->setFocus(Qt::TabFocusReason);
    QList<QWidget*> visited;
    for (int step = 0; step < 200; ++step) {
        QWidget* focus = window.focusWidget();
        if (!focus || visited.contains(focus)) break;
        visited.append(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QList<QWidget*> onPage;
    for (QWidget* focus : visited) {
        if (focus->focusProxy()) focus = focus->focusProxy();
        if (auto* box = qobject_cast<QComboBox*>(focus->parentWidget())) focus = box;
        if ((page == focus || page->isAncestorOf(focus)) && !onPage.contains(focus)) onPage.append(focus);
    }
    for (QWidget* stop : onPage) {
        if (!controls.contains(stop)) found.emptyStops << nameOf(stop);
    }
    onPage.removeIf([&](QWidget* stop) { return !controls.contains(stop); });
    for (QWidget* control : controls) {
        if (!onPage.contains(control)) found.unreachable << nameOf(control);
    }
    for (qsizetype i = 1; i < onPage.size(); ++i) {
        if (!readsAfter(placeOnPage(onPage.at(i - 1), page), placeOnPage(onPage.at(i), page)))
            found.outOfOrder << nameOf(onPage.at(i - 1)) + QStringLiteral(" → ") + nameOf(onPage.at(i));
    }
    return found;
}

class SettingsKeyboardUiTest : public SettingsWindowRig {};

TEST_F(SettingsKeyboardUiTest, TabReachesEveryControlInVisualOrderAndEachIsNamedByItsLabel) {
    defaults.setValue("assistTabs", true);
    defaults.setValue("conversationsKeep", true);
    build();
    for (const SettingsTab tab : {general, conversations}) {
        controller().show(tab);
        settle();
        const Walk found = walk(*window, tab);
        const std::string where = rawValue(tab).toStdString();
        EXPECT_EQ(found.unnamed, QStringList()) << where << ": " << found.unnamed.size() << " unnamed";
        EXPECT_EQ(found.emptyStops, QStringList())
            << where << ": " << found.emptyStops.size() << " empty stops";
        EXPECT_EQ(found.namedByValue, QStringList())
            << where << ": " << found.namedByValue.size() << " combo boxes named by their value";
        EXPECT_EQ(found.unreachable, QStringList())
            << where << ": " << found.unreachable.size() << " unreachable by Tab";
        EXPECT_EQ(found.outOfOrder, QStringList())
            << where << ": " << found.outOfOrder.size() << " out of order";
    }
}

TEST_F(SettingsKeyboardUiTest, FieldsAndBoxesCarryTheirLabelsAndTheWindowIsAWindow) {
    using namespace SettingsTexts;
    build();
    controller().show(general);
    settle();
    const auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    const std::pair<SettingsControl, QString> labelled[] = {
        {providerPopup, aiProviderLabel},
        {endpointField, endpointLabel},
        {trustedCAField, trustedCALabel},
        {modelField, modelLabel},

        {timeoutField, timeoutLabel},
        {temperatureField, temperatureLabel},
        {contextTokensField, contextWindowLabel},
        {webSearchURLField, searchServiceLabel},
        {hotKeyPopup, globalShortcutLabel},
        {accentPopup, accentColourLabel},
        {tabsLayoutPopup, showTabs},
    };
    for (const auto& [control, text] : labelled)
        EXPECT_EQ(name(child<QWidget>(window, rawValue(control))), text) << rawValue(control).toStdString();
    // A reader landing in the text of the Model box hears the box's name, not nothing.
    EXPECT_EQ(name(widget<QComboBox>(modelField)->lineEdit()), modelLabel);
    EXPECT_EQ(name(child<QWidget>(window, "parallelPopup")), QString("Questions at the same time"));
    EXPECT_EQ(name(child<QWidget>(window, "retentionPopup")), QString("Keep for"));
    // The value is still there for the reader, as the box's value.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(widget<QComboBox>(providerPopup))->text(QAccessible::Value),
        QString("Ollama"));

    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(window);
    EXPECT_TRUE(frame->role() == QAccessible::Window || frame->role() == QAccessible::Dialog);
    EXPECT_EQ(frame->text(QAccessible::Name), windowTitle);
}

// Test & Load Models holds itself (and the form) while it runs: the focus must not fall down the form to the
// next control that is still enabled, and is on the button again when the run ends.
TEST_F(SettingsKeyboardUiTest, TheTestButtonHasTheFocusAgainWhenItsRunEnds) {
    // Nothing listens there: the run ends with the connection refused.
    defaults.setValue("ollamaURL", "http://127.0.0.1:9/api/chat");
    holdCheck = true;
    build();
    controller().show(general);
    settle();
    QApplication::setActiveWindow(window);
    auto* button = widget<QAbstractButton>(testButton);
    button->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), button);

    QTest::keyClick(button, Qt::Key_Space);
    settle();
    ASSERT_TRUE(controller().isTestingConnection());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(window->focusWidget(), nullptr)
        << "the focus went on to " << nameOf(window->focusWidget()).toStdString();

    heldCheck(std::nullopt);
    const QDeadlineTimer deadline(10000);
    while (controller().isTestingConnection() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(controller().isTestingConnection());
    settle();
    EXPECT_EQ(QApplication::focusWidget(), button);

    // Moved elsewhere by the user meanwhile, the focus stays where they put it.
    holdCheck = true;
    QTest::keyClick(button, Qt::Key_Space);
    settle();
    auto* timeout = widget<QWidget>(contextTokensField);
    timeout->setFocus(Qt::TabFocusReason);
    heldCheck(std::nullopt);
    const QDeadlineTimer again(10000);
    while (controller().isTestingConnection() && !again.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), timeout);
}

}  // namespace
}  // namespace quenmar::test
