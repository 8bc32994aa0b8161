/*
 * Extends the tab bar with literal titles, numbered names for its close buttons, a minimum width
 * that keeps the beginning of a title readable, and an accessible tree of its own. Titles are
 * stored with each "&" doubled, and shownTitle() undoes this for the button names, the width
 * calculation and the accessible names. Close button names contain position and count, so
 * inserting, removing, moving or retitling a tab names all of them again. The accessible tree
 * interleaves tabs and close buttons, and its tab interfaces are made on demand and kept by index.
 */
#include "app/assistwindow/views/AssistTabBar.h"

#include "app/ui/LiteralText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHash>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace quenmar {

namespace {

// The style decides on which side of a tab the close button sits, so it is asked each time instead
// of assuming one side.
QTabBar::ButtonPosition closeSide(const QTabBar& bar) {
    return QTabBar::ButtonPosition(
        bar.style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, &bar));
}

// The first `characters` characters of `text` as a person counts them (an accented letter or an emoji is
// one); the whole text when it has no more.
QString beginning(const QString& text, int characters) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    for (int counted = 0; counted < characters; ++counted) {
        // A negative result means the text ended before the count was reached.
        if (graphemes.toNextBoundary() < 0) return text;
    }
    return text.left(graphemes.position());
}

// One tab as a reader sees it: a page tab named by its title, selected while it is the current one, and
// chosen by its press action.
class TabAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Stands for a position, not for a particular tab: after a move it reports whichever tab is
    // now at index_.
    TabAccessible(AssistTabBar* bar, int index) : bar_(bar), index_(index) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    // The pointer clears itself when the bar is destroyed, and the index can outlast its tab, so
    // both are checked.
    bool isValid() const override { return bar_ && index_ < bar_->count(); }
    // A tab is not a QObject, which is why its interface is registered by hand in
    // TabBarAccessible.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* bar = parent();
        return bar ? bar->window() : nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(bar_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QString text(QAccessible::Text which) const override {
        if (!isValid()) return {};
        if (which == QAccessible::Name) return bar_->shownTitle(index_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = bar_->currentIndex() == index_;
        state.disabled = !bar_->isTabEnabled(index_);
        state.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        return state;
    }
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect tab = bar_->tabRect(index_);
        // Accessible rectangles are in screen coordinates, while tabRect() is relative to the bar.
        return QRect(bar_->mapToGlobal(tab.topLeft()), tab.size());
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && isValid()) bar_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<AssistTabBar> bar_;
    int index_;
};

