// A 100 KB answer mixing every block kind (its sections differ, table cells included), rendered by the
// Markdown renderer with the real measurer, converted to a text document and laid out at 560 px, as a bubble
// of the transcript does on the main thread. Prints each step's median over the runs; the target is a median
// under 50 ms in Release.
//
//   QT_QPA_PLATFORM=offscreen <build>/bench-bin/markdown_layout_bench [runs]

#include "app/rendering/AssistMarkdown.h"
#include "app/rendering/StyledTextDocument.h"
#include "app/ui/TextMeasurer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace quenmar;

namespace {

QString mixedAnswer(qsizetype units) {
    const QString section = QStringLiteral(
        "## Orders in week %1\n"
        "The **orders** table grew by *12%* this week; the job `copy_orders` ran twice, see "
        "[the runbook](https://example.org/runbook#jobs) and ~~the old notes~~.\n"
        "\n"
        "What happened\n"
        "- The nightly job ran twice after the schedule changed.\n"
        "  - Rows were copied into `orders_archive_%1` a second time.\n"
        "1. Stop the duplicate job.\n"
        "2) Remove the extra rows with ***care***.\n"
        "\n"
        "| Day | Rows | Change |\n"
        "|-----|-----:|:------:|\n"
        "| Mon %1 | 12%1 | +3.%1% |\n"
        "| Tue %1 | 24%1 | **+10%1%** |\n"
        "\n"
        "```sql\n"
        "SELECT day, count(*)\n"
        "  FROM orders\n"
        " GROUP BY day;\n"
        "```\n"
        "\n"
        "    indented code line\n"
        "\n"
        "> Check the schedule before acting.\n"
        "---\n");
    QString text;
    for (int week = 1; text.size() < units; ++week) text += section.arg(week);
    return text;
}

// Time this thread ran, in milliseconds: on a busy machine the wall clock also counts waiting for a core.
double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    const QString answer = mixedAnswer(100 * 1024);
    const ui::FontMetricsMeasurer measurer;
    const TextPalette colours(QGuiApplication::palette());

    std::vector<double> render, convert, layout, total, cpu;
    qreal height = 0;
    for (int run = 0; run < runs; ++run) {
        const double cpuStart = cpuMilliseconds();
        QElapsedTimer timer;
        timer.start();
        const StyledText text =
            AssistMarkdown::attributed(answer, TextColor(TextColorRole::accentText), measurer);
        const double rendered = timer.nsecsElapsed() / 1e6;
        QTextDocument document;
        StyledTextDocument::fill(document, text, colours);
        const double converted = timer.nsecsElapsed() / 1e6;
        document.setTextWidth(560);
        height = document.size().height();
        const double laidOut = timer.nsecsElapsed() / 1e6;
        render.push_back(rendered);
        convert.push_back(converted - rendered);
        layout.push_back(laidOut - converted);
        total.push_back(laidOut);
        cpu.push_back(cpuMilliseconds() - cpuStart);
    }
    std::printf("answer: %lld UTF-16 units, laid out %.0f px tall at 560 px, %d runs\n",
                static_cast<long long>(answer.size()), height, runs);
    std::printf(
        "median render %.1f ms, convert %.1f ms, layout %.1f ms, total %.1f ms (target < 50 ms); "
        "processor time %.1f ms\n",
        median(render), median(convert), median(layout), median(total), median(cpu));
    return 0;
}
