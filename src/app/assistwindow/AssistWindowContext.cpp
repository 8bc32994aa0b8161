// The context meter: how full the model's context window is after the last answer.

#include "app/assistwindow/AssistWindowController.h"

#include "app/assistwindow/AssistWindowTexts.h"

#include <algorithm>

namespace quenmar {

namespace {

// The meter and its line appear from half full on; the ring shows any known use.
constexpr double kMeterFrom = 0.5;

}  // namespace

void AssistWindowController::updateContext(const AssistContext& context) {
    latestContext_ = context;
    if (!context.windowKnown) {
        chipState_.contextFraction.reset();
        refreshChips();
        hideContext();
        push();
        return;
    }
    chipState_.contextFraction = context.fraction;
    refreshChips();
    // A fraction that is no number fails this test too.
    if (!(context.fraction >= kMeterFrom)) {
        hideContext();
        push();
        return;
    }
    const ui::StatusText line = AssistWindowTexts::contextLine(context);
    controls_.contextShown = true;
    controls_.meterValue = std::min(context.fraction * 100, 100.0);
    controls_.contextText = line.text;
    controls_.contextTone = line.tone;
    controls_.contextToolTip = AssistWindowTexts::contextToolTip(context);
    push();
}

}  // namespace quenmar
