#include "app/conversations/views/ConversationsPane.h"

#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quenmar {

namespace {

constexpr qreal kSmallFontSize = 11;

QHBoxLayout* row(QWidget* label, QWidget* control) {
    auto* layout = new QHBoxLayout();
    layout->setSpacing(8);
    layout->addWidget(label);
    layout->addWidget(control);
    layout->addStretch(1);
    return layout;
}

void fill(QComboBox* popup, const QList<ConversationsPaneState::Choice>& choices, int selected) {
    const QSignalBlocker blocker(popup);
    popup->clear();
    for (const ConversationsPaneState::Choice& choice : choices) popup->addItem(choice.title, choice.value);
    if (selected >= 0) popup->setCurrentIndex(selected);
}

}  // namespace

ConversationsPane::ConversationsPane(platform::Preferences& defaults, ManagedTest managed,
                                     std::shared_ptr<ConversationsStore> store, ConversationsAlerts alerts,
                                     ConversationsQueue& background, QWidget* parent)
    : QWidget(parent) {
    auto* parallelLabel = new QLabel(QStringLiteral("Questions at the same time"), this);
    parallelPopup_ = new QComboBox(this);
    parallelPopup_->setObjectName(QStringLiteral("parallelPopup"));
    QLabel* parallelInfo =
        secondaryLabel(QStringLiteral("parallelInfo"),
                       QStringLiteral("Each question is its own request to your AI service. On one "
                                      "local model, several at once are each slower."));
    parallelLimited_ = secondaryLabel(QStringLiteral("parallelLimited"), ConversationsPaneModel::kForcedOn);
    retentionLocked_ = secondaryLabel(QStringLiteral("retentionLocked"), ConversationsPaneModel::kForcedOn);
    keepCheckbox_ = new QCheckBox(QStringLiteral("Keep conversations on this computer"), this);
    keepCheckbox_->setObjectName(QStringLiteral("keepCheckbox"));
    keepInfo_ = secondaryLabel(QStringLiteral("keepInfo"), ConversationsPaneModel::kKeepInfo);
    auto* retentionLabel = new QLabel(QStringLiteral("Keep for"), this);
    retentionPopup_ = new QComboBox(this);
    retentionPopup_->setObjectName(QStringLiteral("retentionPopup"));
    keepFilesCheckbox_ = new QCheckBox(QStringLiteral("Keep added files with the conversation"), this);
    keepFilesCheckbox_->setObjectName(QStringLiteral("keepFilesCheckbox"));
    QLabel* keepFilesInfo =
        secondaryLabel(QStringLiteral("keepFilesInfo"),
                       QStringLiteral("Off: only a file's name and size are kept, and you add the "
                                      "file again to go on asking about it."));
    storage_ = secondaryLabel(QStringLiteral("storage"));
    tabsOffNote_ =
        secondaryLabel(QStringLiteral("tabsOffNote"),
                       QStringLiteral("Conversations are kept as tabs. With Tabs in Ask off, each Ask "
                                      "session is new and is not kept."));
    deleteAllButton_ = new QPushButton(QStringLiteral("Delete All Conversations…"), this);
    deleteAllButton_->setObjectName(QStringLiteral("deleteAllButton"));
    notice_ = secondaryLabel(QStringLiteral("notice"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignTop);
    layout->addLayout(row(parallelLabel, parallelPopup_));
    layout->addWidget(parallelInfo);
    layout->addWidget(parallelLimited_);
    layout->addWidget(keepCheckbox_);
    layout->addWidget(keepInfo_);
    layout->addWidget(tabsOffNote_);
    layout->addLayout(row(retentionLabel, retentionPopup_));
    layout->addWidget(retentionLocked_);
    layout->addWidget(keepFilesCheckbox_);
    layout->addWidget(keepFilesInfo);
    layout->addWidget(storage_);
    layout->addWidget(notice_);
    layout->addWidget(deleteAllButton_, 0, Qt::AlignLeft);
    layout->addStretch(1);

    model_ = new ConversationsPaneModel(defaults, std::move(managed), std::move(store), std::move(alerts),
                                        background, this);
    model_->setShownTest([this] { return isVisible(); });
    connect(model_, &ConversationsPaneModel::changed, this, [this] { apply(model_->state()); });
    connect(parallelPopup_, &QComboBox::activated, model_, &ConversationsPaneModel::parallelChosen);
    connect(keepCheckbox_, &QCheckBox::clicked, model_, &ConversationsPaneModel::keepClicked);
    connect(retentionPopup_, &QComboBox::activated, model_, &ConversationsPaneModel::retentionChosen);
    connect(keepFilesCheckbox_, &QCheckBox::clicked, model_, &ConversationsPaneModel::keepFilesClicked);
    connect(deleteAllButton_, &QPushButton::clicked, model_, &ConversationsPaneModel::deleteAllClicked);
    applyColours();
    apply(model_->state());
}

QLabel* ConversationsPane::secondaryLabel(const QString& objectName, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(ui::systemFont(kSmallFontSize));
    secondaryLabels_ << label;
    return label;
}

void ConversationsPane::apply(const ConversationsPaneState& state) {
    fill(parallelPopup_, state.parallelChoices, state.parallelSelected);
    parallelPopup_->setEnabled(state.parallelEnabled);
    parallelLimited_->setVisible(state.parallelLimitedShown);
    tabsOffNote_->setVisible(state.tabsOffNoteShown);

    keepCheckbox_->setChecked(state.keep);
    keepCheckbox_->setEnabled(state.keepEnabled);
    keepCheckbox_->setToolTip(state.keepToolTip);
    keepInfo_->setText(state.keepInfo);

    fill(retentionPopup_, state.retentionChoices, state.retentionSelected);
    retentionPopup_->setEnabled(state.retentionEnabled);
    retentionLocked_->setVisible(state.retentionLockedShown);

    keepFilesCheckbox_->setChecked(state.keepFiles);
    keepFilesCheckbox_->setEnabled(state.keepFilesEnabled);
    keepFilesCheckbox_->setToolTip(state.keepFilesToolTip);

    storage_->setText(state.storage);
    notice_->setText(state.notice);
    notice_->setVisible(state.noticeShown);
    deleteAllButton_->setEnabled(state.deleteAllEnabled);
}

void ConversationsPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void ConversationsPane::applyColours() {
    const ui::ColorRoles colours(palette());
    for (QLabel* label : secondaryLabels_) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText,
                         label == notice_ ? colours.orange() : colours.color(ui::ColorRole::secondaryLabel));
        label->setPalette(palette);
    }
}

}  // namespace quenmar
