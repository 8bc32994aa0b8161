#include "selection/LatePasteLook.h"

#include "selection/MacOSAccessibilityAdapter.h"
#include "selection/PasteboardConsumptionTracker.h"

namespace quenmar {

using platform::AXElementRef;
using platform::AXSelectionContext;
using platform::kAXErrorSuccess;

namespace {

// The focused text element of the program, where it is the program's own (accessibility may know a sandboxed
// program by another of its numbers), else the text element a search of its windows finds.
AXElementRef focusedTextOf(MacOSAccessibilityAdapter& adapter, std::int32_t processIdentifier) {
    const platform::Desktop& desktop = adapter.desktop();
    const AXElementRef application = desktop.accessibility->applicationElement(processIdentifier);
    if (!application) return nullptr;
    const platform::AXResult focused = application->copyAttributeValue(platform::ax::FocusedUIElement);
    if (focused.ok()) {
        if (const auto* element = std::get_if<AXElementRef>(&focused.value); element && *element) {
            std::int32_t owner = 0;
            if ((*element)->processIdentifier(owner) == kAXErrorSuccess &&
                PasteboardConsumptionTracker::isProcess({owner}, processIdentifier,
                                                        desktop.workspace->processNumbers(processIdentifier)))
                return *element;
        }
    }
    return adapter.findFocusedTextDescendant(application);
}

}  // namespace

TextAround LatePasteLook::reachFor(const QString& replacement, AXSelectionContext around) {
    // After a paste the caret stands after the replacement: it is read in full before the caret.
    const qsizetype reach = kPasteAnchorLength + kPasteMovedBy;
    return TextAround{std::move(around), replacement.size() + reach, reach};
}

std::shared_ptr<LatePasteLook> LatePasteLook::take(MacOSAccessibilityAdapter& adapter,
                                                   std::int32_t processIdentifier, const QString& selected,
                                                   const QString& replacement) {
    auto look = std::make_shared<LatePasteLook>();
    look->selected_ = selected;
    look->replacement_ = replacement;
    look->element_ = focusedTextOf(adapter, processIdentifier);
    if (!look->element_) return look;
    TextAround read = reachFor(replacement);
    if (look->element_->copySelectionContext(read.beforeLimit, read.afterLimit, read.around) !=
        kAXErrorSuccess)
        return look;
    look->anchors_ = pasteAnchors(read, selected);
    look->before_ = std::move(read);
    return look;
}

LatePaste LatePasteLook::lookAgain(LatePaste late) const {
    late.found = LatePaste::Found::unseen;
    if (!element_ || !anchors_ || !before_) return late;
    TextAround now = reachFor(replacement_);
    if (element_->copySelectionContext(now.beforeLimit, now.afterLimit, now.around) != kAXErrorSuccess)
        return late;
    late.found = found(now, *before_, *anchors_, selected_, replacement_, late.targetRead);
    return late;
}

LatePaste::Found LatePasteLook::found(const TextAround& now, const TextAround& before,
                                      const PasteAnchors& anchors, const QString& selected,
                                      const QString& replacement, bool targetRead) {
    if (holdsPastedReplacement(now, anchors, replacement, targetRead, before.around))
        return LatePaste::Found::inPlace;
    // A program that lost the selection meanwhile pastes at its caret: right before or right after the
    // person's text, which stays.
    if (holdsPastedReplacement(now, anchors, selected + replacement) ||
        holdsPastedReplacement(now, anchors, replacement + selected))
        return LatePaste::Found::beside;
    // The person's text as it was, with its own text around it: the rewrite arrived nearby, or nowhere near.
    if (holdsPastedReplacement(now, anchors, selected)) {
        return holdsReplacementElsewhere(now, before, replacement) ? LatePaste::Found::beside
                                                                   : LatePaste::Found::absent;
    }
    return LatePaste::Found::unseen;
}

}  // namespace quenmar
