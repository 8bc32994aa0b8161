#pragma once

// The plain text of an RTF document: paragraphs, tabs and special characters kept, formatting dropped,
// font tables, pictures and other destinations skipped. Bytes written as \'hh are read in the document's
// code page (one decoder per code page), \uN characters with their \ucN fallback skipped.

#include <QByteArray>
#include <QString>

#include <optional>

namespace quenmar {

class DocumentTextCollector;

struct RtfText {
    // Groups nested deeper than this make the document unreadable.
    static constexpr int maximumDepth = 256;

    // Reads the text into `text`, stopping early when the collector says so. False when the bytes are not
    // an RTF document this reader can follow.
    static bool read(const QByteArray& rtf, DocumentTextCollector& text);
    // The whole text, without a bound; none when the bytes are not an RTF document this reader can follow.
    static std::optional<QString> read(const QByteArray& rtf);
};

}  // namespace quenmar
