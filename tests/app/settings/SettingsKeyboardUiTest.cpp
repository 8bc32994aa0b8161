// The settings window by keyboard and screen reader: Tab walks every control that acts, and the privacy
// notice, in the order they stand on screen, each one named as its label names it (combo boxes by their
// label, not their value), and the window is exposed as a window; a button that holds itself while it acts
// keeps the focus; the keys that turn pages turn them whatever control has the focus; a window opened again
// starts at the top of its page.

#include "SettingsWindowRig.h"
#include "app/extensions/views/ExtensionsPage.h"
#include "app/settings/SettingsTexts.h"
#include "support/widgets/WindowChecks.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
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

// A control that acts, or text that Tab stops on for a reader.
bool acts(QWidget* widget) {
    // The line edit of an editable combo box is the box's own.
    if (qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr) return false;
    if (auto* text = qobject_cast<QLabel*>(widget))
        return text->textInteractionFlags() & Qt::TextSelectableByKeyboard;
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

// The notice under the grid says where the person's text goes: Tab stops on it and on its gateway line
// after the grid's last control, each scrolled wholly into sight (a short screen, a large font) and spoken
// by what it says, before it goes on to Cancel.
TEST_F(SettingsKeyboardUiTest, TabStopsOnThePrivacyNoticeAndBringsItIntoSight) {
    screens.all = {{QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 740)}};
    screens.at = QPoint(683, 370);
    const ScaledApplicationFont font(1.5);
    build(true);
    controller().show(general);
    settle();
    QApplication::setActiveWindow(window);
    auto* scroll = window->page(general)->findChild<QScrollArea*>();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the page must scroll for this test";
    auto* last = widget<QWidget>(notifyQuestionCheckbox);
    last->setFocus(Qt::TabFocusReason);
    scroll->ensureWidgetVisible(last);
    settle();
    for (const SettingsControl notice : {privacyLabel, privacyGatewayLabel}) {
        SCOPED_TRACE(rawValue(notice).toStdString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        auto* text = widget<QLabel>(notice);
        ASSERT_EQ(QApplication::focusWidget(), text)
            << "Tab went to " << nameOf(QApplication::focusWidget()).toStdString();
        EXPECT_FALSE(text->text().isEmpty());
        EXPECT_EQ(seenOf(text, scroll).size(), text->size());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(text);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), text->text());
        EXPECT_TRUE(accessible->state().focused);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), widget<QWidget>(cancelButton));
}

// Ctrl+Tab and Ctrl+Page Down show the next tab, Ctrl+Shift+Tab and Ctrl+Page Up the one before, round the
// ends, from every kind of control in the window; none takes the key for itself (a box or a spin box would
// change its value under it, a list its row).
TEST_F(SettingsKeyboardUiTest, TheKeysThatTurnTabsTurnThemFromEveryKindOfControl) {
    // With tabs in Ask, the Conversations tab's boxes are enabled.
    defaults.setValue("assistTabs", true);
    build();
    QWidget* postgres = openPostgresPane();
    ASSERT_NE(postgres, nullptr);
    QApplication::setActiveWindow(window);
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int step;
    };
    const Key keys[] = {{"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
                        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
                        {"Ctrl+Page Down", Qt::Key_PageDown, Qt::ControlModifier, 1},
                        {"Ctrl+Page Up", Qt::Key_PageUp, Qt::ControlModifier, -1}};
    // Each control with what it shows, which the keys must leave as it is.
    struct Control {
        SettingsTab tab;
        QWidget* widget;
        std::function<QString()> shown;
    };
    auto* provider = widget<QComboBox>(providerPopup);
    auto* model = widget<QComboBox>(modelField);
    model->addItems({"gemma3", "llama3"});
    auto* timeout = widget<QLineEdit>(timeoutField);
    auto* notify = widget<QCheckBox>(notifyCheckbox);
    auto* parallel = child<QComboBox>(window, "parallelPopup");
    auto* history = child<QSpinBox>(window, "historyField");
    auto* connections = postgres->findChild<QListWidget*>();
    ASSERT_NE(connections, nullptr);
    const Control controls[] = {
        {general, provider, [=] { return provider->currentText(); }},
        {general, model, [=] { return model->currentText(); }},
        {general, timeout, [=] { return timeout->text(); }},
        {general, notify, [=] { return QString::number(notify->isChecked()); }},
        {conversations, parallel, [=] { return parallel->currentText(); }},
        {extensions, history, [=] { return history->text(); }},
        {extensions, connections,
         [=] {
             const QModelIndexList chosen = connections->selectionModel()->selectedRows();
             return chosen.isEmpty() ? QString("none") : chosen.first().data().toString();
         }},
    };
    QTabWidget* tabs = window->tabWidget();
    ASSERT_EQ(tabs->count(), 3);
    for (const Control& control : controls) {
        for (const Key& key : keys) {
            SCOPED_TRACE(nameOf(control.widget).toStdString() + " " + key.name);
            controller().select(control.tab);
            settle();
            control.widget->setFocus(Qt::TabFocusReason);
            settle();
            ASSERT_TRUE(control.widget->hasFocus() ||
                        control.widget->isAncestorOf(QApplication::focusWidget()));
            const QString before = control.shown();
            const int from = tabs->currentIndex();
            QTest::keyClick(QApplication::focusWidget(), key.key, key.modifiers);
            settle();
            EXPECT_EQ(tabs->currentIndex(), (from + key.step + tabs->count()) % tabs->count());
            EXPECT_EQ(control.shown(), before);
        }
    }
}

