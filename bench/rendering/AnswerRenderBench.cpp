// What one answer bubble costs on the main thread, for each renderer (plain, Markdown, reader): rendering
// the answer into styled text, converting it into the text view's document, and laying it out at 560 px
// (the reader also fits its tables to that width). Prints one line per renderer with the median of each
// step over the runs, in processor time of the main thread (a busy machine does not inflate it), the wall
// time of the whole bubble, and the peak resident memory of the process.
//
//   answer_render_bench                          the built-in answers of 12, 100 and 1,000 KB
//   answer_render_bench FILE [plain|markdown|reader] [runs]
//
// Every answer and renderer runs in a process of its own, so that each peak is its own. Targets (Release):
// 100 KB under 50 ms, 1 MB under 500 ms, no answer over 1 s or 300 MB.

#include "app/rendering/AssistReader.h"
#include "app/rendering/MessageContent.h"
#include "app/rendering/views/AssistMessageView.h"
#include "app/rendering/views/AssistReaderTextView.h"
#include "app/rendering/views/StyledTextLabel.h"
#include "app/ui/TextMeasurer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

using namespace quenmar;

namespace {

constexpr int kWidth = 560;

// An answer mixing every block kind the renderers know, sections differing (table cells included), with
// citations and the engine's notes for the reader.
QString mixedAnswer(qsizetype units) {
    const QString section = QStringLiteral(
        "## Orders in week %1\n"
        "The **orders** table grew by *12%* this week; the job `copy_orders` ran twice, see "
        "[the runbook](https://example.org/runbook#jobs) and ~~the old notes~~.\n"
        "\n"
        "What happened\n"
        "- The nightly job ran twice after the schedule changed "
        "([orders: nightly report](https://example.org/reports/%2)).\n"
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
        "Not checked: the replicas of week %1.\n"
        "---\n");
    QString text;
    for (int week = 1; text.size() < units; ++week) text += section.arg(week).arg(week % 7);
    text.truncate(units);
    return text;
}

// Time this thread ran, in milliseconds.
double cpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::optional<AnswerRenderer> rendererNamed(const QString& name) {
    if (name == QLatin1String("plain")) return AnswerRenderer::plain;
    if (name == QLatin1String("markdown")) return AnswerRenderer::markdown;
    if (name == QLatin1String("reader")) return AnswerRenderer::reader;
    return std::nullopt;
}

struct Figures {
    double render = 0;
    double convert = 0;
    double layout = 0;
    double total = 0;
    double bubble = 0;
    double wall = 0;
    int height = 0;
};

// The steps of one bubble, as AssistMessageView takes them: the content decided and rendered, its text view
// (a child, as in the bubble) filled, its height asked at the width and the view given that size. Then the
// whole bubble itself, sized the same way.
Figures bubbleOnce(const QString& answer, AnswerRenderer renderer) {
    const ui::FontMetricsMeasurer measurer;
    Figures figures;
    QElapsedTimer wall;
    wall.start();
    double mark = cpuMilliseconds();
    const auto step = [&mark] {
        const double now = cpuMilliseconds();
        const double spent = now - mark;
        mark = now;
        return spent;
    };

    MessageContent content = messageContent(MessageRole::quenmar, answer, renderer, measurer);
    std::optional<StyledText> reader;
    if (renderer == AnswerRenderer::reader)
        reader = AssistReader::attributed(content.shown, TextColor(TextColorRole::accentText),
                                          TextColor(TextColorRole::bar), measurer);
    figures.render = step();

    auto parent = std::make_unique<QWidget>();
    StyledTextLabel* view = nullptr;
    if (reader) {
        auto* readerView = new AssistReaderTextView(false, parent.get());
        readerView->setReaderText(std::move(*reader));
        view = readerView;
    } else {
        view = new StyledTextLabel(parent.get());
        view->setStyledText(std::move(content.label));
    }
    figures.convert = step();

    figures.height = view->heightForWidth(kWidth);
    view->resize(kWidth, figures.height);
    figures.height = view->heightForWidth(kWidth);
    figures.layout = step();
    figures.total = figures.render + figures.convert + figures.layout;
    parent.reset();
    step();

    // The bubble's insets come on top of the text's width.
    const bool rich = renderer != AnswerRenderer::plain;
    if (!rich) qputenv("QUENMAR_RICH_ANSWERS", "0");
    {
        AssistMessageView bubble(MessageRole::quenmar, answer, renderer == AnswerRenderer::reader);
        const BubbleInsets insets = bubbleInsets(MessageRole::quenmar, renderer == AnswerRenderer::reader);
        const int width = kWidth + int(insets.left + insets.right);
        bubble.resize(width, bubble.heightForWidth(width));
        bubble.heightForWidth(width);
        figures.bubble = step();
    }
    if (!rich) qunsetenv("QUENMAR_RICH_ANSWERS");
    figures.wall = double(wall.nsecsElapsed()) / 1e6;
    return figures;
}

int measure(const QString& label, const QString& answer, AnswerRenderer renderer, int runs) {
    const double baseline = peakMegabytes();
    std::vector<double> render, convert, layout, total, bubble, wall;
    int height = 0;
    for (int run = 0; run < runs; ++run) {
        const Figures f = bubbleOnce(answer, renderer);
        render.push_back(f.render);
        convert.push_back(f.convert);
        layout.push_back(f.layout);
        total.push_back(f.total);
        bubble.push_back(f.bubble);
        wall.push_back(f.wall);
        height = f.height;
        // A slow answer is timed once: its figure is far from any noise.
        if (f.wall > 5000) break;
    }
    // Copying the transcript renders the whole answer plainly, once, when asked.
    const ui::FontMetricsMeasurer measurer;
    const double copyStart = cpuMilliseconds();
    volatile qsizetype copied = copiedText(MessageRole::quenmar, answer, measurer).size();
    (void)copied;
    const double copy = cpuMilliseconds() - copyStart;
    const char* name = renderer == AnswerRenderer::reader     ? "reader"
                       : renderer == AnswerRenderer::markdown ? "markdown"
                                                              : "plain";
    std::printf("%-10s %-8s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %7.0f %6.0f %8d %3zu\n",
                qPrintable(label), name, median(render), median(convert), median(layout), median(total),
                median(bubble), median(wall), copy, peakMegabytes(), baseline, height, total.size());
    std::fflush(stdout);
    return 0;
}

void header() {
    std::fflush(stdout);
    std::printf("%-10s %-8s %9s %9s %9s %9s %9s %9s %9s %7s %6s %8s %3s\n", "answer", "renderer", "render",
                "convert", "layout", "total", "bubble", "wall", "copy", "peakMB", "baseMB", "height", "n");
    std::printf(
        "(milliseconds of main-thread processor time, medians of n runs; total: the three steps; "
        "bubble: the whole AssistMessageView made and sized; wall: steps and bubble; copy: the plain "
        "text of the whole answer, once; peak and base: resident MB at the end and before the first "
        "run)\n");
    std::fflush(stdout);
}

// Runs one answer and renderer in a child process of this program, which prints its line.
void inChild(const QString& source, const char* renderer, int runs) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), source, QString::fromLatin1(renderer), QString::number(runs)});
    child.waitForFinished(-1);
}

