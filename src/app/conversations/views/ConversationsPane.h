#pragma once

// The Conversations section of the settings window: questions at the same time, keeping conversations and
// for how long, keeping added files, where and how much is stored, and Delete All. Passive: what it shows
// and does comes from ConversationsPaneModel; it lays out the controls and forwards the clicks.

#include "app/conversations/ConversationsPaneModel.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace quenmar {

namespace ui {
class LabelledRow;
class StatusLine;
}  // namespace ui

class ConversationsPane final : public QWidget {
    Q_OBJECT

public:
    ConversationsPane(platform::Preferences& defaults, ManagedTest managed,
                      std::shared_ptr<ConversationsStore> store, ConversationsAlerts alerts,
                      ConversationsQueue& background = ConversationsQueue::shared(),
                      QWidget* parent = nullptr);

    // Brings every control up to date with the settings; with `storage` it reads the store's status too.
    void refresh(bool storage) { model_->refresh(storage); }
    ConversationsPaneModel& model() { return *model_; }

private:
    void apply(const ConversationsPaneState& state);

    ConversationsPaneModel* model_;
    ui::LabelledRow* parallelRow_;
    QComboBox* parallelPopup_;
    QLabel* parallelLimited_;
    QCheckBox* keepCheckbox_;
    QLabel* keepInfo_;
    QLabel* tabsOffNote_;
    ui::LabelledRow* retentionRow_;
    QComboBox* retentionPopup_;
    QLabel* retentionLocked_;
    QCheckBox* keepFilesCheckbox_;
    QLabel* storage_;
    ui::StatusLine* notice_;
    QPushButton* deleteAllButton_;
};

}  // namespace quenmar
