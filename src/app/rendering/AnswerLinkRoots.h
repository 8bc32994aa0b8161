#pragma once

// Where answer renderers and the link opener get the document roots that local file links must lie in.
// The application installs the preferences-backed source at start; until then (and in tests that install
// nothing) there are no roots, so no local file link is clickable or opens.

#include "app/knowledge/core/KnowledgeDocumentLinks.h"

#include <memory>
#include <optional>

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

// The roots of one rendering: every file link of an answer is judged against the roots as they were read
// and resolved at its first file link, rather than reading and resolving them again for each link (an
// answer may hold thousands). Renderers open one for each answer they render; one opened inside another
// shares the outer one's roots. Clicks judge the file again, as it is then. Main thread only.
class RenderingLinkRoots {
public:
    RenderingLinkRoots();
    ~RenderingLinkRoots();
    RenderingLinkRoots(const RenderingLinkRoots&) = delete;
    RenderingLinkRoots& operator=(const RenderingLinkRoots&) = delete;

    // The roots of the rendering in progress; with none in progress, read and resolved afresh.
    static KnowledgeDocumentLinks::ResolvedRoots current();

private:
    std::optional<KnowledgeDocumentLinks::ResolvedRoots> roots_;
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