// The bar: each tab, then its close button, in the tabs' order (Qt reports the tab chosen by its index
// among the tabs).
class TabBarAccessible final : public QAccessibleWidget {
public:
    explicit TabBarAccessible(AssistTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~TabBarAccessible() override {
        // Registered interfaces have no object whose destruction would remove them, so they are
        // deleted here together with the bar's own interface.
        for (const QAccessible::Id id : std::as_const(tabs_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        int count = 0;
        for (int i = 0; i < bar()->count(); ++i) count += bar()->closeButton(i) ? 2 : 1;
        return count;
    }
    // Counts down through tabs and buttons. With two closable tabs, 0 and 2 are the tabs and 1 and
    // 3 their buttons. A tab without a button takes up one place only, as in childCount().
    QAccessibleInterface* child(int index) const override {
        if (index < 0) return nullptr;
        for (int i = 0; i < bar()->count(); ++i) {
            if (index-- == 0) return tab(i);
            if (QWidget* button = bar()->closeButton(i); button && index-- == 0)
                return QAccessible::queryAccessibleInterface(button);
        }
        return nullptr;
    }
    // The inverse of child() and bound to the same order. A tab whose interface was not made yet
    // has no id and cannot match.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        int index = 0;
        for (int i = 0; i < bar()->count(); ++i) {
            if (const QAccessible::Id id = tabs_.value(i);
                id && QAccessible::accessibleInterface(id) == child)
                return index;
            ++index;
            QWidget* button = bar()->closeButton(i);
            if (!button) continue;
            // Tab interfaces return a null object, so they cannot be mistaken for a button here.
            if (button == child->object()) return index;
            ++index;
        }
        return -1;
    }

private:
    AssistTabBar* bar() const { return static_cast<AssistTabBar*>(widget()); }
    // Makes the interface at the first request and returns the same one afterwards, so that
    // indexOfChild() can recognise it. An absent key yields id 0, which stands for "not made yet".
    QAccessibleInterface* tab(int index) const {
        if (const QAccessible::Id id = tabs_.value(index)) return QAccessible::accessibleInterface(id);
        auto* made = new TabAccessible(bar(), index);
        tabs_.insert(index, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    mutable QHash<int, QAccessible::Id> tabs_;
};

QAccessibleInterface* tabBarAccessible(const QString& className, QObject* object) {
    // The name must match the class name with its namespace as Qt's meta-object reports it; a
    // rename would silently bring back the default interface. Null leaves other classes to other
    // factories.
    if (className != QLatin1String("quenmar::AssistTabBar") || !object || !object->isWidgetType())
        return nullptr;
    return new TabBarAccessible(static_cast<AssistTabBar*>(object));
}

}  // namespace

AssistTabBar::AssistTabBar(QWidget* parent) : QTabBar(parent) {
    // A function-local static, so the factory is installed with the first bar constructed and not
    // again with later ones.
    static const bool installed = [] {
        QAccessible::installFactory(tabBarAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setTabsClosable(true);
    connect(this, &QTabBar::tabMoved, this, &AssistTabBar::nameCloseButtons);
}

void AssistTabBar::insertTitledTab(int index, const QString& title) {
    // insertTab() returns the index really used, which differs from the requested one when that is
    // out of range and the tab is appended.
    setTitle(insertTab(index, QString()), title);
}

void AssistTabBar::setTitle(int index, const QString& title) {
    setTabText(index, ui::literalMenuText(title));
    setTabToolTip(index, ui::literalToolTip(title));
    nameCloseButtons();
}

void AssistTabBar::tabInserted(int index) {
    QTabBar::tabInserted(index);
    nameCloseButtons();
}

void AssistTabBar::tabRemoved(int index) {
    QTabBar::tabRemoved(index);
    nameCloseButtons();
}

// Goes through all tabs because one change shifts the others: removing the first of three turns
// "tab 2 of 3" into "tab 1 of 2". The three arguments are filled in by a single arg() call, so a
// "%2" inside a title stays as it is.
void AssistTabBar::nameCloseButtons() {
    for (int i = 0; i < count(); ++i) {
        if (QWidget* button = closeButton(i))
            button->setAccessibleName(
                QStringLiteral("Close %1, tab %2 of %3")
                    .arg(shownTitle(i), QString::number(i + 1), QString::number(count())));
    }
}

QSize AssistTabBar::minimumTabSizeHint(int index) const {
    const QSize whole = tabSizeHint(index);
    const QString title = shownTitle(index);
    const QString kept = beginning(title, kKeptCharacters);
    if (kept == title) return whole;
    // The tab as wide as its whole title less the part of it the ellipsis stands for.
    const QFontMetricsF metrics(font());
    const qreal cut = metrics.horizontalAdvance(title) - metrics.horizontalAdvance(kept + QChar(0x2026));
    // If whole is 240 and the cut 80.4, the result is 240 - 79 = 161; rounding down and the spare
    // pixel keep the kept part from being elided further. An ellipsis wider than the text it
    // replaces gives a negative cut, which counts as 0.
    return {whole.width() - std::max(0, int(std::floor(cut)) - 1), whole.height()};
}

QString AssistTabBar::visibleTitle(int index) const {
    // The style option carries the text as Qt would draw it, already elided to the tab's present
    // width, whereas shownTitle() gives the whole title.
    QStyleOptionTab option;
    initStyleOption(&option, index);
    return option.text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QString AssistTabBar::shownTitle(int index) const {
    // Every "&" of a title is doubled, so that none marks a shortcut letter.
    return tabText(index).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QWidget* AssistTabBar::closeButton(int index) const {
    return tabButton(index, closeSide(*this));
}

}  // namespace quenmar
