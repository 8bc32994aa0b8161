// One progress line of a running page count reaching the Confluence sheet, while the 10,000-line report of
// an earlier index run stays below it: from the line leaving the engine's reader to the sheet showing it
// (the hop to the main thread, the session, the sheet's state and its report view). Prints the median and
// the slowest of the runs; the target is under 16 ms, one frame.
//
//   QT_QPA_PLATFORM=offscreen <build>/bench-bin/confluence_sheet_bench [lines] [runs]

#include "app/knowledge/KnowledgeConfluenceSession.h"
#include "app/knowledge/views/KnowledgeConfluenceSheet.h"
#include "app/knowledge/views/KnowledgeReportView.h"
#include "app/knowledge/views/KnowledgeSheetWindow.h"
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

QString longResult(int lines) {
    QJsonArray notRead;
    for (int i = 0; i < lines; ++i) {
        notRead.append(QJsonObject{{"title", QStringLiteral("Page %1 of the operations handbook").arg(i)},
                                   {"url", QStringLiteral("https://wiki.example/confluence/pages/%1").arg(i)},
                                   {"reason", QStringLiteral("the page limit was reached")}});
    }
    const QJsonObject result{{"type", "result"},
                             {"outcome", "partial"},
                             {"installed", true},
                             {"pages", QJsonObject{{"added", lines}}},
                             {"notRead", notRead}};
    return QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact));
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int reportLines = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int iterations = argc > 2 ? std::max(1, atoi(argv[2])) : 200;

    // Runs that only hold their handlers: the bench plays the engine.
    auto runs = std::make_shared<testing::FakeExtensionRuns>();
    KnowledgeConfluenceForm form;
    form.name = QStringLiteral("docs");
    form.url = QStringLiteral("https://wiki.example/confluence");
    form.secret = QStringLiteral("token");
    form.chosenSpaces = {QStringLiteral("OPS")};
    auto session =
        std::make_shared<KnowledgeConfluenceSession>(KnowledgeConfluenceSession::Kind::add(), runs, form);
    bench::NoDialogs dialogs;
    KnowledgeSheetWindow* sheet = KnowledgeConfluenceSheet::present(session, nullptr, dialogs, {});
    auto* report = sheet->findChild<KnowledgeReportView*>();

    session->startIndex();
    runs->runs.back().completion(longResult(reportLines));
    application.processEvents();
    session->countPages();
    application.processEvents();
    std::printf("report: %lld lines, %lld characters\n",
                static_cast<long long>(report->report().count(QLatin1Char('\n')) + 1),
                static_cast<long long>(report->report().size()));

    std::vector<double> times;
    for (int i = 0; i < iterations; ++i) {
        const QString sentence = QStringLiteral("Reading pages: %1 of %2").arg(i + 1).arg(iterations);
        QElapsedTimer timer;
        timer.start();
        runs->runs.back().onLine(
            QStringLiteral(R"({"type":"progress","stage":"confluence","done":%1,"of":%2,)"
                           R"("current":"Operations / Page %1"})")
                .arg(i + 1)
                .arg(iterations));
        while (!report->report().startsWith(sentence)) application.processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "one progress line to the sheet: median %.2f ms, slowest %.2f ms over %d lines (target < 16 ms)\n",
        times[times.size() / 2], times.back(), iterations);
    sheet->dismiss();
    application.processEvents();
    return 0;
}
