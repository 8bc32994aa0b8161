#pragma once

// The Assist window's accent palette as answer rendering's source of accent colours. Installed while an
// Assist window exists, so that answers take the accent the user chose.

#include "app/rendering/AnswerAccent.h"
#include "platform/Preferences.h"

namespace quenmar {

class AssistAnswerAccent final : public AnswerAccent {
public:
    explicit AssistAnswerAccent(const platform::Preferences& defaults) : defaults_(defaults) {}

    QColor color(AssistAccentPalette::Role role, const QPalette& palette) const override {
        return AssistAccentPalette::color(role, defaults_, palette);
    }

private:
    const platform::Preferences& defaults_;
};

// Installs the Assist accent for `defaults` while at least one holder lives; the last to go puts the
// default back. Every window holds one. Main thread only.
class AssistAnswerAccentHolder {
public:
    explicit AssistAnswerAccentHolder(const platform::Preferences& defaults);
    ~AssistAnswerAccentHolder();
    AssistAnswerAccentHolder(const AssistAnswerAccentHolder&) = delete;
    AssistAnswerAccentHolder& operator=(const AssistAnswerAccentHolder&) = delete;
};

}  // namespace quenmar
