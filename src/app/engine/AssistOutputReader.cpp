#include "app/engine/AssistOutputReader.h"

#include "app/engine/ProgressMarker.h"

namespace quenmar {

bool AssistOutputReader::isProgressLine(QByteArrayView line) {
    // Result lines and lines that are not JSON rarely spell the word; only lines that do (or could, through
    // an escape) are decoded.
    if (!line.contains(QByteArrayView("progress")) && !line.contains('\\')) return false;
    return ProgressMarker::marksProgress(line.toByteArray());
}

void AssistOutputReader::feed(QByteArrayView chunk) {
    qsizetype start = 0;
    qsizetype newline = chunk.indexOf('\n');
    if (newline < 0) {
        buffer_.append(chunk);
        return;
    }
    // The first line may have begun in an earlier chunk.
    if (!buffer_.isEmpty()) {
        buffer_.append(chunk.first(newline));
        const QByteArray line = std::exchange(buffer_, QByteArray());
        consume(line);
        start = newline + 1;
        newline = chunk.indexOf('\n', start);
    }
    // Whole lines are handled in place, without copying.
    while (newline >= 0) {
        consume(chunk.sliced(start, newline - start));
        start = newline + 1;
        newline = chunk.indexOf('\n', start);
    }
    if (start < chunk.size()) buffer_.append(chunk.sliced(start));
}

QByteArray AssistOutputReader::finish() {
    if (!buffer_.isEmpty()) {
        const QByteArray line = std::exchange(buffer_, QByteArray());
        consume(line);
    }
    return result_;
}

void AssistOutputReader::consume(QByteArrayView line) {
    if (line.isEmpty()) return;
    if (onLine_) onLine_(line);
    if (!isProgressLine(line)) result_ = line.toByteArray();
}

}  // namespace quenmar
