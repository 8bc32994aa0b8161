#pragma once

// Takes the plain text out of a document chosen for a summary (TXT, Markdown, RTF, PDF or DOCX), on this
// machine; the file is only read. Blocking: run it off the main thread.

#include "app/config/ExtractedDocument.h"
#include "app/shell/DocumentExtractionError.h"
#include "common/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace quenmar {

class DocumentTextCollector;

// What the flow hands back to the main thread: the document, or the sentence to show.
using DocumentExtractionOutcome = Result<ExtractedDocument, QString>;

class DocumentTextExtractor {
public:
    static constexpr qint64 maximumFileSize = 50LL * 1024 * 1024;
    static constexpr qint64 maximumCharacters = 150000;
    // No summarizable text needs more pages than this: a page holds some thousand characters.
    static constexpr int maximumPages = 5000;

    // The file-name extensions the open panel offers, in its order.
    static const QStringList& allowedExtensions();

    // Reading stops as soon as the text passes `maximumCharacters` or `cancelled` (when given) turns true;
    // the answer is then `tooMuchText` or `cancelled`.
    Result<ExtractedDocument, DocumentExtractionError> extract(
        const QString& path, const std::atomic_bool* cancelled = nullptr) const;

    // The text of a plain-text file's bytes: UTF-8, else UTF-16 when a byte-order mark says so or the bytes
    // hold NULs (little-endian when most of them sit at odd offsets). A leading byte-order mark is dropped.
    static Result<QString, DocumentExtractionError> plainText(const QByteArray& bytes);

private:
    static std::optional<DocumentExtractionError> pdfText(const QString& path, DocumentTextCollector& text);
};

}  // namespace quenmar
