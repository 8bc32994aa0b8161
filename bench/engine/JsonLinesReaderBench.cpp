// The JSON-lines reader over a 50 MB stream of progress lines, fed in pipe-sized chunks as the engine
// process frame feeds it. Target: under one second.

#include "app/engine/AssistOutputReader.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace quenmar;

int main() {
    constexpr qsizetype kStreamBytes = 50 * 1024 * 1024;
    constexpr qsizetype kChunk = 64 * 1024;
    QByteArray stream;
    // The spare 256 bytes take the progress line that crosses the limit and the result line, so
    // the buffer is not reallocated while it is filled.
    stream.reserve(kStreamBytes + 256);
    for (qint64 i = 0; stream.size() < kStreamBytes; ++i) {
        // The detail holds both a JSON escape and a raw two-byte UTF-8 character, and the growing
        // number shifts the line lengths.
        stream += "{\"type\":\"progress\",\"requestID\":\"3f2c\",\"status\":\"thinking\",\"number\":" +
                  QByteArray::number(i) +
                  ",\"detail\":\"Reading the table sizes of pg/main \\u2014 caf\xc3\xa9\"}\n";
    }
    stream += "{\"answer\":\"done\"}\n";

    std::vector<double> seconds;
    qint64 lines = 0;
    QByteArray result;
    for (int round = 0; round < 5; ++round) {
        lines = 0;
        const auto start = std::chrono::steady_clock::now();
        // Each round gets a new reader, so no state carries over.
        AssistOutputReader reader([&lines](QByteArrayView) { ++lines; });
        for (qsizetype at = 0; at < stream.size(); at += kChunk) {
            // Chunk borders pay no heed to line ends, so the reader has to join split lines. The
            // last chunk is cut to what remains.
            reader.feed(QByteArrayView(stream).sliced(at, std::min(kChunk, stream.size() - at)));
        }
        result = reader.finish();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("stream: %.1f MB, %lld lines, result line %s\n", stream.size() / 1048576.0,
                static_cast<long long>(lines), result.constData());
    // Index 2 is the middle of the five sorted times; it changes with the number of rounds.
    std::printf("JSON-lines reader (median of 5): %.3f s (target < 1 s), %.0f MB/s\n", seconds[2],
                stream.size() / 1048576.0 / seconds[2]);
    return 0;
}
