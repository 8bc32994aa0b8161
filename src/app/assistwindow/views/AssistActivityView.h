#pragma once

// The collapsible block that shows what the engine did for one question: the reads of attached systems
// and, when asked, its reasoning. The window keeps `activity` current and refreshes after every change;
// while the block is open it follows new steps, as long as the user reads at the bottom and has nothing
// selected. Drawn again only when its text changes; 46 to 260 pixels high when open, then it scrolls.

#include "app/assistwindow/views/AssistDetailsBlock.h"
#include "platform/Preferences.h"

#include <QString>

#include <memory>
#include <optional>

namespace quenmar {

class AssistActivityView final : public AssistDetailsBlock {
    Q_OBJECT

public:
    // The state word of a question still running.
    static inline const QString working = QStringLiteral("Working…");
    static constexpr qreal kMinimumHeight = 46;
    static constexpr qreal kMaximumHeight = 260;
    // How near the bottom the reader must be for new steps to keep the end in view.
    static constexpr int kFollowSlack = 20;

    // `source` is the attached system the question reads, if any; `defaults` hold the accent the plain
    // rendering is coloured with; `reader` renders the details when reader answers are on.
    AssistActivityView(const std::optional<QString>& source, const platform::Preferences& defaults,
                       std::unique_ptr<AssistDetailsReader> reader = nullptr, QWidget* parent = nullptr);

    // What the engine did; the window writes it, then refreshes.
    AssistActivity activity;
    // Whether the reasoning is part of the details; the window writes it.
    bool showingReasoning = false;

    // Redraws the title, and the details when open and their text changed. With `followUpdates`, a reader
    // at the bottom with nothing selected is kept at the end.
    void refresh(bool followUpdates = true);
    // Scrolls the details to the end of their text.
    void showLatest();

    // The plain text the details were last drawn from.
    const QString& drawnText() const { return drawnText_; }

    void toggleExpanded() override;
    void resizeToContents() override;

protected:
    void paletteChanged() override;

private:
    const platform::Preferences& defaults_;
    QString drawnText_;
};

}  // namespace quenmar
