#pragma once

// Where answer renderers and the link opener get the document roots that local file links must lie in.
// The application installs the preferences-backed source at start; until then (and in tests that install
// nothing) there are no roots, so no local file link is clickable or opens.

#include "app/knowledge/core/KnowledgeDocumentLinks.h"

#include <memory>

namespace quenmar {

namespace platform {
class Preferences;
}

class AnswerLinkRoots {
public:
    virtual ~AnswerLinkRoots() = default;
    // The roots that count for links now, read afresh on every call.
    virtual KnowledgeDocumentLinks::AppRoots current() const = 0;

    // Main thread only.
    static const AnswerLinkRoots& installed();
    // Null puts back the empty source.
    static void install(std::shared_ptr<const AnswerLinkRoots> roots);
};

// The roots remembered in the preferences: the application's and the engine's, combined.
class PreferencesLinkRoots final : public AnswerLinkRoots {
public:
    explicit PreferencesLinkRoots(const platform::Preferences& preferences) : preferences_(preferences) {}
    KnowledgeDocumentLinks::AppRoots current() const override;

private:
    const platform::Preferences& preferences_;
};

}  // namespace quenmar
