/*
 * Turns an AssistMenu description into a QMenu, calling itself for submenus. Each entry becomes a
 * separator, an embedded list or an action. Symbols are first stored by name on their actions and
 * become icons in tintSymbols(), which runs at the end of a build and on each palette change.
 */
#include "app/assistwindow/views/AssistMenuBuilder.h"

#include "app/assistwindow/views/AssistMenuListView.h"
#include "app/ui/LiteralText.h"
#include "app/ui/SymbolIcons.h"

#include <QEvent>
#include <QMenu>
#include <QWidgetAction>

namespace quenmar::AssistMenuBuilder {

namespace {

const char* const kSymbol = "assistSymbol";

// A menu whose entries' symbols are drawn in its text colour, again whenever its palette changes.
class SymbolMenu final : public QMenu {
public:
    using QMenu::QMenu;

    void tintSymbols() {
        const QColor colour = palette().color(QPalette::Text);
        for (QAction* action : actions()) {
            // Separators and lists carry no such property; they yield an empty string and keep no
            // icon.
            const QString symbol = action->property(kSymbol).toString();
            if (!symbol.isEmpty()) action->setIcon(ui::symbolIcon(symbol, colour));
        }
    }

protected:
    void changeEvent(QEvent* event) override {
        QMenu::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) tintSymbols();
    }
};

}  // namespace

QMenu* build(const AssistMenu& menu, QWidget* parent) {
    auto* built = new SymbolMenu(parent);
    built->setToolTipsVisible(true);
    for (const AssistMenuEntry& entry : menu.entries) {
        switch (entry.kind) {
            case AssistMenuEntry::Kind::separator:
                built->addSeparator();
                break;
            case AssistMenuEntry::Kind::list: {
                auto* list = new QWidgetAction(built);
                // The widget action takes ownership of the list, and the menu owns the action, so
                // all go together.
                list->setDefaultWidget(new AssistMenuListView(entry.rows, entry.rowChosen));
                built->addAction(list);
                break;
            }
            case AssistMenuEntry::Kind::item: {
                QAction* action = nullptr;
                if (entry.submenu) {
                    // The submenu is a child of this menu and has already tinted its own symbols
                    // when it returns.
                    QMenu* submenu = build(*entry.submenu, built);
                    submenu->setTitle(ui::literalMenuText(entry.title));
                    // This is the submenu's own action, so the settings below apply to the entry
                    // that opens it.
                    action = built->addMenu(submenu);
                } else {
                    action = built->addAction(ui::literalMenuText(entry.title));
                }
                action->setEnabled(entry.enabled);
                action->setToolTip(ui::literalToolTip(entry.toolTip));
                action->setData(entry.represented);
                action->setProperty(kSymbol, entry.symbol);
                if (entry.chosen) {
                    QObject::connect(action, &QAction::triggered, action,
                                     [action, chosen = entry.chosen] { chosen(action->data()); });
                }
                break;
            }
        }
    }
    // Has to follow the loop, since it can only tint actions whose symbol is already stored.
    built->tintSymbols();
    return built;
}

}  // namespace quenmar::AssistMenuBuilder
