#include "app/assistwindow/AssistAnswerAccent.h"

#include <memory>

namespace quenmar {

namespace {

int holders = 0;

}  // namespace

AssistAnswerAccentHolder::AssistAnswerAccentHolder(const platform::Preferences& defaults) {
    // Every window of the application reads the same preferences: the first one installs them.
    if (holders++ == 0) AnswerAccent::install(std::make_shared<AssistAnswerAccent>(defaults));
}

AssistAnswerAccentHolder::~AssistAnswerAccentHolder() {
    if (--holders == 0) AnswerAccent::install(nullptr);
}

}  // namespace quenmar