// A window opened again shows its page from the top with the keyboard on the page's first control, not
// where the last visit left it: Save at the foot of a General tab scrolled down, Delete All on the
// Conversations tab.
TEST_F(SettingsKeyboardUiTest, AWindowOpenedAgainStartsAtTheTopWithTheKeyboardOnItsFirstControl) {
    screens.all = {{QRect(0, 0, 1366, 500), QRect(0, 0, 1366, 500)}};
    screens.at = QPoint(683, 250);
    defaults.setValue("assistTabs", true);
    build(true);
    struct Visit {
        SettingsTab tab;
        SettingsControl first;
        QString leftOn;
        Qt::Key leftWith;
    };
    const Visit visits[] = {
        {general, providerPopup, rawValue(saveButton), Qt::Key_Return},
        {conversations, tabsInAskCheckbox, QStringLiteral("deleteAllButton"), Qt::Key_Escape}};
    for (const Visit& visit : visits) {
        SCOPED_TRACE(rawValue(visit.tab).toStdString());
        controller().show(visit.tab);
        settle();
        QApplication::setActiveWindow(window);
        auto* scroll = window->page(visit.tab)->findChild<QScrollArea*>();
        if (!scroll) scroll = qobject_cast<QScrollArea*>(window->page(visit.tab));
        ASSERT_NE(scroll, nullptr);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        auto* left = child<QWidget>(window, visit.leftOn);
        left->setFocus(Qt::TabFocusReason);
        settle();
        QTest::keyClick(left, visit.leftWith);
        settle();
        ASSERT_FALSE(window->isVisible());

        controller().show(visit.tab);
        settle();
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
        EXPECT_EQ(window->focusWidget(), widget<QWidget>(visit.first))
            << "the keyboard is on " << nameOf(window->focusWidget()).toStdString();
    }
    ASSERT_GT(window->page(general)->findChild<QScrollArea*>()->verticalScrollBar()->maximum(), 0)
        << "the General tab must scroll for this test";
}

// Return inside the Extensions tab acts on what it is pressed in and nothing else: in a connection form's
// field, or the forecast-history box, it saves no setting, runs no engine and keeps the window open with the
// form as typed (which Quit then names); on a pane's button it presses that button.
TEST_F(SettingsKeyboardUiTest, ReturnOnTheExtensionsTabNeverSavesTheSettingsNorClosesTheWindow) {
    build();
    QWidget* postgres = openPostgresPane();
    ASSERT_NE(postgres, nullptr);
    QApplication::setActiveWindow(window);
    // Return with the keyboard on `control`: the engine runs it started (their first two words).
    const auto returnIn = [&](QWidget* control) {
        const size_t before = runner->runs.size();
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        EXPECT_TRUE(window->isVisible()) << "Return closed the window";
        EXPECT_TRUE(applied.isEmpty()) << "Return saved the settings";
        QList<QStringList> started;
        for (size_t i = before; i < runner->runs.size(); ++i) started << runner->runs[i].arguments.mid(0, 2);
        return started;
    };
    auto* name = child<QLineEdit>(postgres, "nameField");
    auto* host = child<QLineEdit>(postgres, "hostField");
    QTest::keyClicks(name, "walkdb");
    QTest::keyClicks(host, "db.walk");
    QTest::keyClicks(child<QLineEdit>(postgres, "passwordField"), "secret");
    const QString typedForm = "The PostgreSQL connection form in Settings, not saved yet";
    EXPECT_EQ(controller().unsavedWork(), QStringList{typedForm});

    EXPECT_EQ(returnIn(name), QList<QStringList>{});
    EXPECT_EQ(returnIn(host), QList<QStringList>{});
    EXPECT_EQ(returnIn(child<QPushButton>(postgres, "testButton")), (QList<QStringList>{{"pg", "test"}}))
        << "Return on a pane's button presses it";
    EXPECT_EQ(name->text(), "walkdb");
    // The tiles' page has a box of its own.
    child<QPushButton>(window, "extensionsBackButton")->click();
    settle();
    EXPECT_EQ(returnIn(child<QSpinBox>(window, "historyField")), QList<QStringList>{});
    EXPECT_EQ(controller().unsavedWork(), QStringList{typedForm}) << "Quit would not name the form";
}

