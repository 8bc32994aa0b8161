#include "app/rendering/AnswerLinkRoots.h"

namespace quenmar {

namespace {

class NoRoots final : public AnswerLinkRoots {
public:
    KnowledgeDocumentLinks::AppRoots current() const override { return {}; }
};

std::shared_ptr<const AnswerLinkRoots>& slot() {
    static std::shared_ptr<const AnswerLinkRoots> roots = std::make_shared<NoRoots>();
    return roots;
}

}  // namespace

const AnswerLinkRoots& AnswerLinkRoots::installed() {
    return *slot();
}

void AnswerLinkRoots::install(std::shared_ptr<const AnswerLinkRoots> roots) {
    slot() = roots ? std::move(roots) : std::make_shared<NoRoots>();
}

KnowledgeDocumentLinks::AppRoots PreferencesLinkRoots::current() const {
    return KnowledgeDocumentLinks::combined(KnowledgeDocumentLinks::load(preferences_),
                                            KnowledgeDocumentLinks::loadEngine(preferences_));
}

}  // namespace quenmar
