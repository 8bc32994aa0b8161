#pragma once

// The Confluence sheet's content: the form's fields, the buttons that start and stop the session's runs,
// the session's message and report. A thin view over one KnowledgeConfluenceSession: every edit is read
// back into the session's form, every button asks the session, and every change the session announces
// is applied from KnowledgeConfluenceSheetModel. It never talks to the engine.

#include "app/knowledge/KnowledgeConfluenceSession.h"
#include "app/knowledge/core/KnowledgeConfluenceReplies.h"
#include "app/knowledge/views/KnowledgeSheetExits.h"
#include "app/ui/Dialogs.h"
#include "app/ui/views/FocusReturn.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quenmar {

class KnowledgeReportView;

namespace ui {
class NoteLabel;
class SpinningIndicator;
class StatusLine;
}  // namespace ui

class KnowledgeConfluenceSheetView final : public QWidget {
    Q_OBJECT

public:
    // Consent questions are asked through `dialogs`, as sheets on this view's window.
    KnowledgeConfluenceSheetView(std::shared_ptr<KnowledgeConfluenceSession> session, ui::Dialogs& dialogs,
                                 QWidget* parent = nullptr);

    const std::shared_ptr<KnowledgeConfluenceSession>& session() const { return session_; }

    // Close (the button, the window manager's close): runs `onClose` while the session is editing, asking
    // first over what was typed and not taken; during a run the message line says why the sheet stays.
    void closeSheet();
    // Escape: closes as Close does only where nothing is lost (no run going, nothing typed and not taken);
    // otherwise the message line says why the sheet stays, told at every press.
    void escapeSheet();
    std::function<void()> onClose;
    // The Close button, which the sheet's window keeps at its foot.
    QWidget* closeButton() const;

private:
    void build();
    QWidget* buildForm();
    void fill();
    void sync();
    void showSpaces();
    void readFields();
    void press(KnowledgeConfluenceSession::Activity activity);
    QLineEdit* lineEdit(const char* name, const QString& placeholder, int width);
    QPushButton* button(const char* name, const QString& title, const QString& toolTip);

    std::shared_ptr<KnowledgeConfluenceSession> session_;
    ui::Dialogs& dialogs_;
    ui::NoteLabel* intro_ = nullptr;
    QFormLayout* grid_ = nullptr;
    QLineEdit* nameField_ = nullptr;
    QLineEdit* addressField_ = nullptr;
    QComboBox* authPopUp_ = nullptr;
    QLineEdit* userField_ = nullptr;
    QLineEdit* secretField_ = nullptr;
    QLineEdit* caField_ = nullptr;
    QComboBox* scopePopUp_ = nullptr;
    QScrollArea* spacesScroll_ = nullptr;
    QVBoxLayout* spacesStack_ = nullptr;
    QLineEdit* treeField_ = nullptr;
    QLineEdit* pagesField_ = nullptr;
    ui::NoteLabel* keptNote_ = nullptr;
    QPushButton* spacesButton_ = nullptr;
    QPushButton* countButton_ = nullptr;
    QPushButton* indexButton_ = nullptr;
    QPushButton* continueButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    ui::SpinningIndicator* spinner_ = nullptr;
    ui::StatusLine* messageLabel_ = nullptr;
    KnowledgeReportView* output_ = nullptr;
    QList<QCheckBox*> spaceBoxes_;
    QList<KnowledgeConfluenceSpace> shownSpaces_;
    ui::FocusReturn focus_;
    std::optional<KnowledgeSheetExits> exits_;
};

}  // namespace quenmar
