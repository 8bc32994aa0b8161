#pragma once

namespace quenmar {

// The keys of the Assist composer that its owner sees before the text area acts on them.
enum class AssistComposerCommand { moveUp, moveDown, insertTab, insertNewline, cancel };

}  // namespace quenmar
