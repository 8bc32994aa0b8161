/*
 * Turns the body part of a Word archive into plain text while a separately loaded module inflates
 * it. The module hands each inflated chunk to a callback, which feeds a streaming XML reader and
 * passes the text it finds to the collector. One reading object carries the parser, the byte count
 * and the flags across chunks, and the final answer is drawn from those flags and the module's
 * outcome.
 */
#include "app/shell/DocxText.h"

#include "app/shell/DocumentTextCollector.h"
#include "app/shell/HelperModule.h"
#include "app/shell/zip/ZipPartModule.h"

#include <QFile>
#include <QXmlStreamReader>

namespace quenmar {
namespace {

const QString kWordMain = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kWordStrict = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");

// The namespace is compared along with the local name, so the document's prefix does not matter
// and a drawing's own t element is not taken for Word text.
bool isWordElement(const QXmlStreamReader& xml, QLatin1String name) {
    return xml.name() == name && (xml.namespaceUri() == kWordMain || xml.namespaceUri() == kWordStrict);
}

// The body part as it is inflated, piece by piece.
struct DocxBodyReading {
    DocumentTextCollector& text;
    DocxTextLimits limits;
    QXmlStreamReader xml;
    // Kept across chunks, because a text element can begin in one chunk and end in a later one.
    bool inText = false;
    qint64 inflated = 0;
    bool failed = false;
    bool stopped = false;

    // False ends the reading: the collector stopped it, or the part is beyond its limit or broken.
    bool take(const char* data, qint64 size) {
        if (text.stopped()) return !(stopped = true);
        inflated += size;
        // Checked before parsing: with the default limit a total of 16777216 bytes still passes,
        // and one more fails the reading without its chunk being parsed.
        if (inflated > limits.partSize) return !(failed = true);
        xml.addData(QByteArray(data, qsizetype(size)));
        while (!xml.atEnd()) {
            if (!takeToken(xml.readNext())) return !(stopped = true);
        }
        // Running out of input between chunks is reported as a premature end, which the next
        // addData lifts; any other error is final.
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return !(failed = true);
        return true;
    }

    // False once the collector has all it takes.
    bool takeToken(QXmlStreamReader::TokenType token) {
        if (token == QXmlStreamReader::StartElement) {
            if (isWordElement(xml, QLatin1String("t"))) {
                inText = true;
            } else if (isWordElement(xml, QLatin1String("tab"))) {
                return text.append(QLatin1Char('\t'));
            } else if (isWordElement(xml, QLatin1String("br")) || isWordElement(xml, QLatin1String("cr"))) {
                return text.append(QLatin1Char('\n'));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (isWordElement(xml, QLatin1String("t"))) {
                inText = false;
            } else if (isWordElement(xml, QLatin1String("p"))) {
                return text.append(QLatin1Char('\n'));
            }
        } else if (token == QXmlStreamReader::Characters && inText) {
            return text.append(xml.text());
        }
        return true;
    }
};

}  // namespace

bool DocxText::read(const QString& path, DocumentTextCollector& text, Limits limits) {
    // Looked up on the first call only; a failed lookup is remembered as well, so later calls
    // return false too.
    static const auto readPart = reinterpret_cast<zippart::ReadFunction>(
        HelperModule::function(zippart::moduleFileName, zippart::readFunctionName));
    if (!readPart) return false;
    DocxBodyReading reading{text, limits, {}};
    const zippart::ChunkSink sink{[](void* context, const char* data, qint64 size) {
                                      return static_cast<DocxBodyReading*>(context)->take(data, size);
                                  },
                                  &reading};
    const auto outcome =
        zippart::Outcome(readPart(QFile::encodeName(path).constData(), "word/document.xml", sink));
    if (outcome != zippart::Outcome::read || reading.failed) return false;
    // A reading the collector stopped is whole as far as it goes; otherwise the body must have ended.
    return reading.stopped || !reading.xml.hasError();
}

}  // namespace quenmar
