#pragma once

// What an Assist window's notes say about keeping its conversation: kept on this computer and opened again
// from History (Tabs in Ask and keeping on), kept while History is out of reach (Tabs in Ask off, a
// conversation saved before goes on being saved), or not kept.

namespace quenmar {

enum class AssistKeeping { notKept, kept, keptWithoutHistory };

}  // namespace quenmar
