#pragma once

// The rounded question field at the bottom of an Assist window: a plain-text area that grows with its
// text (46 to 132 pixels, then scrolls), a hint while it is empty (on as many lines as the field's width
// needs, broken between its parts, and the field as tall as they are), a "+" button on the left that opens
// the attach menu, and the window's own buttons on the right. Return sends the trimmed text, Shift-Return
// breaks the line; the owner sees the keys that steer the "/" list first. It reports every edit, accepts
// dropped files while enabled, and counts sent questions so that the hint drops its key help after the
// fifth. It never decides what a text means and never empties itself.

#include "app/assistwindow/AssistComposerCommand.h"
#include "platform/Preferences.h"

#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QFontMetricsF;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMimeData;
class QToolButton;

namespace quenmar {

class ComposerTextEdit;

class AssistComposer final : public QWidget {
    Q_OBJECT

public:
    // The keys the owner sees before the text area acts on them.
    using Command = AssistComposerCommand;

    static inline const QString askedKey = QStringLiteral("AssistComposerQuestionsAsked");
    static inline const QString longHint =
        QStringLiteral("Ask anything…   / for commands · Shift+Enter for a new line");
    static inline const QString shortHint = QStringLiteral("Ask anything…");
    static constexpr int kQuestionsWithHelp = 5;
    static constexpr qreal kMinimumHeight = 46;
    static constexpr qreal kMaximumHeight = 132;
    static constexpr qreal kVerticalInset = 13;

    // Reads the questions asked so far from `defaults`, which it also writes them to.
    explicit AssistComposer(platform::Preferences& defaults, QWidget* parent = nullptr);

    // Handlers, all called on the main thread.
    std::function<void(const QString&)> onSubmit;       // the trimmed text, on Return
    std::function<void(const QString&)> onTextChanged;  // the whole text, after every edit
    // True when the owner handled the command; `shift` is the Shift key of the key press.
    std::function<bool(Command command, bool shift)> keyInterceptor;
    std::function<QMenu*()> plusMenuProvider;  // a new menu each time; the composer disposes of it
    std::function<void(const QList<QUrl>&)> onFilesDropped;
    std::function<void()> onAppearanceChange;  // after the composer recoloured itself

    // The window's buttons at the right edge, in this order (any there before are taken out).
    void setTrailing(const QList<QWidget*>& views);
    // Enabled: typing, "+" and drops work. Disabled: they do nothing, and the field fades to 55%.
    void setComposerEnabled(bool enabled);
    bool isComposerEnabled() const { return enabled_; }

    QString text() const;
    // Replaces the text, puts the caret at `caret` (the end when none) and updates hint and height.
    void setText(const QString& text, std::optional<int> caret = std::nullopt);
    void focusText();

    // Shows the hint exactly while the text is empty.
    void updatePlaceholder();
    // Fits the height to the text.
    void resizeToText();
    // The "+" button's action.
    void showPlusMenu();
    // Return: counts the question and hands the trimmed text on, unless it is blank.
    void submit();

    // The height for text needing `used` pixels, and whether a field now `current` high should take it:
    // differences of half a pixel or less are left alone.
    static qreal heightFor(qreal used);
    static std::optional<qreal> nextHeight(qreal current, qreal used);
    // The local files a drag carries, in its order; none when it carries none.
    static QList<QUrl> fileURLs(const QMimeData* data);
    // `hint` in lines at most `width` wide, broken only between its parts (after "   " or " · "); a part
    // too wide on its own is cut with "…".
    static QStringList hintLines(const QString& hint, const QFontMetricsF& metrics, qreal width);

    int asked() const { return asked_; }
    // The hint in full (the label breaks it into lines when the field is narrow).
    const QString& hint() const { return hint_; }
    qreal fieldHeight() const { return height_; }
    ComposerTextEdit* textEdit() const { return textEdit_; }
    QLabel* placeholder() const { return placeholder_; }
    QToolButton* plusButton() const { return plusButton_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class ComposerTextEdit;
    // The text area's key handling: true when the key was dealt with here.
    bool handleKey(Command command, bool shift);
    // For a drag that carries files: accepts it while enabled, refuses it while not; false for other drags.
    bool answerFileDrag(QDropEvent* event) const;
    // For a drop of files: hands them on while enabled, refuses them while not; false for other drops.
    bool takeFileDrop(QDropEvent* event);
    void textDidChange();
    void applyColours();
    void placeChildren();
    void setFieldHeight(qreal height);

    platform::Preferences& defaults_;
    ComposerTextEdit* textEdit_;
    QLabel* placeholder_;
    QToolButton* plusButton_;
    QWidget* trailing_;
    QHBoxLayout* trailingLayout_;
    QString hint_;
    int hintLineCount_ = 1;
    int asked_ = 0;
    bool enabled_ = true;
    qreal height_ = kMinimumHeight;
};

// The composer's text area: turns the keys the composer cares about into commands, and takes file drops
// only while the composer is enabled.
class ComposerTextEdit final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit ComposerTextEdit(AssistComposer& composer);

    // The height the text needs at the current width, without the insets.
    qreal usedHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    AssistComposer& composer_;
};

}  // namespace quenmar
