#pragma once

// Shows the Confluence sheet for a session: modal to the parent's window (a window of its own without a
// parent), titled "Add a Confluence wiki" or "Update <source>", without a close button. Close, Escape and
// the window manager's close all close it, only while the session is editing, and over what was typed only
// once the person said so (KnowledgeSheetExits); closing invalidates the
// session (a running engine is stopped, late reports are dropped, the typed secret is wiped) and then
// runs `onClose`.

#include "app/knowledge/KnowledgeConfluenceSession.h"
#include "app/ui/Dialogs.h"

#include <functional>
#include <memory>

class QWidget;

namespace quenmar {

class KnowledgeSheetWindow;

namespace KnowledgeConfluenceSheet {

// Returns at once, with the sheet's window; it deletes itself once closed.
KnowledgeSheetWindow* present(const std::shared_ptr<KnowledgeConfluenceSession>& session, QWidget* parent,
                              ui::Dialogs& dialogs, std::function<void()> onClose);

}  // namespace KnowledgeConfluenceSheet

}  // namespace quenmar
