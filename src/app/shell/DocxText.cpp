#include "app/shell/DocxText.h"

#include "app/shell/DocumentTextCollector.h"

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

bool DocxText::read(const QString& path, DocumentTextCollector& text, Limits limits) {
    int openError = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &openError));
    if (!archive) return false;
    std::unique_ptr<zip_file_t, EntryCloser> part(zip_fopen(archive.get(), "word/document.xml", 0));
    if (!part) return false;

    QXmlStreamReader xml;
    bool inText = false;
    qint64 inflated = 0;
    char buffer[64 * 1024];
    bool ended = false;
    while (!ended) {
        if (text.stopped()) return true;
        const zip_int64_t count = zip_fread(part.get(), buffer, sizeof buffer);
        if (count < 0) return false;
        if (count == 0) {
            ended = true;
        } else {
            inflated += count;
            if (inflated > limits.partSize) return false;
            xml.addData(QByteArray(buffer, qsizetype(count)));
        }
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            bool goesOn = true;
            if (token == QXmlStreamReader::StartElement) {
                if (isWordElement(xml, QLatin1String("t"))) {
                    inText = true;
                } else if (isWordElement(xml, QLatin1String("tab"))) {
                    goesOn = text.append(QLatin1Char('\t'));
                } else if (isWordElement(xml, QLatin1String("br")) ||
                           isWordElement(xml, QLatin1String("cr"))) {
                    goesOn = text.append(QLatin1Char('\n'));
                }
            } else if (token == QXmlStreamReader::EndElement) {
                if (isWordElement(xml, QLatin1String("t"))) {
                    inText = false;
                } else if (isWordElement(xml, QLatin1String("p"))) {
                    goesOn = text.append(QLatin1Char('\n'));
                }
            } else if (token == QXmlStreamReader::Characters && inText) {
                goesOn = text.append(xml.text());
            }
            if (!goesOn) return true;
        }
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) return false;
    }
    return !xml.hasError();
}

}  // namespace quenmar
