#pragma once

// The foot of the Assist window: the chips (system, model, files) with the answer-length choice, the usage
// ring, the busy spinner and the window's buttons, wrapped over lines as the width allows, and the notice
// under them. It shows what the controls say; the window forwards what the user does.

#include "app/assist/core/AnswerDetail.h"
#include "app/assistwindow/AssistWindowControls.h"

#include <QObject>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace quenmar {

class AssistChipButton;
class AssistFooterRow;
class AssistSpinner;
class AssistToneLabel;
class AssistUsageRing;

class AssistFooterArea final : public QObject {
    Q_OBJECT

public:
    // The views are made as children of `window`; the window places the footer row and the notice.
    explicit AssistFooterArea(QWidget* window);

    void apply(const AssistWindowControls& controls);
    void selectDetail(AnswerDetail detail);
    std::optional<QString> selectedDetailWord() const;

    AssistFooterRow* footerRow() const { return footerRow_; }
    AssistToneLabel* footerLabel() const { return footerLabel_; }
    QWidget* chipRow() const { return chipRow_; }
    AssistChipButton* systemChip() const { return systemChip_; }
    AssistChipButton* modelChip() const { return modelChip_; }
    AssistChipButton* filesChip() const { return filesChip_; }
    QComboBox* detailPopup() const { return detailPopup_; }
    AssistUsageRing* usageRing() const { return usageRing_; }
    AssistSpinner* progressIndicator() const { return progressIndicator_; }
    QPushButton* replaceButton() const { return replaceButton_; }
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* clearButton() const { return clearButton_; }
    QPushButton* exportButton() const { return exportButton_; }
    QPushButton* closeButton() const { return closeButton_; }

    std::function<void()> onClose;

private:
    void applyChips(const AssistWindowControls& controls);

    QWidget* chipRow_;
    AssistChipButton* systemChip_;
    AssistChipButton* modelChip_;
    AssistChipButton* filesChip_;
    QComboBox* detailPopup_;
    AssistUsageRing* usageRing_;
    AssistSpinner* progressIndicator_;
    QPushButton* replaceButton_;
    QPushButton* copyButton_;
    QPushButton* clearButton_;
    QPushButton* exportButton_;
    QPushButton* closeButton_;
    AssistFooterRow* footerRow_;
    AssistToneLabel* footerLabel_;
    std::optional<AssistChipsLook> shownChips_;
    std::optional<AssistAccentPalette::Style> shownAccent_;
};

}  // namespace quenmar
