#include "app/shell/views/MainMenuBar.h"

#include "app/ui/LiteralText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QShortcutEvent>
#include <QTextEdit>

#include <utility>

namespace quenmar {

namespace {

bool isEditing(const QString& action) {
    static const QStringList editing{QStringLiteral("undo"),  QStringLiteral("redo"),
                                     QStringLiteral("cut"),   QStringLiteral("copy"),
                                     QStringLiteral("paste"), QStringLiteral("selectAll")};
    return editing.contains(action);
}

}  // namespace

// With a screen reader's bridge on, every key is delivered a second time, posted once the bridge has shown
// it to the reader; the Alt of Alt+F, posted again, would reach the menu it opened and close it, as Alt
// pressed in a menu does. The desktop's own keys are spontaneous. (A filter of its own: the bar's is
// Qt's, for the objects it watches itself.) It sees every event of the program, so it lives only while
// one of the bar's menus is open; its removal from the application comes with its end.
class MainMenuBar::EchoedAltFilter final : public QObject {
public:
    explicit EchoedAltFilter(QMenuBar& bar) : QObject(&bar), bar_(bar) {
        setObjectName(QStringLiteral("echoedAltFilter"));
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
            event->spontaneous())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        const auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return (key == Qt::Key_Alt || key == Qt::Key_Meta) && open &&
               bar_.actions().contains(open->menuAction());
    }

private:
    QMenuBar& bar_;
};

namespace {

// Told by class name: the shell's views do not link the Assist windows' library.
bool isAssistWindow(const QWidget* window) {
    return window && window->inherits("quenmar::AssistWindow");
}

}  // namespace

MainMenuBar::MainMenuBar(const ApplicationMainMenu& menu, Handlers handlers, QWidget* parent)
    : MainMenuBar(menu, std::move(handlers), isAssistWindow(parent), parent) {}

MainMenuBar::MainMenuBar(const ApplicationMainMenu& menu, Handlers handlers, bool withFileMenu,
                         QWidget* parent)
    : QMenuBar(parent), menu_(menu), handlers_(std::move(handlers)), withFileMenu_(withFileMenu) {
    setObjectName(QStringLiteral("mainMenuBar"));
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &MainMenuBar::openFirstMenu);
    rebuild();
}

void MainMenuBar::openFirstMenu() {
    const QList<QAction*> menus = actions();
    if (!menus.isEmpty() && isVisible() && window()->isActiveWindow()) setActiveAction(menus.first());
}

bool MainMenuBar::event(QEvent* event) {
    // Alt with a menu's letter opens that menu, as F10 opens the first: the style's own handling of the
    // letter also put the bar into its keyboard mode, which a screen reader's bridge (delivering the Alt a
    // second time) turned off again, closing the menu just opened.
    if (event->type() == QEvent::Shortcut) {
        const QKeySequence chord = static_cast<QShortcutEvent*>(event)->key();
        for (QAction* menu : actions()) {
            if (menu->isVisible() && menu->isEnabled() && QKeySequence::mnemonic(menu->text()) == chord) {
                setActiveAction(menu);
                return true;
            }
        }
    }
    return QMenuBar::event(event);
}

void MainMenuBar::menuShown() {
    if (!echoedAltFilter_) echoedAltFilter_ = new EchoedAltFilter(*this);
}

void MainMenuBar::menuHidden(const QMenu* menu) {
    // Going from one menu to the next hides one and shows the other: the filter stays while any is open.
    for (const QAction* title : actions()) {
        if (title->menu() && title->menu() != menu && title->menu()->isVisible()) return;
    }
    delete echoedAltFilter_;
}

void MainMenuBar::rebuild() {
    clear();
    delete echoedAltFilter_;
    for (const MenuDescription& description : menu_.menus(withFileMenu_)) {
        QMenu* menu = addMenu(description.title);
        // Named by its title as shown, without the letter's mark.
        menu->setObjectName(description.identifier.isEmpty()
                                ? QString(description.title).remove(QLatin1Char('&'))
                                : description.identifier);
        for (const MenuEntry& entry : description.entries) addEntry(menu, entry);
        connect(menu, &QMenu::aboutToHide, this, [this, menu] {
            menuHidden(menu);
            // Disabled for the menu as shown; their keys work again once it closed (the delegate asks again
            // when one is performed, and says why where it refuses).
            for (QAction* action : menu->actions()) {
                if (!action->data().toString().isEmpty()) action->setEnabled(true);
            }
        });
        connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
            menuShown();
            if (!handlers_.validate) return;
            for (QAction* action : menu->actions()) {
                const QString name = action->data().toString();
                if (name.isEmpty()) continue;
                const MenuItemState state = handlers_.validate(name);
                action->setEnabled(state.enabled);
                action->setToolTip(ui::literalToolTip(state.toolTip));
            }
        });
    }
}

void MainMenuBar::addEntry(QMenu* menu, const MenuEntry& entry) {
    if (entry.separator()) {
        menu->addSeparator();
        return;
    }
    QAction* action = menu->addAction(entry.title);
    action->setObjectName(entry.action);
    action->setData(entry.action);
    if (!entry.shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(entry.shortcut, QKeySequence::PortableText));
        // Editing chords belong to the focused field first; the others act on the window wherever its focus
        // is (only the window's shown bar: a tab group's hidden pages keep theirs to themselves).
        action->setShortcutContext(isEditing(entry.action) ? Qt::WidgetWithChildrenShortcut
                                                           : Qt::WindowShortcut);
    }
    connect(action, &QAction::triggered, this, [this, action, name = entry.action] {
        if (name == QLatin1String("terminate") && !handlers_.perform) {
            QApplication::quit();
        } else if (name == QLatin1String("performClose")) {
            closeWindow(action);
        } else if (!routeToFocus(name) && handlers_.perform) {
            handlers_.perform(name);
        }
    });
}

void MainMenuBar::closeWindow(QAction* action) {
    // An Assist window decides its own close as a command (Close Tab): as a tab host's page it is no
    // top-level window, and closing the window around it would close every tab.
    QWidget* own = parentWidget();
    if (isAssistWindow(own) &&
        QMetaObject::invokeMethod(own, "performClose", Q_ARG(QObject*, static_cast<QObject*>(action))))
        return;
    if (QWidget* window = QApplication::activeWindow()) window->close();
}

bool MainMenuBar::routeToFocus(const QString& action) {
    // The Edit items go to the focused text field, as the first responder would take them.
    QWidget* focus = QApplication::focusWidget();
    const char* slot = nullptr;
    if (action == QLatin1String("undo"))
        slot = "undo";
    else if (action == QLatin1String("redo"))
        slot = "redo";
    else if (action == QLatin1String("cut"))
        slot = "cut";
    else if (action == QLatin1String("copy"))
        slot = "copy";
    else if (action == QLatin1String("paste"))
        slot = "paste";
    else if (action == QLatin1String("selectAll"))
        slot = "selectAll";
    if (!slot) return false;
    if (focus && (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
                  qobject_cast<QPlainTextEdit*>(focus))) {
        QMetaObject::invokeMethod(focus, slot);
    }
    return true;
}

}  // namespace quenmar
