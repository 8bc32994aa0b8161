#include "app/extensions/ConnectionsPaneController.h"

namespace quenmar {

namespace {

// How long a list read counts as current for the static help.
constexpr double kFreshSeconds = 30;

}  // namespace

ConnectionsPaneControllerBase::ConnectionsPaneControllerBase(std::shared_ptr<ExtensionRuns> runs,
                                                             platform::Clock& clock,
                                                             ConnectionsPaneView& view, QObject* parent)
    : QObject(parent), runs_(std::move(runs)), view_(view), clock_(clock) {}

void ConnectionsPaneControllerBase::showStaticHelp(std::optional<int> sourceCount) {
    if (refreshedAt_ && clock_.now() - *refreshedAt_ < kFreshSeconds) {
        show({listStatus(connectionCount()), ui::Tone::secondary});
    } else if (!sourceCount) {
        show({QStringLiteral("Reading the list\u2026"), ui::Tone::secondary});
    } else if (*sourceCount > 0) {
        show({listStatus(*sourceCount) + QStringLiteral(" Reading\u2026"), ui::Tone::secondary});
    } else {
        show({listStatus(0), ui::Tone::secondary});
    }
}

void ConnectionsPaneControllerBase::panelWasHidden() {
    reads_.bump();
}

void ConnectionsPaneControllerBase::refreshIfStale(double maxAge) {
    if (refreshedAt_ && clock_.now() - *refreshedAt_ < maxAge) return;
    reload();
}

void ConnectionsPaneControllerBase::show(ui::StatusText status) {
    status_ = presented(std::move(status));
    view_.showStatus(status_);
}

void ConnectionsPaneControllerBase::begin(const PaneControls& controls) {
    for (PaneControl control : controls) {
        if (holds_[control]++ > 0) continue;
        if (control == PaneControl::form) {
            lockForm(true);
        } else {
            view_.setControlEnabled(control, false);
        }
    }
}

void ConnectionsPaneControllerBase::end(const PaneControls& controls) {
    for (PaneControl control : controls) {
        if (--holds_[control] > 0) continue;
        holds_.remove(control);
        if (control == PaneControl::form) {
            lockForm(false);
        } else {
            view_.setControlEnabled(control, true);
        }
    }
}

void ConnectionsPaneControllerBase::listRead(bool succeeded) {
    if (succeeded) {
        refreshedAt_ = clock_.now();
    } else {
        refreshedAt_.reset();
    }
}

}  // namespace quenmar
