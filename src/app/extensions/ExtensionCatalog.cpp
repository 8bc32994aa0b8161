#include "app/extensions/ExtensionCatalog.h"

namespace quenmar {

void ExtensionCatalog::state(ExtensionRuns& runs, Completion completion) {
    runs.runExtension({QStringLiteral("extensions")}, std::nullopt, {}, false,
                      [completion = std::move(completion)](Result<QString, ExtensionRunError> output) {
                          if (!output) {
                              completion(output.error());
                              return;
                          }
                          completion(decode(output.value()));
                      });
}

Result<ExtensionCatalogState, ExtensionRunError> ExtensionCatalog::decode(const QString& output) {
    const std::optional<ExtensionCatalogResponse> response =
        decodeJsonDocument<ExtensionCatalogResponse>(output.toUtf8());
    if (!response) {
        return ExtensionRunError(ExtensionFailure::failed(
            output.isEmpty() ? QStringLiteral("The engine listed no extensions.") : output));
    }
    return ExtensionCatalogState{response->extensions, response->managed, response->reason};
}

}  // namespace quenmar
