#pragma once

// The main runner as the settings window gets it: every call goes to the runner unchanged, and each
// catalogue the engine lists there (the Extensions page's reads) is handed to `shared` as well, so that the
// application's copy follows the page's read instead of reading the catalogue again.

#include "app/engine/ExtensionRuns.h"
#include "app/extensions/core/ExtensionCatalogState.h"

#include <functional>
#include <memory>

namespace quenmar {

class CatalogueSharingRuns final : public ExtensionRuns {
public:
    // `shared` gets each catalogue that decoded, on the thread the run completes on; a failed read is not
    // passed on.
    CatalogueSharingRuns(std::shared_ptr<ExtensionRuns> runs,
                         std::function<void(ExtensionCatalogState)> shared);

    void runExtension(const QStringList& arguments, std::optional<QByteArray> input,
                      ConnectionSecrets secrets, bool keepOutputOnFailure,
                      ExtensionCompletion completion) override;
    void runExtensionStreaming(const QStringList& arguments, std::optional<QByteArray> input,
                               ConnectionSecrets secrets, std::function<void(const QString& line)> onLine,
                               std::function<void(std::shared_ptr<RunningEngine>)> onStart,
                               ExtensionCompletion completion) override;
    ExtensionCompletion noteChange(const QStringList& arguments, ExtensionCompletion completion) override;
    QString readGeneration(const QStringList& arguments) override;
    void advanceReadEpoch() override;
    const std::shared_ptr<ConnectionSecretStoring>& connectionSecrets() const override;

private:
    std::shared_ptr<ExtensionRuns> runs_;
    std::function<void(ExtensionCatalogState)> shared_;
};

}  // namespace quenmar
