/*
 * Builds the views at the foot of the window and keeps them in step with an AssistWindowControls
 * value. The constructor makes and configures the views first and hands them to the footer row
 * last, since that row plans its lines as soon as it is made. After that apply() pushes each new
 * state into the views, and applyChips() skips the chips when neither their look nor the accent
 * has changed. The answer length travels separately: selectDetail() and selectedDetailWord() match
 * on the raw value stored with each popup entry.
 */
#include "app/assistwindow/views/AssistFooterArea.h"

#include "app/assistwindow/AssistWindowController.h"
#include "app/assistwindow/views/AssistChipButton.h"
#include "app/assistwindow/views/AssistChipFlow.h"
#include "app/assistwindow/views/AssistFooterRow.h"
#include "app/assistwindow/views/AssistSpinner.h"
#include "app/assistwindow/views/AssistUsageRing.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quenmar {

namespace {

constexpr int kChipSpacing = 6;
constexpr int kDetailHeight = 22;
constexpr double kFooterFontSize = 10.5;

QPushButton* pushButton(const QString& title, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    // In a QDialog an auto-default button can be pressed by Return; with this off, Return stays
    // with the rest of the window.
    button->setAutoDefault(false);
    // Reachable with Tab, but a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

AssistFooterArea::AssistFooterArea(QWidget* window)
    : QObject(window),
      chipRow_(new QWidget(window)),
      systemChip_(new AssistChipButton(QStringLiteral("cylinder.split.1x2"),
                                       QStringLiteral("Nothing attached"), chipRow_)),
      modelChip_(new AssistChipButton(QStringLiteral("cpu"), QString(), chipRow_)),
      filesChip_(new AssistChipButton(QStringLiteral("doc.on.doc"), QString(), chipRow_)),
      detailPopup_(new QComboBox(chipRow_)),
      usageRing_(new AssistUsageRing(window)),
      progressIndicator_(new AssistSpinner(window)),
      replaceButton_(
          pushButton(QStringLiteral("Replace selection"), QStringLiteral("replaceButton"), window)),
      copyButton_(pushButton(QStringLiteral("Copy"), QStringLiteral("copyButton"), window)),
      clearButton_(pushButton(QStringLiteral("Clear"), QStringLiteral("clearButton"), window)),
      exportButton_(pushButton(QStringLiteral("Save Transcript…"), QStringLiteral("exportButton"), window)),
      closeButton_(pushButton(QStringLiteral("Close"), QStringLiteral("closeButton"), window)),
      footerRow_(nullptr),
      footerLabel_(new AssistToneLabel(kFooterFontSize, 0, window)) {
    systemChip_->setObjectName(QStringLiteral("systemChip"));
    systemChip_->setBaseToolTip(
        QStringLiteral("The system this conversation reads. Click to switch or detach."));
    modelChip_->setObjectName(QStringLiteral("modelChip"));
    modelChip_->setBaseToolTip(QStringLiteral("The model that answers."));
    filesChip_->setObjectName(QStringLiteral("filesChip"));
    filesChip_->setBaseToolTip(QStringLiteral(
        "The files this conversation is about. Click to list them, or to remove one you added."));

    detailPopup_->setObjectName(QStringLiteral("detailPopup"));
    // Named for what it chooses, not for the choice it shows.
    detailPopup_->setAccessibleName(QStringLiteral("Answer length"));
    for (AnswerDetail detail : allCases<AnswerDetail>()) {
        // The raw value goes in as the entry's data. It is what selectDetail() searches for and
        // selectedDetailWord() returns, so the visible title can change freely.
        detailPopup_->addItem(popUpTitle(detail), rawValue(detail));
        // The entry just added is the last one, so its index is the count less one.
        detailPopup_->setItemData(detailPopup_->count() - 1, ui::literalToolTip(popUpToolTip(detail)),
                                  Qt::ToolTipRole);
    }
    detailPopup_->setToolTip(QStringLiteral("How long an answer to ask for. Shorter is faster."));
    detailPopup_->setFont(AssistChipButton::chipFont());
    detailPopup_->setFixedHeight(ui::scaled(kDetailHeight));
    detailPopup_->setFocusPolicy(Qt::TabFocus);

    chipRow_->setObjectName(QStringLiteral("chipRow"));
    // Chips wrap rather than be cut: their titles name what the next question reads.
    auto* chips = new AssistChipFlow(chipRow_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(ui::scaled(kChipSpacing));
    // The order here is the order of the chips in the row. The footer row walks this same layout
    // to learn the chips' widths.
    for (QWidget* view : QList<QWidget*>{systemChip_, modelChip_, filesChip_, detailPopup_})
        chips->addWidget(view);
    // An explicit hide, made before the footer row exists: the row tells views hidden by their
    // owner from views whose window is merely not shown yet, and leaves the former out of account.
    chipRow_->hide();
    usageRing_->setObjectName(QStringLiteral("usageRing"));
    usageRing_->hide();

    replaceButton_->hide();
    clearButton_->hide();
    clearButton_->setToolTip(QStringLiteral(
        "Forget the questions asked so far and keep the selection. Use this to start fresh, or if "
        "automatic compaction cannot make enough room."));
    // The callback is looked up at each click, so it may be set or replaced after construction,
    // and a click without one does nothing.
    connect(closeButton_, &QPushButton::clicked, this, [this] {
        if (onClose) onClose();
    });

    // Made only now because its constructor reads the size hints, the hidden state and the chips'
    // layout of the views it is given. The last list holds views it watches for being shown or
    // hidden but does not arrange itself.
    footerRow_ = new AssistFooterRow(chipRow_, usageRing_, progressIndicator_,
                                     {replaceButton_, copyButton_, clearButton_, exportButton_, closeButton_},
                                     {systemChip_, modelChip_, filesChip_, detailPopup_}, window);

    footerLabel_->setObjectName(QStringLiteral("footerLabel"));
    footerLabel_->setText(AssistWindowController::footerText);
    footerLabel_->setColourRole(ui::ColorRole::tertiaryLabel);
    footerLabel_->setWordWrap(true);
    footerLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    footerLabel_->setAccessibleName(AssistWindowController::footerText);
}

// Showing or hiding a button here reaches the footer row through its event filter. The row plans
// once, on a later turn of the event loop, however many views change in this call.
void AssistFooterArea::apply(const AssistWindowControls& controls) {
    chipRow_->setVisible(controls.chipRowShown);
    systemChip_->setEnabled(controls.systemChipEnabled);
    applyChips(controls);
    progressIndicator_->setSpinning(controls.busy);

    replaceButton_->setVisible(controls.replaceShown);
    replaceButton_->setEnabled(controls.replaceEnabled);
    copyButton_->setEnabled(controls.copyEnabled);
    exportButton_->setEnabled(controls.exportEnabled);
    clearButton_->setEnabled(controls.clearEnabled);
    clearButton_->setVisible(controls.clearShown);
    closeButton_->setText(controls.closeTitle);
}

void AssistFooterArea::applyChips(const AssistWindowControls& controls) {
    const AssistChipsLook& look = controls.chips;
    const std::optional<AssistAccentPalette::Style> accent = controls.accent;
    // Set before the early return below, so the ring follows each call even when the chips stay
    // the same. Without an accent it gets a default Style.
    usageRing_->setUsage(look.ringFraction, accent.value_or(AssistAccentPalette::Style{}));
    // Chip titles change widths that the footer row does not watch: it plans again when they changed.
    if (shownChips_ == look && shownAccent_ == accent) return;
    // The first call gets this far whatever the look is, because an empty optional equals no
    // value. Storing both now makes an identical second call return early.
    shownChips_ = look;
    shownAccent_ = accent;
    if (look.systemCommand) {
        systemChip_->configureGlyph(*look.systemCommand, look.systemTitle);
    } else {
        systemChip_->configure(QStringLiteral("cylinder.split.1x2"), look.systemTitle);
    }
    systemChip_->setBaseToolTip(look.systemToolTip);
    // Passing no accent clears the one an earlier look may have set, so the chip has to be told in
    // both cases.
    systemChip_->apply(look.systemAccented ? accent : std::nullopt);
    modelChip_->configure(QStringLiteral("cpu"), look.model);
    modelChip_->setVisible(!look.model.isEmpty());
    filesChip_->configure(QStringLiteral("doc.on.doc"), look.filesTitle.value_or(QString()));
    filesChip_->apply(look.filesAccented ? accent : std::nullopt);
    // Visibility follows whether a title is present, not its text; the empty string given above
    // merely fills in for a missing one.
    filesChip_->setVisible(look.filesTitle.has_value());
    // Comes after all titles and visibilities are set, so that the plan measures the final widths.
    footerRow_->relayout();
}

void AssistFooterArea::selectDetail(AnswerDetail detail) {
    // findData() gives -1 for a value that is not in the list, and that index clears the
    // selection; selectedDetailWord() then returns nothing.
    detailPopup_->setCurrentIndex(detailPopup_->findData(rawValue(detail)));
}

std::optional<QString> AssistFooterArea::selectedDetailWord() const {
    const QVariant word = detailPopup_->currentData();
    if (!word.isValid()) return std::nullopt;
    return word.toString();
}

}  // namespace quenmar
