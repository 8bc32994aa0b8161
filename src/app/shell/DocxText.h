#pragma once

// The plain text of a Word (DOCX) document's body: runs of text, tabs, line breaks and paragraph ends. The
// body part is inflated and read piece by piece into a collector that stops the reading once the text is
// more than a summary takes or the user cancelled, so a compressed part that expands beyond all reason
// cannot exhaust memory or time.

#include <QString>

namespace quenmar {

class DocumentTextCollector;

struct DocxTextLimits {
    // The body part is read no further than this many inflated bytes: room for the markup around the
    // most text a summary takes, even when every few characters carry their own formatting.
    qint64 partSize = 16LL * 1024 * 1024;
};

struct DocxText {
    using Limits = DocxTextLimits;

    // Reads the body's text into `text`. False when the document is unreadable (no Word body, broken
    // markup, a body part beyond its limit); true also when the collector stopped the reading.
    static bool read(const QString& path, DocumentTextCollector& text, Limits limits = {});
};

}  // namespace quenmar
