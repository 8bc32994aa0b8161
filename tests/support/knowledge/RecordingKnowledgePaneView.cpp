/*
 * Looks up entries by title in the menu popped up last and runs their actions; menus popped up
 * earlier are not searched.
 */
#include "support/knowledge/RecordingKnowledgePaneView.h"

#include <gtest/gtest.h>

namespace quenmar::testing {

const KnowledgeMenuEntry* RecordingKnowledgePaneView::entry(const QString& title) const {
    if (!menus.isEmpty())
        for (const KnowledgeMenuEntry& item : menus.last().menu)
            if (item.title == title) return &item;
    ADD_FAILURE() << "no menu entry " << title.toStdString();
    return nullptr;
}

bool RecordingKnowledgePaneView::pick(const QString& title) {
    const KnowledgeMenuEntry* item = entry(title);
    if (!item || !item->enabled) return false;
    // Copied first because the action may pop up another menu, and appending to menus can move the
    // entry.
    const auto action = item->action;
    action();
    return true;
}

}  // namespace quenmar::testing
