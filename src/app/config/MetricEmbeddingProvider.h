#pragma once

// Which service turns metric names into embeddings: none, the built-in model, or the organization's service.

#include "common/RawValues.h"

namespace quenmar {

enum class MetricEmbeddingProvider { off, builtin, organization };

constexpr RawValueTable<MetricEmbeddingProvider, 3> rawValueTable(MetricEmbeddingProvider) {
    return {{{MetricEmbeddingProvider::off, "off"},
             {MetricEmbeddingProvider::builtin, "builtin"},
             {MetricEmbeddingProvider::organization, "organization"}}};
}

}  // namespace quenmar
