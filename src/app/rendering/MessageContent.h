#pragma once

// What a transcript bubble shows.

namespace quenmar {

// The kinds of message; saved transcripts name them "you", "quenmar", "note" and "output".
enum class MessageRole { you, quenmar, note, output };

}  // namespace quenmar
