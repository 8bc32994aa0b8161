#pragma once

// An alert with a pop-up list above its buttons, for choosing one of many: the alert's title in bold, its
// text, the list (320 by 25 pixels) and its buttons in order. Shown modal to its window, or to the
// application when the window cannot take it; answered once.

#include "app/ui/Dialogs.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>

class QComboBox;
class QPushButton;

namespace quenmar {

class AssistChoiceSheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kListWidth = 320;
    static constexpr int kListHeight = 25;

    AssistChoiceSheet(const ui::Alert& alert, const QStringList& choices, QWidget* parent = nullptr);

    // Shows the sheet on `window` (any widget of it) and calls `done` once, later on the main thread: with
    // the button pressed and the choice made, or with no button when the sheet went away unanswered.
    static void begin(const ui::Alert& alert, const QStringList& choices, QWidget* window,
                      std::function<void(ui::AlertAnswer, int chosen)> done);

    ui::AlertAnswer answer() const { return answer_; }
    int chosen() const;
    QComboBox* list() const { return list_; }
    QPushButton* buttonAt(int index) const { return buttons_.value(index); }

    void reject() override;

private:
    QComboBox* list_;
    QList<QPushButton*> buttons_;
    ui::AlertAnswer answer_ = ui::noButton;
    ui::AlertAnswer cancel_ = ui::noButton;
};

}  // namespace quenmar
