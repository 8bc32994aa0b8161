/*
 * Keeps the controls for asking a question in step with one AssistWindowControls value. The
 * constructor leaves the views hidden and the Escape shortcut disabled, so the area stays blank
 * until the first apply, which may be repeated whenever the state changes. User input travels the
 * other way: the two buttons and Escape end in onSend or onStop. Those are read at the moment of
 * the click, so the window may set or replace them after construction.
 */
#include "app/assistwindow/views/AssistComposerArea.h"

#include "app/assistwindow/views/AssistCircleButton.h"
#include "app/assistwindow/views/AssistComposer.h"
#include "app/assistwindow/views/AssistWindowParts.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/Fonts.h"
#include "app/ui/LiteralText.h"
#include "app/ui/SymbolIcons.h"

#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>

#include <cmath>

namespace quenmar {

namespace {

// Both lengths are unscaled and pass through ui::scaled where they are used; the font size below
// is handed to the label as it stands.
constexpr int kWebButtonSide = 28;
constexpr int kMeterHeight = 6;
constexpr double kContextFontSize = 10;
constexpr int kContextLines = 2;

}  // namespace

AssistComposerArea::AssistComposerArea(QWidget* window, platform::Preferences& defaults)
    : QObject(window),
      contextMeter_(new QProgressBar(window)),
      contextLabel_(new AssistToneLabel(kContextFontSize, kContextLines, window)),
      composer_(new AssistComposer(defaults, window)),
      webButton_(new AssistSymbolButton(window)),
      sendButton_(new AssistCircleButton(QStringLiteral("Ask"), window)),
      stopButton_(new AssistCircleButton(QStringLiteral("Stop"), window)),
      stopShortcut_(new QShortcut(QKeySequence(Qt::Key_Escape), window)) {
    contextMeter_->setObjectName(QStringLiteral("contextMeter"));
    contextMeter_->setAccessibleName(QStringLiteral("Model window used"));
    // The meter counts in whole percent, so meterValue is expected between 0 and 100.
    contextMeter_->setRange(0, 100);
    contextMeter_->setTextVisible(false);
    contextMeter_->setFixedHeight(ui::scaled(kMeterHeight));
    contextMeter_->hide();
    contextLabel_->setObjectName(QStringLiteral("contextLabel"));
    contextLabel_->setWordWrap(true);
    contextLabel_->hide();

    composer_->setObjectName(QStringLiteral("composer"));
    composer_->hide();

    webButton_->setObjectName(QStringLiteral("webButton"));
    webButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    webButton_->setFixedSize(ui::scaled(kWebButtonSide), ui::scaled(kWebButtonSide));
    webButton_->setIconSize(QSize(ui::scaled(16), ui::scaled(16)));
    webButton_->hide();

    sendButton_->setObjectName(QStringLiteral("sendButton"));
    sendButton_->setIcon(ui::symbolIcon(QStringLiteral("arrow.up")));
    sendButton_->setAccessibleName(QStringLiteral("Ask"));
    sendButton_->setToolTip(QStringLiteral("Ask (Return)"));
    sendButton_->hide();
    connect(sendButton_, &AssistCircleButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a click before the window has set the callback
        // does nothing instead.
        if (onSend) onSend();
    });

    stopButton_->setObjectName(QStringLiteral("stopButton"));
    stopButton_->setIcon(ui::symbolIcon(QStringLiteral("stop.fill")));
    stopButton_->setAccessibleName(QStringLiteral("Stop"));
    stopButton_->setToolTip(QStringLiteral("Stop this question. The conversation and your selection stay."));
    stopButton_->hide();
    connect(stopButton_, &AssistCircleButton::clicked, this, [this] {
        if (onStop) onStop();
    });
    // Escape stops the question from anywhere in the window while Stop is there to press.
    stopShortcut_->setContext(Qt::WindowShortcut);
    // Disabled until apply finds Stop both shown and enabled; until then Escape stays free for
    // other uses in the window.
    stopShortcut_->setEnabled(false);
    connect(stopShortcut_, &QShortcut::activated, this, [this] {
        if (onStop) onStop();
    });

    composer_->setTrailing({webButton_, sendButton_, stopButton_});
}

void AssistComposerArea::apply(const AssistWindowControls& controls) {
    contextMeter_->setVisible(controls.contextShown);
    // Rounds to the nearest whole number, halves away from zero: 62.5 shows as 63. QProgressBar
    // ignores a value outside its range and keeps the one before.
    contextMeter_->setValue(int(std::lround(controls.meterValue)));
    contextLabel_->setVisible(controls.contextShown);
    contextLabel_->setText(controls.contextText);
    contextLabel_->setTone(controls.contextTone);
    contextLabel_->setToolTip(ui::literalToolTip(controls.contextToolTip.value_or(QString())));

    composer_->setVisible(controls.composerShown);
    composer_->setComposerEnabled(controls.composerEnabled);

    // Without an accent the buttons keep the fill an earlier call gave them.
    if (controls.accent) {
        sendButton_->applyFill(*controls.accent);
        stopButton_->applyFill(*controls.accent);
    }
    sendButton_->setVisible(controls.sendShown);
    sendButton_->setEnabled(controls.sendEnabled);
    // Set after the enabled state, which sets an opacity of its own.
    sendButton_->setAlpha(controls.sendAlpha);
    // Replaces the tool tip set in the constructor, which lasts only until the first apply.
    sendButton_->setToolTip(ui::literalToolTip(controls.sendToolTip));
    stopButton_->setVisible(controls.stopShown);
    stopButton_->setEnabled(controls.stopEnabled);
    // The shortcut needs both conditions: with Stop shown but disabled, Escape must not call
    // onStop either.
    stopShortcut_->setEnabled(controls.stopShown && controls.stopEnabled);

    applyWebButton(controls);
}

void AssistComposerArea::applyWebButton(const AssistWindowControls& controls) {
    const QString word = controls.webOn ? QStringLiteral("Web search on") : QStringLiteral("Web search off");
    // The accent marks the globe only when the search is on and an accent exists. Off, or on
    // without an accent, it takes the secondary label colour, and the symbol alone tells the two
    // apart. The colour is baked into the icon, so a new palette reaches it at the next apply.
    const QColor tint = controls.webOn && controls.accent
                            ? controls.accent->graphic.toColor()
                            : ui::ColorRoles(webButton_->palette()).color(ui::ColorRole::secondaryLabel);
    webButton_->setIcon(
        ui::symbolIcon(controls.webOn ? QStringLiteral("globe") : QStringLiteral("network.slash"), tint));
    webButton_->setEnabled(controls.webEnabled);
    webButton_->setToolTip(ui::literalToolTip(controls.webToolTip));
    // Compared first, so that applying the same state again does not report a changed name to
    // assistive tools.
    if (webButton_->accessibleName() != word) webButton_->setAccessibleName(word);
    webButton_->setVisible(controls.webShown);
}

}  // namespace quenmar
