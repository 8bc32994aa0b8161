#pragma once

// A second look at the document for a paste its check did not see arrive. The clipboard keeps the rewrite for
// a busy program a while longer (ClipboardHold), and such a program may paste it then, over its selection or
// (having lost it meanwhile) beside it. The text around the program's selection is read once right after the
// check, and read again when the hold has ended: what stands there then is what the person is told.
//
// Both reads are the few calls into the program that a paste's own check makes (the focused text element,
// else the bounded search of its windows, and the text around its selection): they block while the program
// answers, so the second one runs off the main thread wherever a window waits for it.

#include "platform/Accessibility.h"
#include "selection/PastedText.h"
#include "selection/WriteOutcome.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace quenmar {

class MacOSAccessibilityAdapter;

class LatePasteLook {
public:
    // Reads the text around the selection of `processIdentifier`'s focused text element now, which still
    // holds `selected` where the paste was not seen. A program whose text cannot be read there gives a look
    // that finds nothing to tell (LatePaste::Found::unseen).
    static std::shared_ptr<LatePasteLook> take(MacOSAccessibilityAdapter& adapter,
                                               std::int32_t processIdentifier, const QString& selected,
                                               const QString& replacement);

    // Reads the same element again: `late` with what stands there now.
    LatePaste lookAgain(LatePaste late) const;

    // What a read of the text around the selection after the paste shows, against the anchors read before
    // it (`before`, the read they came from, with the same reach).
    static LatePaste::Found found(const TextAround& now, const TextAround& before,
                                  const PasteAnchors& anchors, const QString& selected,
                                  const QString& replacement, bool targetRead);

    // How far either side of the selection both reads reach for `replacement`: as far as a paste's own check.
    static TextAround reachFor(const QString& replacement, platform::AXSelectionContext around = {});

private:
    platform::AXElementRef element_;
    std::optional<TextAround> before_;
    std::optional<PasteAnchors> anchors_;
    QString selected_;
    QString replacement_;
};

}  // namespace quenmar
