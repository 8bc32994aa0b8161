#pragma once

// What the text extractor read from a document chosen for a summary.

#include <QString>

namespace quenmar {

struct ExtractedDocument {
    QString fileName;  // the last path component of the file
    QString text;
    qint64 characterCount = 0;  // user-perceived characters of `text`
    qint64 wordCount = 0;       // runs of non-white-space characters of `text`

    friend bool operator==(const ExtractedDocument&, const ExtractedDocument&) = default;

    // The record for a text, with both counts filled in.
    static ExtractedDocument make(QString fileName, QString text);
    static qint64 countWords(const QString& text);
};

}  // namespace quenmar
