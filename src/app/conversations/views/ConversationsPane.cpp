/*
 * Builds the controls of a settings section and keeps them in step with a model that owns the
 * decisions. A user's click or choice goes straight to a slot of the model. The model's changed
 * signal leads back to apply(), which writes the whole state into the controls. The connections
 * use signals that only the user's actions raise, so writing the state does not come back as a new
 * choice.
 */
#include "app/conversations/views/ConversationsPane.h"

#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/views/LabelledRow.h"
#include "app/ui/views/TonedLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quenmar {

namespace {

// The object name lets a note be found among the pane's children; text may be left out when
// apply() supplies it later.
ui::NoteLabel* note(const QString& objectName, QWidget* parent, const QString& text = {}) {
    auto* label = new ui::NoteLabel(text, parent);
    label->setObjectName(objectName);
    return label;
}

// Replaces a box's entries and its selection together. Each entry carries the choice's value as
// item data beside its title. A negative selected makes no choice here, so the box keeps whatever
// index the refilling left it with.
void fill(QComboBox* popup, const QList<ConversationsPaneState::Choice>& choices, int selected) {
    // Clearing and adding move the current index; blocked, the box tells no listener about these
    // passing values.
    const QSignalBlocker blocker(popup);
    popup->clear();
    for (const ConversationsPaneState::Choice& choice : choices) popup->addItem(choice.title, choice.value);
    if (selected >= 0) popup->setCurrentIndex(selected);
}

}  // namespace

