#pragma once

// The plain text of a Word (DOCX) document's body: runs of text, tabs, line breaks and paragraph ends. The
// body part is inflated and read piece by piece, so a compressed part that expands beyond all reason
// cannot exhaust memory.

#include <QString>

#include <optional>

namespace quenmar {

struct DocxTextLimits {
    // The body part is read no further than this many inflated bytes.
    qint64 partSize = 256LL * 1024 * 1024;
    // Reading stops once the text holds this many UTF-16 units: far beyond what a summary accepts.
    qsizetype textLength = 16 * 1024 * 1024;
};

struct DocxText {
    using Limits = DocxTextLimits;

    enum class Failure { unreadable, tooMuchText };

    // The text, or why there is none: a part beyond its limit is unreadable, a text beyond its limit too
    // much text.
    static std::optional<QString> read(const QString& path, Failure* failure = nullptr, Limits limits = {});
};

}  // namespace quenmar
