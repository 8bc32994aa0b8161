#pragma once

// The message line of a knowledge sheet: wrapping 11-pixel text in the tone the session chose, cut to at
// most four lines, hidden while empty.

#include "app/ui/Tone.h"

#include <QLabel>

namespace quenmar {

class KnowledgeMessageLabel final : public QLabel {
    Q_OBJECT

public:
    explicit KnowledgeMessageLabel(QWidget* parent = nullptr);

    void showMessage(const QString& text, ui::Tone tone);
    ui::Tone tone() const { return tone_; }

    static constexpr int kMaximumLines = 4;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();

    ui::Tone tone_ = ui::Tone::secondary;
};

}  // namespace quenmar