// The controls come first, then the layout, then the model with its connections, and the first
// apply() last, since that call writes to nearly all of them. Every widget and the model have the
// pane as parent, which deletes them with itself.
ConversationsPane::ConversationsPane(platform::Preferences& defaults, ManagedTest managed,
                                     std::shared_ptr<ConversationsStore> store, ConversationsAlerts alerts,
                                     ConversationsQueue& background, QWidget* parent)
    : QWidget(parent) {
    parallelPopup_ = new QComboBox(this);
    parallelPopup_->setObjectName(QStringLiteral("parallelPopup"));
    parallelRow_ = new ui::LabelledRow(QStringLiteral("Questions at the same time"), parallelPopup_, this);
    // Kept in a local variable only, because its text and visibility do not change after this; the
    // notes that apply() touches are members.
    QLabel* parallelInfo = note(QStringLiteral("parallelInfo"), this,
                                QStringLiteral("Each question is its own request to your AI service. On one "
                                               "local model, several at once are each slower."));
    parallelLimited_ = note(QStringLiteral("parallelLimited"), this, ConversationsPaneModel::kForcedOn);
    retentionLocked_ = note(QStringLiteral("retentionLocked"), this, ConversationsPaneModel::kForcedOn);
    keepCheckbox_ = new QCheckBox(QStringLiteral("Keep conversations on this computer"), this);
    keepCheckbox_->setObjectName(QStringLiteral("keepCheckbox"));
    keepInfo_ = note(QStringLiteral("keepInfo"), this, ConversationsPaneModel::kKeepInfo);
    retentionPopup_ = new QComboBox(this);
    retentionPopup_->setObjectName(QStringLiteral("retentionPopup"));
    retentionRow_ = new ui::LabelledRow(QStringLiteral("Keep for"), retentionPopup_, this);
    // A screen reader names each box by its label, not by the value it holds.
    for (ui::LabelledRow* row : {parallelRow_, retentionRow_}) {
        row->label()->setBuddy(row->control());
        row->control()->setAccessibleName(row->label()->text());
    }
    keepFilesCheckbox_ = new QCheckBox(QStringLiteral("Keep added files with the conversation"), this);
    keepFilesCheckbox_->setObjectName(QStringLiteral("keepFilesCheckbox"));
    QLabel* keepFilesInfo = note(QStringLiteral("keepFilesInfo"), this,
                                 QStringLiteral("Off: only a file's name and size are kept, and you add the "
                                                "file again to go on asking about it."));
    storage_ = note(QStringLiteral("storage"), this);
    tabsOffNote_ = note(QStringLiteral("tabsOffNote"), this,
                        QStringLiteral("Conversations are kept as tabs. With Tabs in Ask off, each Ask "
                                       "session is new and is not kept."));
    deleteAllButton_ = new QPushButton(QStringLiteral("Delete All Conversations…"), this);
    deleteAllButton_->setObjectName(QStringLiteral("deleteAllButton"));
    notice_ = new ui::StatusLine(this);
    notice_->setObjectName(QStringLiteral("notice"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ui::scaled(8));
    layout->setAlignment(Qt::AlignTop);
    layout->addWidget(parallelRow_);
    layout->addWidget(parallelInfo);
    layout->addWidget(parallelLimited_);
    layout->addWidget(keepCheckbox_);
    layout->addWidget(keepInfo_);
    layout->addWidget(tabsOffNote_);
    layout->addWidget(retentionRow_);
    layout->addWidget(retentionLocked_);
    layout->addWidget(keepFilesCheckbox_);
    layout->addWidget(keepFilesInfo);
    layout->addWidget(storage_);
    layout->addWidget(notice_);
    layout->addWidget(deleteAllButton_, 0, Qt::AlignLeft);
    // The stretch takes the spare height, so the controls stay together at the top of a tall
    // window.
    layout->addStretch(1);

    // The store, the alerts and the managed test are moved into the model, so these parameters
    // must not be used below this line.
    model_ = new ConversationsPaneModel(defaults, std::move(managed), std::move(store), std::move(alerts),
                                        background, this);
    // The model gets a question to ask, not a fixed answer: isVisible() is read at each call and
    // is false while a parent of the pane is hidden.
    model_->setShownTest([this] { return isVisible(); });
    connect(model_, &ConversationsPaneModel::changed, this, [this] { apply(model_->state()); });
    // activated comes only from a choice by the user, also when the same entry is picked again;
    // setCurrentIndex does not raise it.
    connect(parallelPopup_, &QComboBox::activated, model_, &ConversationsPaneModel::parallelChosen);
    // clicked, unlike toggled, is not raised by setChecked, so apply() can set the box without
    // calling keepClicked.
    connect(keepCheckbox_, &QCheckBox::clicked, model_, &ConversationsPaneModel::keepClicked);
    connect(retentionPopup_, &QComboBox::activated, model_, &ConversationsPaneModel::retentionChosen);
    connect(keepFilesCheckbox_, &QCheckBox::clicked, model_, &ConversationsPaneModel::keepFilesClicked);
    connect(deleteAllButton_, &QPushButton::clicked, model_, &ConversationsPaneModel::deleteAllClicked);
    // The signal reports only later changes, so the state the model starts with has to be shown by
    // hand.
    apply(model_->state());
}

// Writes every part of the state without comparing it with what is shown, so calling it again with
// the same state gives the same controls.
void ConversationsPane::apply(const ConversationsPaneState& state) {
    fill(parallelPopup_, state.parallelChoices, state.parallelSelected);
    parallelPopup_->setEnabled(state.parallelEnabled);
    // A label greys with its control.
    parallelRow_->label()->setEnabled(state.parallelEnabled);
    // A hidden note takes no room in the layout, and the rows below it move up.
    parallelLimited_->setVisible(state.parallelLimitedShown);
    tabsOffNote_->setVisible(state.tabsOffNoteShown);

    // A click has already flipped the box by itself; this puts it back to the model's value if the
    // two differ.
    keepCheckbox_->setChecked(state.keep);
    keepCheckbox_->setEnabled(state.keepEnabled);
    keepCheckbox_->setToolTip(ui::literalToolTip(state.keepToolTip));
    keepInfo_->setText(state.keepInfo);

    fill(retentionPopup_, state.retentionChoices, state.retentionSelected);
    retentionPopup_->setEnabled(state.retentionEnabled);
    retentionRow_->label()->setEnabled(state.retentionEnabled);
    retentionLocked_->setVisible(state.retentionLockedShown);

    keepFilesCheckbox_->setChecked(state.keepFiles);
    keepFilesCheckbox_->setEnabled(state.keepFilesEnabled);
    keepFilesCheckbox_->setToolTip(ui::literalToolTip(state.keepFilesToolTip));

    storage_->setText(state.storage);
    // Text and tone are set before the line is made visible, so it does not appear with an old
    // message.
    notice_->setStatus(state.notice, ui::Tone::orange);
    notice_->setVisible(state.noticeShown);
    deleteAllButton_->setEnabled(state.deleteAllEnabled);
}

}  // namespace quenmar
