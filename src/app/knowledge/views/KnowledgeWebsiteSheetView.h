#pragma once

// The website sheet's content: the fields of a website form, the buttons that drive a website session,
// the session's message line and its report. It holds no state beyond its controls: every decision is
// the session's and the sheet model's, and the view redraws itself whenever the session changes.

#include "app/knowledge/KnowledgeWebsiteSession.h"
#include "app/knowledge/KnowledgeWebsiteSheetModel.h"
#include "app/knowledge/views/KnowledgeSheetExits.h"
#include "app/ui/views/FocusReturn.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quenmar {

namespace ui {
class SpinningIndicator;
class StatusLine;
}  // namespace ui
class KnowledgeReportView;

class KnowledgeWebsiteSheetView final : public QWidget {
    Q_OBJECT

public:
    // The question before what was typed is discarded is asked through `dialogs`, as a sheet on this
    // view's window.
    KnowledgeWebsiteSheetView(std::shared_ptr<KnowledgeWebsiteSession> session, ui::Dialogs& dialogs,
                              QWidget* parent = nullptr);
    ~KnowledgeWebsiteSheetView() override;

    const std::shared_ptr<KnowledgeWebsiteSession>& session() const { return session_; }

    // Set by the presenter: what closing does. The sheet closes only while the session is editing.
    std::function<void()> onClose;
    // The Close button, which the sheet's window keeps at its foot.
    QWidget* closeButton() const;
    // The Close button's action; also what the window manager's close does: over what was typed and not
    // taken it asks first; while a run or a save is going the message line says why the sheet stays.
    void closeSheet();
    // Escape: closes as Close does only where nothing is lost (no run or save going, nothing typed and not
    // taken); otherwise the message line says why the sheet stays, told at every press.
    void escapeSheet();

    // Redraws every control from the session.
    void sync();

private:
    void build();
    void fill();
    void readFields();
    KnowledgeWebsiteSheetModel::Fields fields() const;

    std::shared_ptr<KnowledgeWebsiteSession> session_;
    KnowledgeWebsiteSheetModel::Layout layout_;

    QLabel* intro_;
    QLineEdit* nameField_;
    QLineEdit* addressField_;
    QComboBox* scopePopUp_;
    QLineEdit* prefixField_;
    QLineEdit* pagesField_;
    QLineEdit* depthField_;
    QLineEdit* concurrencyField_;
    QComboBox* embeddingPopUp_;
    QLabel* embeddingNote_;
    QCheckBox* removeGoneBox_;
    QPushButton* previewButton_;
    QPushButton* indexButton_;
    QPushButton* saveButton_;
    QPushButton* stopButton_;
    QPushButton* closeButton_;
    ui::SpinningIndicator* spinner_;
    ui::StatusLine* messageLabel_;
    KnowledgeReportView* output_;
    ui::FocusReturn focus_;
    std::optional<KnowledgeSheetExits> exits_;
};

}  // namespace quenmar
