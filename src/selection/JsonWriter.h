#pragma once

// The bytes of every JSON document the library hands out, in the platform's pretty-printed, key-sorted
// form:
//
//   {
//     "key" : "value",
//     "list" : [
//       1
//     ],
//     "none" : [
//
//     ]
//   }
//
// Two spaces per level; "key" : value with a space on each side of the colon; keys sorted by their UTF-8
// bytes at every level; no line feed after the closing bracket. Empty arrays and objects keep the pretty
// printer's usual shape, an opening bracket, an empty line and the closing bracket at the parent's
// indentation ("[\n\n]" at the top level, "[\n\n  ]" one level down), as the platform's encoder writes them.
// Strings: quote and backslash escaped; \b \f \n \r \t; other control characters as \u00xx (lower-case
// hex); everything else, non-ASCII included, as UTF-8 (an unpaired surrogate becomes U+FFFD). A slash is
// written as \/ unless slashes are left unescaped.

#include <QByteArray>
#include <QJsonValue>

namespace quenmar::JsonWriter {

struct Options {
    bool escapeSlashes = true;
};

QByteArray prettySorted(const QJsonValue& value, Options options = {});

}  // namespace quenmar::JsonWriter
