/*
 * Keeps two statics: the installed source of link roots, and a pointer to the outermost open
 * RenderingLinkRoots. While a rendering is open, lookups share the roots cached in it; otherwise
 * they ask the installed source.
 */
#include "app/rendering/AnswerLinkRoots.h"

namespace quenmar {

namespace {

class NoRoots final : public AnswerLinkRoots {
public:
    KnowledgeDocumentLinks::AppRoots current() const override { return {}; }
};

RenderingLinkRoots*& openRendering() {
    static RenderingLinkRoots* rendering = nullptr;
    return rendering;
}

std::shared_ptr<const AnswerLinkRoots>& installedRoots() {
    static std::shared_ptr<const AnswerLinkRoots> roots = std::make_shared<NoRoots>();
    return roots;
}

}  // namespace

const AnswerLinkRoots& AnswerLinkRoots::installed() {
    return *installedRoots();
}

void AnswerLinkRoots::install(std::shared_ptr<const AnswerLinkRoots> roots) {
    installedRoots() = roots ? std::move(roots) : std::make_shared<NoRoots>();
}

RenderingLinkRoots::RenderingLinkRoots() {
    // Only the outermost object registers; a nested one finds the pointer set and its own roots_
    // stays empty.
    if (!openRendering()) openRendering() = this;
}

RenderingLinkRoots::~RenderingLinkRoots() {
    // A nested object ending first must leave the outer one registered.
    if (openRendering() == this) openRendering() = nullptr;
}

KnowledgeDocumentLinks::ResolvedRoots RenderingLinkRoots::current() {
    RenderingLinkRoots* rendering = openRendering();
    if (!rendering) return KnowledgeDocumentLinks::ResolvedRoots(AnswerLinkRoots::installed().current());
    // Filled at the first request, so a rendering that asks for no roots never reads them.
    if (!rendering->roots_) rendering->roots_.emplace(AnswerLinkRoots::installed().current());
    return *rendering->roots_;
}

KnowledgeDocumentLinks::AppRoots PreferencesLinkRoots::current() const {
    return KnowledgeDocumentLinks::combined(KnowledgeDocumentLinks::load(preferences_),
                                            KnowledgeDocumentLinks::loadEngine(preferences_));
}

}  // namespace quenmar
