#pragma once

// The plain text of an RTF document: paragraphs, tabs and special characters kept, formatting dropped,
// font tables, pictures and other destinations skipped. Bytes written as \'hh are read in the document's
// code page, \uN characters with their \ucN fallback skipped.

#include <QByteArray>
#include <QString>

#include <optional>

namespace quenmar {

struct RtfText {
    // Groups nested deeper than this make the document unreadable.
    static constexpr int maximumDepth = 256;

    // None when the bytes are not an RTF document this reader can follow.
    static std::optional<QString> read(const QByteArray& rtf);
};

}  // namespace quenmar
