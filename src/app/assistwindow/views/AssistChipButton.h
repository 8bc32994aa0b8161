#pragma once

// The rounded chip of the Assist chip row (attached system, model, files): a small symbol or extension
// glyph and a title, drawn by itself. It is as wide as its title needs (38 + the title, at most 220) and
// may be squeezed to 56; a title cut short shows in full in the tool tip. Plain, it is outlined in the
// separator colour; with an accent style it takes the accent's chip colours.

#include "app/assistwindow/core/AssistAccent.h"
#include "app/ui/TextMeasurer.h"

#include <QAbstractButton>
#include <QFont>
#include <QIcon>
#include <QString>

#include <optional>

namespace quenmar {

class AssistChipButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal kInsets = 38;  // icon and padding around the title
    static constexpr qreal kMaximumWidth = 220;
    static constexpr qreal kFloor = 56;
    static constexpr int kHeight = 22;

    // With a measurer for the title's width (the font's own when none).
    AssistChipButton(const QString& symbol, const QString& title, QWidget* parent = nullptr,
                     const ui::TextMeasurer* measurer = nullptr);

    // The font of chips and of the controls beside them.
    static QFont chipFont();

    // A symbol drawn in the chip's colour (none when the symbol is unknown), and the title.
    void configure(const QString& symbol, const QString& title);
    // The glyph of an extension's command word, drawn in its own colours, and the title.
    void configureGlyph(const QString& command, const QString& title);
    // Accent colours, or none for the plain look.
    void apply(const std::optional<AssistAccentPalette::Style>& style);
    // What the tool tip says before the full title of a cut chip.
    void setBaseToolTip(const QString& toolTip);

    const QString& title() const { return title_; }
    const QString& baseToolTip() const { return baseToolTip_; }
    bool isAccented() const { return style_.has_value(); }
    bool iconIsTemplate() const { return iconIsTemplate_; }
    const QIcon& chipIcon() const { return icon_; }
    // The title's width in the chip font, rounded up; 38 + it, at most 220; the least it may be squeezed to.
    qreal textWidth() const;
    qreal naturalWidth() const;
    qreal floorWidth() const;
    // The title does not fit the widest chip.
    bool isCut() const;
    // The colour of the title and of a template symbol.
    QColor tint() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void finishConfigure(const QString& title);
    void refreshToolTip();

    const ui::TextMeasurer& measurer_;
    std::optional<AssistAccentPalette::Style> style_;
    QIcon icon_;
    bool iconIsTemplate_ = true;
    QString title_;
    QString baseToolTip_;
};

}  // namespace quenmar
