// Placeholder desktop used until the real backends are wired in: nothing is trusted, nothing is in front.
#include "platform/Desktop.h"

namespace quenmar::platform {
namespace {

// Both element lookups give null whatever they are asked for, so callers must test the result
// before using it.
class NoAccessibility final : public Accessibility {
public:
    bool isProcessTrusted(bool) override { return false; }
    AXElementRef systemWideElement() override { return nullptr; }
    AXElementRef applicationElement(std::int32_t) override { return nullptr; }
};

class NoWorkspace final : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    std::optional<RunningApplication> runningApplication(std::int32_t) override { return std::nullopt; }
    bool activate(std::int32_t) override { return false; }
};

// The change count is the only state kept here. Clearing advances it although there is nothing to
// clear, so a caller comparing counts sees a change, while a refused writeItems leaves it alone.
class NoPasteboard final : public Pasteboard {
public:
    std::int64_t changeCount() override { return count_; }
    std::int64_t clearContents() override { return ++count_; }
    QList<QStringList> itemTypes() override { return {}; }
    std::optional<QByteArray> data(int, const QString&) override { return std::nullopt; }
    bool writeItems(const QList<PasteboardItem>&) override { return false; }
    std::optional<QString> string() override { return std::nullopt; }

private:
    std::int64_t count_ = 0;
};

// One object fills both roles, which is why systemDesktop passes its address twice. The counters
// stay at 0, so comparing two readings shows no input.
class NoKeyEvents final : public KeyEventPoster, public InputCounters {
public:
    bool preflightPostEventAccess() override { return false; }
    bool requestPostEventAccess() override { return false; }
    bool postKeyPress(std::uint16_t, std::uint64_t, std::optional<std::int32_t>) override { return false; }
    std::uint32_t counter(InputEventType) override { return 0; }
};

}  // namespace

Desktop systemDesktop() {
    // Desktop is given addresses, so these objects must outlive the call. Being static, they are
    // also the same for each caller: a clearContents through one Desktop shows in the changeCount
    // of another.
    static NoAccessibility accessibility;
    static NoWorkspace workspace;
    static NoPasteboard pasteboard;
    static NoKeyEvents keys;
    return Desktop{&accessibility, &workspace, &pasteboard, &keys, &keys, &systemClock()};
}

}  // namespace quenmar::platform
