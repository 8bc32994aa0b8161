#pragma once

// The application's knowledge dialogs: every question asked modally and answered before it returns.
// Plain alerts and open panels go through ui::Dialogs (a panel of folders and files together is its
// FilesAndFoldersChooser); the five questions that hold controls (a name, versions, the central store,
// removing gone files, the rebuild confirmation) are ui::AlertBoxes with the controls as their accessory.
// The two sheets are the website and Confluence sheets. What the questions say is KnowledgeQuestions.

#include "app/knowledge/KnowledgeDialogs.h"
#include "app/ui/Dialogs.h"

#include <functional>

namespace quenmar {

namespace ui {
class AlertBox;
}  // namespace ui

// Shows the box and returns the index of the button that ended it.
using RunAlertBox = std::function<ui::AlertAnswer(ui::AlertBox& box)>;
// Application-modal, as the other questions are.
ui::AlertAnswer runAlertBoxModally(ui::AlertBox& box);

// `dialogs` outlives the record; tests hand the boxes to `run` instead of showing them.
KnowledgeDialogs realKnowledgeDialogs(ui::Dialogs& dialogs, RunAlertBox run = runAlertBoxModally);

}  // namespace quenmar
