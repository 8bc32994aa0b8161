#include "app/shell/DocumentTextExtractor.h"

#include "app/shell/DocumentTextCollector.h"
#include "app/shell/DocxText.h"
#include "app/shell/HelperModule.h"
#include "app/shell/RtfText.h"
#include "app/shell/pdf/PdfTextModule.h"
#include "common/Utf8.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace quenmar {
namespace {

DocumentExtractionError systemError(const QString& path, const QString& reason) {
    return DocumentExtractionError::fileSystem(QStringLiteral("Could not read ") +
                                               QFileInfo(path).fileName() + QStringLiteral(": ") + reason +
                                               QLatin1Char('.'));
}

// Every surrogate in its pair.
bool surrogatesPaired(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (text.at(i).isSurrogate()) {
            return false;
        }
    }
    return true;
}

std::optional<QString> decodeStrictly(const QByteArray& bytes, QStringConverter::Encoding encoding) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError() || !surrogatesPaired(text)) return std::nullopt;
    return text;
}

Result<QByteArray, DocumentExtractionError> readWhole(const QString& path) {
    // Never more than the size limit, also when the file grew since its size was read.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return systemError(path, file.errorString());
    QByteArray bytes = file.read(DocumentTextExtractor::maximumFileSize + 1);
    if (bytes.size() > DocumentTextExtractor::maximumFileSize)
        return DocumentExtractionError(DocumentExtractionError::Case::fileTooLarge);
    if (file.error() != QFileDevice::NoError) return systemError(path, file.errorString());
    return bytes;
}

QString removingNuls(QString text) {
    text.remove(QChar(0));
    return text;
}

}  // namespace

const QStringList& DocumentTextExtractor::allowedExtensions() {
    static const QStringList extensions{QStringLiteral("txt"),      QStringLiteral("md"),
                                        QStringLiteral("markdown"), QStringLiteral("rtf"),
                                        QStringLiteral("pdf"),      QStringLiteral("docx")};
    return extensions;
}

Result<QString, DocumentExtractionError> DocumentTextExtractor::plainText(const QByteArray& bytes) {
    std::optional<QString> text = decodeStrictly(bytes, QStringConverter::Utf8);
    if (!text) {
        // UTF-16 only when the bytes say so: a byte-order mark, or NUL bytes (which text in one-byte
        // encodings does not hold). Without that check almost any even-length file would decode into
        // nonsense.
        const bool littleMark = bytes.startsWith("\xFF\xFE");
        const bool bigMark = bytes.startsWith("\xFE\xFF");
        if (littleMark || bigMark) {
            text = decodeStrictly(bytes.mid(2),
                                  littleMark ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        } else if (bytes.contains('\0')) {
            qsizetype odd = 0;
            qsizetype even = 0;
            for (qsizetype i = 0; i < bytes.size(); ++i) {
                if (bytes.at(i) == '\0') ++(i % 2 ? odd : even);
            }
            text = decodeStrictly(bytes, odd > even ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        }
        if (!text) return DocumentExtractionError(DocumentExtractionError::Case::unreadable);
    }
    if (text->startsWith(QChar(0xFEFF))) text->remove(0, 1);
    return *text;
}

std::optional<DocumentExtractionError> DocumentTextExtractor::pdfText(const QString& path,
                                                                      DocumentTextCollector& text) {
    // Loaded once, on the first PDF, and kept for the rest of the run.
    static const auto read = reinterpret_cast<pdf::ReadFunction>(
        HelperModule::function(pdf::moduleFileName, pdf::readFunctionName));
    using Case = DocumentExtractionError::Case;
    if (!read) return DocumentExtractionError(Case::unreadable);
    const pdf::PageSink sink{
        [](void* context) { return static_cast<DocumentTextCollector*>(context)->stopped(); },
        [](void* context, const QString& page) {
            auto* collected = static_cast<DocumentTextCollector*>(context);
            if (!collected->isEmpty()) collected->append(QStringLiteral("\n\n"));
            collected->append(page);
        },
        &text};
    switch (pdf::Outcome(read(path, maximumPages, sink))) {
        case pdf::Outcome::read:
            return std::nullopt;
        case pdf::Outcome::encrypted:
            return DocumentExtractionError(Case::encryptedPDF);
        case pdf::Outcome::tooManyPages:
            return DocumentExtractionError(Case::tooManyPages);
        case pdf::Outcome::unreadable:
            break;
    }
    return DocumentExtractionError(Case::unreadable);
}

Result<ExtractedDocument, DocumentExtractionError> DocumentTextExtractor::extract(
    const QString& path, const std::atomic_bool* cancelled) const {
    using Case = DocumentExtractionError::Case;
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return systemError(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(status.st_mode)) return DocumentExtractionError(Case::notAFile);
    if (!S_ISREG(status.st_mode)) return DocumentExtractionError(Case::notARegularFile);
    if (status.st_size > maximumFileSize) return DocumentExtractionError(Case::fileTooLarge);

    const QString extension = QFileInfo(path).suffix().toLower();
    DocumentTextCollector collector(maximumCharacters, cancelled);
    Result<QString, DocumentExtractionError> text = DocumentExtractionError(Case::unsupportedFormat);
    if (extension == QLatin1String("txt") || extension == QLatin1String("md") ||
        extension == QLatin1String("markdown")) {
        Result<QByteArray, DocumentExtractionError> bytes = readWhole(path);
        if (!bytes) return bytes.error();
        text = plainText(*bytes);
        if (text) {
            collector.append(std::move(*text));
            text = collector.take();
        }
    } else if (extension == QLatin1String("rtf")) {
        Result<QByteArray, DocumentExtractionError> bytes = readWhole(path);
        if (!bytes) return DocumentExtractionError(Case::unreadable);
        text = RtfText::read(*bytes, collector) ? Result<QString, DocumentExtractionError>(collector.take())
                                                : DocumentExtractionError(Case::unreadable);
    } else if (extension == QLatin1String("docx")) {
        text = DocxText::read(path, collector) ? Result<QString, DocumentExtractionError>(collector.take())
                                               : DocumentExtractionError(Case::unreadable);
    } else if (extension == QLatin1String("pdf")) {
        const std::optional<DocumentExtractionError> failure = pdfText(path, collector);
        text = failure ? Result<QString, DocumentExtractionError>(*failure) : collector.take();
    }
    // A reader the collector stopped has only part of the text.
    if (collector.cancelled()) return DocumentExtractionError(Case::cancelled);
    if (collector.tooMuchText()) return DocumentExtractionError(Case::tooMuchText);
    if (!text) return text.error();

    // An RTF escape or a PDF's text can name half a surrogate pair; the engine reads strict UTF-8.
    QString cleaned = withPairedSurrogates(removingNuls(std::move(*text)));
    if (cleaned.trimmed().isEmpty()) return DocumentExtractionError(Case::noReadableText);
    ExtractedDocument document = ExtractedDocument::make(QFileInfo(path).fileName(), std::move(cleaned));
    if (document.characterCount > maximumCharacters) return DocumentExtractionError(Case::tooMuchText);
    return document;
}

}  // namespace quenmar
