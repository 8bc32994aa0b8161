#include "app/shell/DocumentExtractionError.h"

namespace quenmar {

QString DocumentExtractionError::message() const {
    switch (kind_) {
        case Case::unsupportedFormat:
            return QStringLiteral("Choose a TXT, Markdown, RTF, PDF, or DOCX document.");
        case Case::notAFile:
            return QStringLiteral("Choose a document file, not a folder.");
        case Case::notARegularFile:
            return QStringLiteral("Choose a document file, not a pipe or device.");
        case Case::fileTooLarge:
            return QStringLiteral("The selected file is larger than the 50 MB safety limit.");
        case Case::unreadable:
            return QStringLiteral("Quenmar could not read text from the selected document.");
        case Case::encryptedPDF:
            return QStringLiteral("Unlock the PDF before asking Quenmar to summarize it.");
        case Case::noReadableText:
            return QStringLiteral(
                "The selected document does not contain readable text. Scanned PDFs require OCR first.");
        case Case::tooMuchText:
            return QStringLiteral(
                "The document contains more than 150,000 characters. Summarize a smaller document or "
                "section.");
        case Case::tooManyPages:
            return QStringLiteral(
                "The document has more than 5,000 pages. Summarize a smaller document or section.");
        case Case::cancelled:
            return QStringLiteral("Reading the document was cancelled.");
        case Case::fileSystem:
            break;
    }
    return message_;
}

}  // namespace quenmar
