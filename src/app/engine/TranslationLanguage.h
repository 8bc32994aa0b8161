#pragma once

// The languages a translation may target. The raw value is what the engine receives after "--language".

#include <QString>

#include <array>
#include <optional>

namespace quenmar {

enum class TranslationLanguage { english, spanish };

inline constexpr std::array<TranslationLanguage, 2> kAllTranslationLanguages{TranslationLanguage::english,
                                                                             TranslationLanguage::spanish};

inline QString rawValue(TranslationLanguage language) {
    switch (language) {
        case TranslationLanguage::english:
            return QStringLiteral("english");
        case TranslationLanguage::spanish:
            return QStringLiteral("spanish");
    }
    return {};
}

// Exact, case-sensitive: "Spanish" is no language.
inline std::optional<TranslationLanguage> translationLanguageFromRawValue(const QString& raw) {
    for (TranslationLanguage language : kAllTranslationLanguages) {
        if (rawValue(language) == raw) return language;
    }
    return std::nullopt;
}

}  // namespace quenmar
