#pragma once

// The state of a conversation's web-search globe: shown on or off, clickable or not, and its tool tip,
// from the Settings switch (and whether an administrator forced it), the engine's last word on web search
// for the conversation, and the conversation's own choice. The model pushes the state to its window
// whenever one of them may have changed; it never changes a setting itself.

#include "app/engine/PlainWebStatus.h"
#include "platform/Preferences.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quenmar {

struct AssistWebToggleState {
    bool on = false;
    bool enabled = false;
    QString tooltip;

    bool operator==(const AssistWebToggleState&) const = default;
};

class AssistWebToggleModel final : public QObject {
    Q_OBJECT

public:
    // The window's `configureWebToggle`.
    using Show = std::function<void(const AssistWebToggleState&)>;
    // Asks the engine for its web-search status; the completion may be called on any thread, with nothing
    // when the request failed or the conversation is gone.
    using EngineQuery = std::function<void(std::function<void(std::optional<PlainWebStatus>)>)>;

    // Pushes nothing yet. Every change of the preferences and every saved web-search setting re-pushes
    // the state, later on the main thread.
    AssistWebToggleModel(const platform::Preferences& defaults, Show show,
                         std::function<bool()> conversationOff, EngineQuery queryEngine,
                         QObject* parent = nullptr);

    // Computed afresh on every read.
    AssistWebToggleState state() const;
    // Pushes the state now, asks the engine again and pushes once more when it answers (on the main thread;
    // the last answer to arrive wins).
    void refresh();

    const std::optional<PlainWebStatus>& engine() const { return engine_; }

private:
    void push();

    const platform::Preferences& defaults_;
    Show show_;
    std::function<bool()> conversationOff_;
    EngineQuery queryEngine_;
    std::optional<PlainWebStatus> engine_;
};

}  // namespace quenmar
