#include "selection/CapturedText.h"

namespace quenmar {

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0B) || c == QChar(0x0C) ||
           c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

namespace {

// Where the trailing line breaks of `text` begin.
qsizetype endingStart(const QString& text) {
    qsizetype i = text.size();
    while (i > 0 && isLineBreak(text.at(i - 1))) --i;
    return i;
}

// The last line break of `text` when it ends with one: one character, or a CR LF pair.
qsizetype lastLineBreakLength(const QString& text) {
    if (text.endsWith(QStringLiteral("\r\n"))) return 2;
    return !text.isEmpty() && isLineBreak(text.back()) ? 1 : 0;
}

}  // namespace

QString withoutNul(QString text) {
    text.remove(QChar(0));
    return text;
}

CapturedText CapturedText::from(const QString& captured) {
    QString text = withoutNul(captured);
    // A C string's paragraph mark belongs to the program, which keeps it when the selection is replaced.
    if (captured.endsWith(QChar(0))) text.chop(lastLineBreakLength(text));
    return {text, text.mid(endingStart(text))};
}

QString CapturedText::fit(const QString& rewrite) const {
    const QString text = withoutNul(rewrite);
    const qsizetype end = endingStart(text);
    // A rewrite of nothing but line breaks is written as it came.
    if (end == 0) return text;
    return text.left(end) + ending;
}

}  // namespace quenmar
