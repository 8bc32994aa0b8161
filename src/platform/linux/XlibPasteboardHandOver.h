#pragma once

// The pasteboard's hand-over when this process ends (XlibPasteboard.h): contents of ours still on the
// clipboard go to a clipboard manager where one runs, else to the keeper program (ClipboardKeeper.h); what
// the end leaves owed (keepAfterEnd) always to the keeper.

#include "platform/linux/XlibPasteboard.h"

#include <QString>

namespace quenmar::platform {

namespace x11 {
struct KeeperHandOver;
}

class XlibPasteboardHandOver {
public:
    explicit XlibPasteboardHandOver(XlibPasteboard::State& state) : state_(state) {}

    // Hands contents we own over so that they outlive this process; only the first hand-over of a
    // pasteboard does anything. With the state locked.
    void run();

private:
    // What the end leaves to outlive it (keepAfterEnd), handed to the keeper: a rewrite a late paste may
    // still take, served until its time is up, then the person's contents in its place; then a watch for
    // changes nobody's hand made. Whether that is taken care of (the plain hand-over follows where not).
    bool handOverAfterEnd();
    // The protocol that asks a clipboard manager to copy our contents; whether it answered.
    bool saveToManager();
    // Starts the keeper with `handOver` and serves our contents until it has taken them over (`holder`: the
    // window of whoever holds a copy of ours there, else none); why it could not be started, else nothing.
    QString keep(const x11::KeeperHandOver& handOver, unsigned long holder = 0);

    XlibPasteboard::State& state_;
};

}  // namespace quenmar::platform
