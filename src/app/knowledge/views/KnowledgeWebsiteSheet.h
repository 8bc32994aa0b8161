#pragma once

// Shows a website session's sheet: window-modal on the parent's window, or a window of its own without
// one; its questions go through `dialogs`. Closing it (Close, Escape or the window manager, only while the
// session is editing, and over what was typed only once the person said so) invalidates
// the session, so that late engine reports are dropped and an engine that starts late is ended, and then
// calls onClose.

#include "app/knowledge/KnowledgeWebsiteSession.h"
#include "app/ui/Dialogs.h"

#include <functional>
#include <memory>

class QWidget;

namespace quenmar {

class KnowledgeSheetWindow;

namespace KnowledgeWebsiteSheet {

KnowledgeSheetWindow* present(const std::shared_ptr<KnowledgeWebsiteSession>& session, QWidget* parent,
                              ui::Dialogs& dialogs, std::function<void()> onClose);

}  // namespace KnowledgeWebsiteSheet

}  // namespace quenmar
