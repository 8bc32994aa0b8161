#pragma once

// The part of the Assist window where the user asks: the context meter and its line, and the composer
// with the web-search globe, Send and Stop at its right edge. It shows what the controls say; the window
// forwards what the user does.

#include "app/assistwindow/AssistWindowControls.h"
#include "platform/Preferences.h"

#include <QObject>

#include <functional>

class QProgressBar;
class QShortcut;
class QToolButton;
class QWidget;

namespace quenmar {

class AssistCircleButton;
class AssistComposer;
class AssistToneLabel;

class AssistComposerArea final : public QObject {
    Q_OBJECT

public:
    // The views are made as children of `window`; the window places them.
    AssistComposerArea(QWidget* window, platform::Preferences& defaults);

    void apply(const AssistWindowControls& controls);

    QProgressBar* contextMeter() const { return contextMeter_; }
    AssistToneLabel* contextLabel() const { return contextLabel_; }
    AssistComposer* composer() const { return composer_; }
    QToolButton* webButton() const { return webButton_; }
    AssistCircleButton* sendButton() const { return sendButton_; }
    AssistCircleButton* stopButton() const { return stopButton_; }

    std::function<void()> onSend;
    std::function<void()> onStop;

private:
    void applyWebButton(const AssistWindowControls& controls);

    QProgressBar* contextMeter_;
    AssistToneLabel* contextLabel_;
    AssistComposer* composer_;
    QToolButton* webButton_;
    AssistCircleButton* sendButton_;
    AssistCircleButton* stopButton_;
    QShortcut* stopShortcut_;
};

}  // namespace quenmar
