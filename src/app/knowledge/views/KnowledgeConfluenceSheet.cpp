/*
 * Puts a new content view over the session into a sheet window, titled from the layout for the
 * session's kind, and returns that window to the caller. Adding and updating differ here by
 * nothing but the session passed in.
 */
#include "app/knowledge/views/KnowledgeConfluenceSheet.h"

#include "app/knowledge/KnowledgeConfluenceSheetModel.h"
#include "app/knowledge/views/KnowledgeConfluenceSheetView.h"
#include "app/knowledge/views/KnowledgeSheetWindow.h"

namespace quenmar::KnowledgeConfluenceSheet {

KnowledgeSheetWindow* present(const std::shared_ptr<KnowledgeConfluenceSession>& session, QWidget* parent,
                              ui::Dialogs& dialogs, std::function<void()> onClose) {
    KnowledgeSheetWindow* window = KnowledgeSheetWindow::open(
        new KnowledgeConfluenceSheetView(session, dialogs), session,
        KnowledgeConfluenceSheetModel::layout(session->kind()).windowTitle, parent, std::move(onClose));
    window->setObjectName(QStringLiteral("confluenceSheetWindow"));
    return window;
}

}  // namespace quenmar::KnowledgeConfluenceSheet
