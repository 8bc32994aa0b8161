#pragma once

// The languages a translation may target. The raw value is what the engine receives after "--language".

#include "common/RawValues.h"

namespace quenmar {

enum class TranslationLanguage { english, spanish };

// Parsing is exact: "Spanish" is no language.
constexpr RawValueTable<TranslationLanguage, 2> rawValueTable(TranslationLanguage) {
    return {{{TranslationLanguage::english, "english"}, {TranslationLanguage::spanish, "spanish"}}};
}

}  // namespace quenmar
