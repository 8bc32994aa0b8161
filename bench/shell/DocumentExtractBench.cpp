// How long choosing a document for a summary takes to decide, and how much memory it takes: extracts FILE
// as the summary does and prints the outcome, the milliseconds and the peak resident memory of the process.
//
//   document_extract_bench FILE
//
// Target (Release): any file the 50 MB size limit admits decides within 2 s and 300 MB.

#include "app/shell/DocumentTextExtractor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

double peakMegabytes() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: document_extract_bench FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const double baseline = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    const auto outcome = quenmar::DocumentTextExtractor().extract(path);
    const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
    const QByteArray said = outcome ? QStringLiteral("%1 characters, %2 words")
                                          .arg(outcome->characterCount)
                                          .arg(outcome->wordCount)
                                          .toUtf8()
                                    : outcome.error().message().toUtf8();
    std::printf("%s\n  %s\n  %.1f ms, peak %.1f MB (%.1f MB before)\n", argv[1], said.constData(),
                milliseconds, peakMegabytes(), baseline);
    return 0;
}
