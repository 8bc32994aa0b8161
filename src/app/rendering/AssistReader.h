#pragma once

// Whether answers are shown in the reader layout.

namespace quenmar::AssistReader {

// On when rich answers are on and QUENMAR_READER_ANSWERS, lower-cased, is not "0", "off", "false" or "no";
// read on every call. Every bubble, activity and evidence block is made with it.
bool enabled();

}  // namespace quenmar::AssistReader
