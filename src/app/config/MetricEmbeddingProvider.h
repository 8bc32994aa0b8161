#pragma once

// Which service turns metric names into embeddings: none, the built-in model, or the organization's service.

#include <QString>

#include <array>
#include <optional>

namespace quenmar {

enum class MetricEmbeddingProvider { off, builtin, organization };

inline constexpr std::array<MetricEmbeddingProvider, 3> kAllMetricEmbeddingProviders{
    MetricEmbeddingProvider::off, MetricEmbeddingProvider::builtin, MetricEmbeddingProvider::organization};

QString rawValue(MetricEmbeddingProvider provider);
// Exact, case-sensitive.
std::optional<MetricEmbeddingProvider> metricEmbeddingProviderFromRawValue(const QString& raw);

}  // namespace quenmar
