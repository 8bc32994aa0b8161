#include "app/assistwindow/views/AssistMenuBuilder.h"

#include "app/assistwindow/views/AssistMenuListView.h"
#include "app/ui/SymbolIcons.h"

#include <QMenu>
#include <QWidgetAction>

namespace quenmar::AssistMenuBuilder {

QMenu* build(const AssistMenu& menu, QWidget* parent) {
    auto* built = new QMenu(parent);
    built->setToolTipsVisible(true);
    for (const AssistMenuEntry& entry : menu.entries) {
        switch (entry.kind) {
            case AssistMenuEntry::Kind::separator:
                built->addSeparator();
                break;
            case AssistMenuEntry::Kind::list: {
                auto* list = new QWidgetAction(built);
                list->setDefaultWidget(new AssistMenuListView(entry.rows, entry.rowChosen));
                built->addAction(list);
                break;
            }
            case AssistMenuEntry::Kind::item: {
                QAction* action = nullptr;
                if (entry.submenu) {
                    QMenu* submenu = build(*entry.submenu, built);
                    submenu->setTitle(entry.title);
                    action = built->addMenu(submenu);
                } else {
                    action = built->addAction(entry.title);
                }
                action->setEnabled(entry.enabled);
                action->setToolTip(entry.toolTip);
                action->setData(entry.represented);
                if (!entry.symbol.isEmpty()) action->setIcon(ui::symbolIcon(entry.symbol));
                if (entry.chosen) {
                    QObject::connect(action, &QAction::triggered, action,
                                     [action, chosen = entry.chosen] { chosen(action->data()); });
                }
                break;
            }
        }
    }
    return built;
}

}  // namespace quenmar::AssistMenuBuilder
