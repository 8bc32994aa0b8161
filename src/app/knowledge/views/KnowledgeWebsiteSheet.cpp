/*
 * Builds the view of a website session and opens it in a sheet window. Both get the same session:
 * the view works on it while open, and the window invalidates it once the view closes.
 */
#include "app/knowledge/views/KnowledgeWebsiteSheet.h"

#include "app/knowledge/KnowledgeWebsiteSheetModel.h"
#include "app/knowledge/views/KnowledgeSheetWindow.h"
#include "app/knowledge/views/KnowledgeWebsiteSheetView.h"

namespace quenmar::KnowledgeWebsiteSheet {

KnowledgeSheetWindow* present(const std::shared_ptr<KnowledgeWebsiteSession>& session, QWidget* parent,
                              ui::Dialogs& dialogs, std::function<void()> onClose) {
    return KnowledgeSheetWindow::open(new KnowledgeWebsiteSheetView(session, dialogs), session,
                                      KnowledgeWebsiteSheetModel::layout(session->kind()).windowTitle, parent,
                                      std::move(onClose));
}

}  // namespace quenmar::KnowledgeWebsiteSheet
