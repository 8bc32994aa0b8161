#pragma once

// A label drawn in a tone's colour (secondary, label, red, orange) at a pixel size, at most `maximumLines`
// lines high when it wraps (0: no limit). The colour follows the palette of the window it is in.

#include "app/ui/Tone.h"

#include <QLabel>

namespace quenmar::ui {

class ToneLabel final : public QLabel {
    Q_OBJECT

public:
    explicit ToneLabel(qreal pixelSize, int maximumLines = 0, QWidget* parent = nullptr);

    void setTone(Tone tone);
    Tone tone() const { return tone_; }

    bool hasHeightForWidth() const override { return wordWrap(); }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();
    int cap(int height) const;

    Tone tone_ = Tone::secondary;
    int maximumLines_;
    bool applying_ = false;
};

}  // namespace quenmar::ui
