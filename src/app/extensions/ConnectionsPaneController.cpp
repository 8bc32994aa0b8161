/*
 * Keeps the state the connection panes share: the list's age, the newest read's token, the status
 * line, and the controls that running flows hold. A flow pairs each begin() with one end() for the
 * same controls, since both only count. A read takes a token first; listRead() then dates the list
 * for showStaticHelp() and refreshIfStale().
 */
#include "app/extensions/ConnectionsPaneController.h"

#include "app/ui/LiteralText.h"

namespace quenmar {

namespace {

// How long a list read counts as current for the static help.
constexpr double kFreshSeconds = 30;
// The most characters a list row is given: laying out megabytes of a server's text would hold the main
// thread for seconds (the status line cuts its own).
constexpr qsizetype kRowMost = 200;

}  // namespace

ConnectionsPaneControllerBase::ConnectionsPaneControllerBase(std::shared_ptr<ExtensionRuns> runs,
                                                             platform::Clock& clock,
                                                             ConnectionsPaneView& view, QObject* parent)
    : QObject(parent), runs_(std::move(runs)), view_(view), clock_(clock) {}

void ConnectionsPaneControllerBase::showStaticHelp(std::optional<int> sourceCount) {
    // A list read at second 100 still shows its count at 129; at 130 it is no longer fresh.
    if (refreshedAt_ && clock_.now() - *refreshedAt_ < kFreshSeconds) {
        showCount(connectionCount());
    } else if (!sourceCount) {
        show({QStringLiteral("Reading the list\u2026"), ui::Tone::secondary});
    } else if (*sourceCount > 0) {
        // The list as last read may be empty: it must not say so beside the catalogue's count.
        view_.showEmptyList({});
        show({listStatus(*sourceCount) + QStringLiteral(" Reading\u2026"), ui::Tone::secondary});
    } else {
        view_.showEmptyList(listStatus(0));
        show({QString(), ui::Tone::secondary});
    }
}

void ConnectionsPaneControllerBase::showCount(qint64 count) {
    // Unreadable entries make rows too, so a count of 0 may stand beside a list with rows; the
    // status line then carries the text.
    if (count == 0 && listIsEmpty()) {
        view_.showEmptyList(listStatus(0));
        show({QString(), ui::Tone::secondary});
    } else {
        show({listStatus(count), ui::Tone::secondary});
    }
}

void ConnectionsPaneControllerBase::panelWasHidden() {
    // A read still under way loses its token, so reload() drops its result.
    reads_.bump();
}

void ConnectionsPaneControllerBase::refreshIfStale(double maxAge) {
    if (refreshedAt_ && clock_.now() - *refreshedAt_ < maxAge) return;
    reload();
}

QString ConnectionsPaneControllerBase::boundedRow(const QString& text) {
    // Cut before the replacement, so that a huge text is not scanned whole; the extra character
    // keeps a longer text over excerpt()'s limit.
    QString line = text.left(kRowMost + 1);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return ui::excerpt(line, kRowMost);
}

QString ConnectionsPaneControllerBase::unusableRow(const QString& name) {
    return boundedRow((name.isEmpty() ? QStringLiteral("(no name)") : name) +
                      QStringLiteral("   unusable: the engine listed it in a form this version cannot read"));
}

void ConnectionsPaneControllerBase::show(ui::StatusText status) {
    status_ = presented(std::move(status));
    view_.showStatus(status_);
}

void ConnectionsPaneControllerBase::begin(const PaneControls& controls) {
    if (flows_++ == 0) view_.showBusy(true);
    for (PaneControl control : controls) {
        // With two flows holding the save button its count is 2: the first disabled it, and the
        // end() that reaches 0 enables it.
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
    if (--flows_ == 0) view_.showBusy(false);
}

void ConnectionsPaneControllerBase::listRead(bool succeeded) {
    if (succeeded) {
        refreshedAt_ = clock_.now();
    } else {
        // Without a time, the next refreshIfStale() reads again whatever its maxAge.
        refreshedAt_.reset();
    }
}

}  // namespace quenmar
