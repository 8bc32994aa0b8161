#pragma once

// How long an answer the user wants. "normal" is the engine's default and is never sent.

#include "common/RawValues.h"
#include "platform/Preferences.h"

#include <QString>

namespace quenmar {

enum class AnswerDetail { brief, normal, detailed };

constexpr RawValueTable<AnswerDetail, 3> rawValueTable(AnswerDetail) {
    return {{{AnswerDetail::brief, "brief"},
             {AnswerDetail::normal, "normal"},
             {AnswerDetail::detailed, "detailed"}}};
}

// The answer-length pop-up: each choice's title and tool tip.
QString popUpTitle(AnswerDetail detail);
QString popUpToolTip(AnswerDetail detail);

// The user default holding the last choice.
inline const QString kAnswerDetailKey = QStringLiteral("assistAnswerDetail");

// The remembered choice; anything but one of the three raw values (or nothing) reads as `detailed`.
AnswerDetail storedAnswerDetail(const platform::Preferences& defaults);

}  // namespace quenmar
