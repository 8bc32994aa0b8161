#include "app/knowledge/views/KnowledgeConfluenceSheet.h"

#include "app/knowledge/KnowledgeConfluenceSheetModel.h"
#include "app/knowledge/views/KnowledgeConfluenceSheetView.h"
#include "app/knowledge/views/KnowledgeSheetWindow.h"

#include <QPointer>

namespace quenmar::KnowledgeConfluenceSheet {

KnowledgeSheetWindow* present(const std::shared_ptr<KnowledgeConfluenceSession>& session, QWidget* parent,
                              ui::Dialogs& dialogs, std::function<void()> onClose) {
    auto* view = new KnowledgeConfluenceSheetView(session, dialogs);
    auto* window = new KnowledgeSheetWindow(
        view, KnowledgeConfluenceSheetModel::layout(session->kind()).windowTitle, parent);
    window->setObjectName(QStringLiteral("confluenceSheetWindow"));
    view->onClose = [window = QPointer<KnowledgeSheetWindow>(window), session, onClose = std::move(onClose)] {
        session->invalidate();
        if (window) window->dismiss();
        if (onClose) onClose();
    };
    window->onCloseRequest = [view] { view->closeSheet(); };
    window->present();
    return window;
}

}  // namespace quenmar::KnowledgeConfluenceSheet
