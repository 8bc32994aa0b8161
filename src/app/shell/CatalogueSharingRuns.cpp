#include "app/shell/CatalogueSharingRuns.h"

#include "app/extensions/ExtensionCatalog.h"

namespace quenmar {

CatalogueSharingRuns::CatalogueSharingRuns(std::shared_ptr<ExtensionRuns> runs,
                                           std::function<void(ExtensionCatalogState)> shared)
    : runs_(std::move(runs)), shared_(std::move(shared)) {}

void CatalogueSharingRuns::runExtension(const QStringList& arguments, std::optional<QByteArray> input,
                                        ConnectionSecrets secrets, bool keepOutputOnFailure,
                                        ExtensionCompletion completion) {
    if (arguments == QStringList{QStringLiteral("extensions")}) {
        completion = [shared = shared_,
                      completion = std::move(completion)](Result<QString, ExtensionRunError> output) {
            if (output) {
                if (auto state = ExtensionCatalog::decode(output.value())) shared(std::move(state.value()));
            }
            completion(std::move(output));
        };
    }
    runs_->runExtension(arguments, std::move(input), std::move(secrets), keepOutputOnFailure,
                        std::move(completion));
}

void CatalogueSharingRuns::runExtensionStreaming(const QStringList& arguments,
                                                 std::optional<QByteArray> input, ConnectionSecrets secrets,
                                                 std::function<void(const QString& line)> onLine,
                                                 std::function<void(std::shared_ptr<RunningEngine>)> onStart,
                                                 ExtensionCompletion completion) {
    runs_->runExtensionStreaming(arguments, std::move(input), std::move(secrets), std::move(onLine),
                                 std::move(onStart), std::move(completion));
}

ExtensionRuns::ExtensionCompletion CatalogueSharingRuns::noteChange(const QStringList& arguments,
                                                                    ExtensionCompletion completion) {
    return runs_->noteChange(arguments, std::move(completion));
}

QString CatalogueSharingRuns::readGeneration(const QStringList& arguments) {
    return runs_->readGeneration(arguments);
}

void CatalogueSharingRuns::advanceReadEpoch() {
    runs_->advanceReadEpoch();
}

const std::shared_ptr<ConnectionSecretStoring>& CatalogueSharingRuns::connectionSecrets() const {
    return runs_->connectionSecrets();
}

}  // namespace quenmar