int usage() {
    std::fprintf(stderr, "usage: answer_render_bench [FILE [plain|markdown|reader] [runs]]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const char* const renderers[] = {"plain", "markdown", "reader"};

    // A child: "--child SOURCE RENDERER RUNS", SOURCE a file or "built-in:KB".
    if (args.size() == 4 && args.at(0) == QLatin1String("--child")) {
        const std::optional<AnswerRenderer> renderer = rendererNamed(args.at(2));
        const int runs = std::max(1, args.at(3).toInt());
        if (!renderer) return usage();
        if (args.at(1).startsWith(QLatin1String("built-in:"))) {
            const int kilobytes = args.at(1).mid(9).toInt();
            return measure(QStringLiteral("%1 KB").arg(kilobytes), mixedAnswer(qsizetype(kilobytes) * 1024),
                           *renderer, runs);
        }
        QFile file(args.at(1));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
            return 2;
        }
        return measure(QStringLiteral("file"), QString::fromUtf8(file.readAll()), *renderer, runs);
    }

    if (args.isEmpty()) {
        header();
        for (const int kilobytes : {12, 100, 1000})
            for (const char* name : renderers) inChild(QStringLiteral("built-in:%1").arg(kilobytes), name, 5);
        return 0;
    }

    const QString path = args.at(0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 2;
    }
    std::printf("%s: %lld UTF-16 units, laid out at %d px\n", qPrintable(path),
                static_cast<long long>(QString::fromUtf8(file.readAll()).size()), kWidth);
    if (args.size() > 1 && !rendererNamed(args.at(1))) return usage();
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 5;
    header();
    for (const char* name : renderers)
        if (args.size() < 2 || args.at(1) == QLatin1String(name)) inChild(path, name, runs);
    return 0;
}