// Turned to the Extensions tab before its tiles came, from a control of another page, the keyboard waits on
// the tab bar and never passes through the page's frame (an unnamed stop a screen reader announces), and
// goes to the first tile once the tiles come.
TEST_F(SettingsKeyboardUiTest, TheExtensionsTabEnteredBeforeItsTilesKeepsTheKeyboardOnTheTabs) {
    build();
    controller().show(general);
    settle();
    QApplication::setActiveWindow(window);
    widget<QComboBox>(providerPopup)->setFocus(Qt::TabFocusReason);
    QStringList stops;
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
            if (now && !(now->focusPolicy() & Qt::TabFocus)) stops << nameOf(now);
        });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    settle();
    ASSERT_EQ(controller().selectedTab(), extensions);
    ASSERT_EQ(runner->runs.size(), 1u);
    ASSERT_EQ(runner->runs[0].arguments, QStringList{"extensions"})
        << "the catalogue is read as the tab opens";
    EXPECT_EQ(QApplication::focusWidget(), window->tabWidget()->tabBar())
        << "the keyboard is on " << nameOf(QApplication::focusWidget()).toStdString();

    runner->finish(0, QString::fromUtf8(kCatalogue));
    settle();
    QObject::disconnect(watch);
    EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(window->extensionsView(), "tile-pg"));
    EXPECT_EQ(stops, QStringList{}) << "the keyboard passed through what takes no Tab";
}

// Escape never presses the button that has the focus, whichever it is (Delete All Conversations…, a
// pane's buttons): on a window that holds nothing unsaved, it closes it and asks and runs nothing.
TEST_F(SettingsKeyboardUiTest, EscapeOnAnyButtonClosesTheWindowAndPressesNothing) {
    defaults.setValue("assistTabs", true);
    defaults.setValue("conversationsKeep", true);
    storeConversationsKey(keychain);
    engine->answer("status", FakeConversationsEngine::statusReply(3));
    build();
    ASSERT_NE(openPostgresPane(), nullptr);
    controller().show(conversations);
    auto* deleteAll = child<QAbstractButton>(window, "deleteAllButton");
    const QDeadlineTimer stored(10000);
    while (!deleteAll->isEnabled() && !stored.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(deleteAll->isEnabled()) << "three conversations are saved";
    QStringList pressed;
    for (const SettingsTab tab : {general, extensions, conversations}) {
        QStringList buttons;
        for (QAbstractButton* button : window->page(tab)->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(window) && button->isEnabled() && !button->objectName().isEmpty())
                buttons << button->objectName();
        }
        for (const QString& name : buttons) {
            SCOPED_TRACE(name.toStdString());
            controller().show(tab);
            settle();
            QApplication::setActiveWindow(window);
            auto* button = child<QAbstractButton>(window->page(tab), name);
            if (!button || !button->isVisible() || !button->isEnabled()) continue;
            const auto asked = dialogs.asked.size();
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Escape);
            settle();
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ(dialogs.asked.size(), asked);
            pressed << name;
        }
    }
    EXPECT_TRUE(pressed.contains("deleteAllButton")) << pressed.join(", ").toStdString();
    for (const auto& run : runner->runs) {
        EXPECT_FALSE(run.arguments.contains("remove") || run.arguments.contains("delete"))
            << run.arguments.join(' ').toStdString();
    }
    for (const FakeConversationsEngine::Run& run : engine->runs())
        EXPECT_FALSE(run.operation.startsWith("delete")) << run.operation.toStdString();
}

}  // namespace
}  // namespace quenmar::test
