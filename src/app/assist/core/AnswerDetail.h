#pragma once

// How long an answer the user wants. "normal" is the engine's default and is never sent.

#include "platform/Preferences.h"

#include <QString>

#include <array>
#include <optional>

namespace quenmar {

enum class AnswerDetail { brief, normal, detailed };

inline constexpr std::array<AnswerDetail, 3> kAllAnswerDetails{AnswerDetail::brief, AnswerDetail::normal,
                                                               AnswerDetail::detailed};

inline QString rawValue(AnswerDetail detail) {
    switch (detail) {
        case AnswerDetail::brief:
            return QStringLiteral("brief");
        case AnswerDetail::normal:
            return QStringLiteral("normal");
        case AnswerDetail::detailed:
            return QStringLiteral("detailed");
    }
    return {};
}

// Exact, case-sensitive.
inline std::optional<AnswerDetail> answerDetailFromRawValue(const QString& raw) {
    for (AnswerDetail detail : kAllAnswerDetails) {
        if (rawValue(detail) == raw) return detail;
    }
    return std::nullopt;
}

// The answer-length pop-up: each choice's title and tool tip.
QString popUpTitle(AnswerDetail detail);
QString popUpToolTip(AnswerDetail detail);

// The user default holding the last choice.
inline const QString kAnswerDetailKey = QStringLiteral("assistAnswerDetail");

// The remembered choice; anything but one of the three raw values (or nothing) reads as `detailed`.
AnswerDetail storedAnswerDetail(const platform::Preferences& defaults);

}  // namespace quenmar
