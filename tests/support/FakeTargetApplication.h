#pragma once

// FakeTargetApplication: the application on the other side of the keyboard-and-clipboard route.
//
//   FakeTargetApplication target(clock, keys, pasteboard, 42);
//   target.selection = "picked text";        // what a copy puts on the pasteboard
//   target.copyDelay = 0.05;                  // how long after Command-C (or a menu press) it does so
//   target.copyBehaviour = CopyBehaviour::ignores;          // never reacts
//   target.copyBehaviour = CopyBehaviour::copiesWithoutText; // writes an item without plain text
//   target.ignoredCopies = 1;                 // the first copy request is ignored, later ones work
//   target.pasteReadDelay = 0.05;             // Command-V reads the pasteboard's text after this delay
//   target.pasteReadDelay.reset();            // ... or never reads it
//   target.reownsAfterPaste = true;           // puts what it pasted on the clipboard again, as its own
//   target.copiesAgainAfter = 0.1;            // takes the clipboard back with its copy this much later
//   target.attachCopyMenuItem(*menuItem);     // pressing that fake menu item copies too
//
// It reacts to keys posted to the whole session or to its own process. What it pasted is in `pasted`
// (text and time), and every Delete press in `deletes`. It stops reacting when destroyed.

#include "support/FakeAccessibility.h"
#include "support/FakeClock.h"
#include "support/FakeKeyEvents.h"
#include "support/FakePasteboard.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace quenmar::test {

class FakeTargetApplication {
public:
    enum class CopyBehaviour { copiesText, copiesWithoutText, ignores };

    FakeTargetApplication(FakeClock& clock, FakeKeyEvents& keys, FakePasteboard& pasteboard,
                          std::int32_t pid);
    ~FakeTargetApplication();
    FakeTargetApplication(const FakeTargetApplication&) = delete;
    FakeTargetApplication& operator=(const FakeTargetApplication&) = delete;

    // What a copy request does (Command-C or the Copy menu item).
    void copy();
    void attachCopyMenuItem(FakeElement& item, platform::AXError pressResult = platform::kAXErrorSuccess);

    std::int32_t pid;
    QString selection;
    double copyDelay = 0.05;
    CopyBehaviour copyBehaviour = CopyBehaviour::copiesText;
    int ignoredCopies = 0;
    std::optional<double> pasteReadDelay = 0.05;
    bool reownsAfterPaste = false;
    std::optional<double> copiesAgainAfter;

    int copyRequests = 0;
    QList<QPair<QString, double>> pasted;
    QList<double> deletes;

private:
    FakeClock& clock_;
    FakeKeyEvents& keys_;
    FakePasteboard& pasteboard_;
    int listener_ = 0;
    // Cleared on destruction so that copies and pastes still scheduled on the clock do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quenmar::test
