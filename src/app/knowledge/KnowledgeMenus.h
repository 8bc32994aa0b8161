#pragma once

// The knowledge pane's menus as entries, built anew on each press from the current plan: Add Source, More,
// and the Update menu of the official documentation. An entry of a control that cannot be used is disabled
// and carries its reason (shown as its tool tip and on a line under it); an enabled one carries its
// description as tool tip.

#include "app/knowledge/KnowledgeActionPlan.h"
#include "app/knowledge/KnowledgeMenuEntry.h"

#include <functional>

namespace quenmar::KnowledgeMenus {

enum class MoreItem { manifest, rebuild, rollback, finish };
enum class OfficialUpdateItem { versions, bundle };

// The official-documentation description (also the tool tip of its Update menu item).
QString officialDescription();

KnowledgeMenu add(const KnowledgeActionPlan& plan,
                  const std::function<void(KnowledgeActionPlan::AddChoice)>& pick);
KnowledgeMenu more(const KnowledgeActionPlan& plan, const std::function<void(MoreItem)>& pick);
KnowledgeMenu officialUpdate(const std::function<void(OfficialUpdateItem)>& pick);

// The Update button's tool tip while enabled, by what it does.
QString updateToolTip(KnowledgeActionPlan::UpdateKind kind);

}  // namespace quenmar::KnowledgeMenus
