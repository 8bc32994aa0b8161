/*
 * Maps providers to text and back. The way back compares against rawValue(), so both directions
 * agree on the spelling.
 */
#include "app/config/MetricEmbeddingProvider.h"

namespace quenmar {

QString rawValue(MetricEmbeddingProvider provider) {
    switch (provider) {
        case MetricEmbeddingProvider::off:
            return QStringLiteral("off");
        case MetricEmbeddingProvider::builtin:
            return QStringLiteral("builtin");
        case MetricEmbeddingProvider::organization:
            return QStringLiteral("organization");
    }
    return {};
}

// The match is exact, letter case included: "builtin" is found, "Builtin" gives nothing.
std::optional<MetricEmbeddingProvider> metricEmbeddingProviderFromRawValue(const QString& raw) {
    for (MetricEmbeddingProvider provider : kAllMetricEmbeddingProviders) {
        if (rawValue(provider) == raw) return provider;
    }
    return std::nullopt;
}

}  // namespace quenmar
