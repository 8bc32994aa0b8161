#pragma once

// What the regions of the Assist window share: labels that keep a tone (ui::Tone) across palette changes, a
// label that cuts its text at the end, the column whose spacing after a view goes with the view when it is
// hidden, buttons that Return presses, and how a window is put at a frame.

#include "app/ui/ColorRoles.h"
#include "app/ui/Tone.h"

#include <QLabel>
#include <QList>
#include <QToolButton>

#include <optional>

class QAbstractButton;
class QSpacerItem;
class QVBoxLayout;

namespace quenmar {

// Return and Enter press the button, as Space does, while it has the keyboard focus.
void pressOnReturn(QAbstractButton& button);

// Puts the top-level `window` at `frame`, its outer rectangle with the window manager's `decoration`. A frame
// smaller than the window may be grows to the left and down, and is then kept on its screen: a window widened
// for its sidebar never reaches past the screen's edge.
void placeWindowFrame(QWidget& window, const QRect& frame, const QSize& decoration);

// A flat symbol button ("+", the globe, a row's close button) that shows the keyboard focus with a ring:
// the style draws none for a flat tool button. Reached by Tab, not by a click, and pressed by Space or
// Return.
class AssistSymbolButton final : public QToolButton {
    Q_OBJECT

public:
    explicit AssistSymbolButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label drawn in a tone's colour (or a colour role), at most `maximumLines` lines high when it wraps (0: no
// limit). The colour follows the palette of the window it is in.
// The logo at `side` pixels, drawn again in the new text colour when the palette changes (a desktop turned
// dark while the window is open).
class AssistLogoLabel final : public QLabel {
    Q_OBJECT

public:
    explicit AssistLogoLabel(int side, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void draw();
};

class AssistToneLabel final : public QLabel {
    Q_OBJECT

public:
    AssistToneLabel(double pixelSize, int maximumLines, QWidget* parent = nullptr);

    void setTone(ui::Tone tone);
    ui::Tone tone() const { return tone_; }
    // Drawn in a colour role instead of a tone.
    void setColourRole(ui::ColorRole role);

    bool hasHeightForWidth() const override { return wordWrap(); }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTone();
    int cap(int height) const;

    ui::Tone tone_ = ui::Tone::secondary;
    std::optional<ui::ColorRole> role_;
    int maximumLines_;
    bool applying_ = false;
};

// A one-line label that cuts its text at the end when it is too narrow for it; `fullText` is the text
// before cutting.
class AssistElidingLabel final : public QLabel {
    Q_OBJECT

public:
    // Plain text: a conversation's title or a group's name is the person's or the engine's words.
    explicit AssistElidingLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString full_;
};

// A vertical column of views, each followed by its own spacing. A hidden view takes its spacing with it,
// and the last shown view has none after it.
class AssistColumn {
public:
    explicit AssistColumn(QVBoxLayout* layout);

    // `alignment` 0 stretches the view to the column's width.
    void add(QWidget* view, int spacingAfter, int stretch = 0, Qt::Alignment alignment = {});
    // Recounts the spacings after views were shown or hidden.
    void update();

private:
    struct Entry {
        QWidget* view;
        QSpacerItem* spacer;
        int spacing;
    };
    QVBoxLayout* layout_;
    QList<Entry> entries_;
};

}  // namespace quenmar
