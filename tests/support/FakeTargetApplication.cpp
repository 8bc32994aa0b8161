/*
 * Plays a program driven by posted keys: a listener turns Command-C, Command-V and Delete into a
 * copy, a delayed paste or a recorded time. Copies and pastes are callbacks on the clock, so the
 * pasteboard is untouched until the clock runs them. Each callback holds the shared alive flag and
 * checks it before using the object.
 */
#include "support/FakeTargetApplication.h"

namespace quenmar::test {

using namespace platform;

FakeTargetApplication::FakeTargetApplication(FakeClock& clock, FakeKeyEvents& keys,
                                             FakePasteboard& pasteboard, std::int32_t pid)
    : pid(pid), clock_(clock), keys_(keys), pasteboard_(pasteboard) {
    listener_ = keys.addListener([this](const PostedKey& key) {
        if (key.toProcess && *key.toProcess != this->pid) return;
        if (key.keyCode == keycode::C && key.flags == keyflag::Command) {
            copy();
        } else if (key.keyCode == keycode::V && key.flags == keyflag::Command) {
            if (!pasteReadDelay) return;
            clock_.scheduleAfter(*pasteReadDelay, [this, alive = alive_] {
                if (!*alive) return;
                // The text is read when the delay ends, not at the key press: pressed at 1.0 with
                // a delay of 0.05, the paste gets what the pasteboard holds at 1.05.
                const QString text = pasteboard_.stringReadBy(this->pid).value_or(QString());
                pasted.append({text, clock_.now()});
                // Some programs put what they pasted on the clipboard again, as their own.
                if (reownsAfterPaste) pasteboard_.copyString(text, this->pid);
            });
        } else if (key.keyCode == keycode::Delete && key.flags == 0) {
            deletes.append(clock_.now());
        }
    });
}

FakeTargetApplication::~FakeTargetApplication() {
    *alive_ = false;
    keys_.removeListener(listener_);
}

void FakeTargetApplication::copy() {
    ++copyRequests;
    if (copyBehaviour == CopyBehaviour::ignores) return;
    // With ignoredCopies at 1, the first request only lowers it to 0 and the second copies;
    // copyRequests counts both.
    if (ignoredCopies > 0) {
        --ignoredCopies;
        return;
    }
    clock_.scheduleAfter(copyDelay, [this, alive = alive_] {
        if (!*alive) return;
        if (copyBehaviour == CopyBehaviour::copiesText) {
            pasteboard_.copyString(selection, pid);
            if (copiesAgainAfter) {
                clock_.scheduleAfter(*copiesAgainAfter, [this, alive = alive_] {
                    if (*alive) pasteboard_.copyString(selection, pid);
                });
            }
        } else {
            pasteboard_.copyItems({{{QStringLiteral("image/png"), QByteArray("\x89PNG", 4)}}}, pid);
        }
    });
}

void FakeTargetApplication::attachCopyMenuItem(FakeElement& item, AXError pressResult) {
    item.onAction(ax::PressAction, [this, pressResult, alive = alive_] {
        // The item may outlive this object, so the flag is tested before copy() runs.
        if (!*alive) return kAXErrorCannotComplete;
        if (pressResult == kAXErrorSuccess) copy();
        return pressResult;
    });
}

}  // namespace quenmar::test
