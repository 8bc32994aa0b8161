#include "app/shell/DocxText.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace quenmar {
namespace {

const QString kMain = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kStrict = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

bool isWordElement(const QXmlStreamReader& xml, QLatin1String name) {
    return xml.name() == name && (xml.namespaceUri() == kMain || xml.namespaceUri() == kStrict);
}

}  // namespace

std::optional<QString> DocxText::read(const QString& path, Failure* failure, Limits limits) {
    auto fail = [failure](Failure why) -> std::optional<QString> {
        if (failure) *failure = why;
        return std::nullopt;
    };
    int openError = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &openError));
    if (!archive) return fail(Failure::unreadable);
    std::unique_ptr<zip_file_t, EntryCloser> part(zip_fopen(archive.get(), "word/document.xml", 0));
    if (!part) return fail(Failure::unreadable);

    QXmlStreamReader xml;
    QString text;
    bool inText = false;
    qint64 inflated = 0;
    char buffer[64 * 1024];
    bool ended = false;
    while (!ended) {
        const zip_int64_t count = zip_fread(part.get(), buffer, sizeof buffer);
        if (count < 0) return fail(Failure::unreadable);
        if (count == 0) {
            ended = true;
        } else {
            inflated += count;
            if (inflated > limits.partSize) return fail(Failure::unreadable);
            xml.addData(QByteArray(buffer, qsizetype(count)));
        }
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (isWordElement(xml, QLatin1String("t"))) {
                    inText = true;
                } else if (isWordElement(xml, QLatin1String("tab"))) {
                    text += QLatin1Char('\t');
                } else if (isWordElement(xml, QLatin1String("br")) ||
                           isWordElement(xml, QLatin1String("cr"))) {
                    text += QLatin1Char('\n');
                }
            } else if (token == QXmlStreamReader::EndElement) {
                if (isWordElement(xml, QLatin1String("t"))) {
                    inText = false;
                } else if (isWordElement(xml, QLatin1String("p"))) {
                    text += QLatin1Char('\n');
                }
            } else if (token == QXmlStreamReader::Characters && inText) {
                text += xml.text();
            }
            if (text.size() > limits.textLength) return fail(Failure::tooMuchText);
        }
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return fail(Failure::unreadable);
    }
    if (xml.hasError()) return fail(Failure::unreadable);
    return text;
}

}  // namespace quenmar
