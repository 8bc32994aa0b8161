#pragma once

// How long an answer the user wants. "normal" is the engine's default and is never sent.

#include "common/RawValues.h"

namespace quenmar {

enum class AnswerDetail { brief, normal, detailed };

constexpr RawValueTable<AnswerDetail, 3> rawValueTable(AnswerDetail) {
    return {{{AnswerDetail::brief, "brief"},
             {AnswerDetail::normal, "normal"},
             {AnswerDetail::detailed, "detailed"}}};
}

}  // namespace quenmar
