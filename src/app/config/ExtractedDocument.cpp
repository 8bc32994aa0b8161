/*
 * Builds the record of an extracted text, counting characters and words once, when the record is
 * made.
 */
#include "app/config/ExtractedDocument.h"

#include "common/Graphemes.h"

#include <QList>
#include <QStringView>

namespace quenmar {

ExtractedDocument ExtractedDocument::make(QString fileName, QString text) {
    ExtractedDocument document;
    // Both counts must precede the move of the text below.
    document.characterCount = quenmar::characterCount(text);
    document.wordCount = countWords(text);
    document.fileName = std::move(fileName);
    document.text = std::move(text);
    return document;
}

qint64 ExtractedDocument::countWords(const QString& text) {
    qint64 count = 0;
    bool inWord = false;
    for (const uint codePoint : QStringView(text).toUcs4()) {
        const bool space = QChar::isSpace(codePoint);
        // A word counts at its first character: "a  b" gives 2.
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

}  // namespace quenmar
