#pragma once

// The status line under the General tab: the shared status line (its tone follows the palette), showing a
// message on at most two lines at the label's width, the second cut with an ellipsis when more would follow
// (SettingsStatusLine decides the cut). Its accessible name is the whole message, so a reader hears every
// new message in full.

#include "app/ui/views/TonedLabel.h"

namespace quenmar {

class SettingsStatusLabel final : public ui::StatusLine {
    Q_OBJECT

public:
    explicit SettingsStatusLabel(QWidget* parent = nullptr);

    void setMessage(const QString& message, ui::Tone tone);
    const QString& message() const { return message_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void cut();

    QString message_;
};

}  // namespace quenmar
