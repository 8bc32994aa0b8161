#include "app/knowledge/views/KnowledgeWebsiteSheet.h"

#include "app/knowledge/KnowledgeWebsiteSheetModel.h"
#include "app/knowledge/views/KnowledgeSheetWindow.h"
#include "app/knowledge/views/KnowledgeWebsiteSheetView.h"

#include <QPointer>

namespace quenmar::KnowledgeWebsiteSheet {

KnowledgeSheetWindow* present(const std::shared_ptr<KnowledgeWebsiteSession>& session, QWidget* parent,
                              std::function<void()> onClose) {
    auto* view = new KnowledgeWebsiteSheetView(session);
    auto* window = new KnowledgeSheetWindow(
        view, KnowledgeWebsiteSheetModel::layout(session->kind()).windowTitle, parent);
    view->onClose = [window = QPointer<KnowledgeSheetWindow>(window), session, onClose = std::move(onClose)] {
        session->invalidate();
        if (window) window->dismiss();
        if (onClose) onClose();
    };
    window->onCloseRequest = [view] { view->closeSheet(); };
    window->present();
    return window;
}

}  // namespace quenmar::KnowledgeWebsiteSheet
