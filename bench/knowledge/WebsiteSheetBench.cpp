// The cost of one progress line of a website index run, from its arrival on the engine's thread to the
// redrawn sheet: the line filed, the record delivered to the session, the report made (`outputText`), every
// control set from the session (`sync`) and the sheet painted, offscreen. The session holds a preview of N
// pages, which stays in the report under the progress lines. Prints the median and the slowest of 200
// lines for N = 10, 100, 1,000 and 10,000.
// Usage: website_sheet_bench [lines]

#include "app/knowledge/KnowledgeWebsiteSession.h"
#include "app/knowledge/views/KnowledgeWebsiteSheetView.h"
#include "knowledge/NoDialogs.h"
#include "support/FakeExtensionRuns.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quenmar;

namespace {

QString previewLine(int pages) {
    QJsonArray list;
    for (int i = 0; i < pages; ++i) {
        list.append(QJsonObject{
            {"url", QStringLiteral("https://docs.example.com/guide/section-%1/page-%2").arg(i / 50).arg(i)},
            {"result", i % 17 == 0 ? "redirect-outside-scope" : "would-index"},
            {"status", 200},
            {"title", QStringLiteral("Page %1").arg(i)}});
    }
    const QJsonObject preview{{"type", "preview"},
                              {"url", "https://docs.example.com/guide/"},
                              {"outcome", "ok"},
                              {"counts", QJsonObject{{"readable", pages}, {"discovered", pages}}},
                              {"pages", list}};
    return QString::fromUtf8(QJsonDocument(preview).toJson(QJsonDocument::Compact));
}

QString progressLine(int done, int of) {
    return QStringLiteral(R"({"type":"progress","stage":"website","done":%1,"of":%2,"rate":3.5,)"
                          R"("current":"https://docs.example.com/guide/section-0/page-%1"})")
        .arg(done)
        .arg(of);
}

void drain() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int lineCount = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

    std::printf("preview pages | median ms per line | slowest ms | first sheet ms\n");
    for (const int pages : {10, 100, 1000, 10000}) {
        // Runs that hold their handlers: the bench plays the engine.
        const auto runs = std::make_shared<testing::FakeExtensionRuns>();
        auto session = std::make_shared<KnowledgeWebsiteSession>(
            KnowledgeWebsiteSession::Kind::add(), runs,
            KnowledgeWebsiteForm{.name = "docs", .url = "https://docs.example.com/guide/"}, false);
        bench::NoDialogs dialogs;
        KnowledgeWebsiteSheetView view(session, dialogs);
        view.show();
        drain();

        session->preview();
        runs->finish(runs->runs.size() - 1, previewLine(pages));
        QElapsedTimer first;
        first.start();
        drain();
        const double firstMs = double(first.nsecsElapsed()) / 1e6;

        session->startIndex();
        drain();
        std::vector<double> times;
        times.reserve(size_t(lineCount));
        for (int i = 0; i < lineCount; ++i) {
            QElapsedTimer timer;
            timer.start();
            runs->emitLine(runs->runs.size() - 1, progressLine(i + 1, pages));
            drain();
            view.repaint();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf("%13d | %18.2f | %10.2f | %14.1f\n", pages, times[times.size() / 2], times.back(),
                    firstMs);
        runs->finish(runs->runs.size() - 1, QString());
        drain();
    }
    return 0;
}
