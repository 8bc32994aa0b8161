// What an answer costs in memory while its conversation is open: one Ask window (its controller, as the
// conversations drive it) on the offscreen platform, asked question after question, each answered with about
// 4 KB of Markdown (headings, lists, a table, code, links). At 1 answer (what the first costs once), 10, 50
// and 100 it prints the resident memory and the heap in use, what they grew by per answer since the start
// and since the last mark, and the widgets the transcript holds; then the same after the whole transcript
// was scrolled through (every answer painted once, as a reader who reads back) and after every widget's
// accessible interface was asked for (as a screen reader walking the window does), and what a narrower
// window takes. The target: under 0.15 MB an answer.
//
//   transcript_memory_bench [answers] [renderer: reader|markdown|plain]

#include "app/assistwindow/AssistWindowController.h"
#include "app/assistwindow/views/AssistTranscriptView.h"
#include "app/assistwindow/views/AssistWindow.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "knowledge/NoDialogs.h"
#include "support/FakePreferences.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QScrollBar>
#include <QStyle>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace quenmar;

namespace {

// An answer of about 4 KB as the engine writes them, differing from one question to the next.
QString answer(int n) {
    // Fills the template in two passes: the first arg() replaces each %1 with n, the second takes
    // the lowest marker left, %2, and gives it the last digit of n. For n = 37 the text speaks of
    // week 37 and host db-7, and a count reads 12,407. A new marker must not be followed directly
    // by a digit, or arg() would read both digits as one marker number.
    return QStringLiteral(
               "## Why the nightly copy of week %1 ran twice\n"
               "The **orders** job started at 02:00 and again at 02:%2, because the scheduler on `db-%2` "
               "read the old *timezone* setting after the upgrade. Nothing was lost, but the archive holds "
               "every row of that night twice; see [the runbook](https://example.org/runbook/%1#copies) "
               "for how the copies are kept.\n"
               "\n"
               "### Background\n"
               "The copy job moves the day's orders from the live table into the archive, one batch a night, "
               "so that the reports of the **finance** team read a table that no longer changes. It runs on "
               "both the primary and the replica, and only the one that holds the lock `orders_copy` goes "
               "on; the other stops at once. Since the upgrade of week %1 the replica's clock setting "
               "differs from the primary's, and the two runs no longer meet at the lock.\n"
               "\n"
               "| Host | Timezone | Started | Lock held | Rows written |\n"
               "|------|----------|---------|-----------|-------------:|\n"
               "| db-1 (primary) | Europe/Berlin | 02:00 | 02:00–02:41 | 12,40%2 |\n"
               "| db-%2 (replica) | UTC | 03:00 | 03:00–03:39 | 12,40%2 |\n"
               "\n"
               "### What happened\n"
               "- The upgrade of night %1 reset `schedule.tz` to UTC on the replica.\n"
               "- The primary kept Europe/Berlin, so both fired within the hour.\n"
               "  - The second run found no lock: the first had already released it.\n"
               "  - Both wrote into `orders_archive_%1` with the same batch number.\n"
               "- Monitoring saw two green runs and said nothing.\n"
               "\n"
               "### Rows per day\n"
               "| Day | Rows copied | Expected | Difference |\n"
               "|-----|------------:|---------:|:----------:|\n"
               "| Monday | 12,40%2 | 12,40%2 | 0 |\n"
               "| Tuesday | 24,81%2 | 12,40%2 | **+12,40%2** |\n"
               "| Wednesday | 12,39%2 | 12,39%2 | 0 |\n"
               "| Thursday | 12,52%2 | 12,52%2 | 0 |\n"
               "\n"
               "### How to clean it up\n"
               "1. Stop the job on the replica: `systemctl disable --now orders-copy.timer`.\n"
               "2. Remove the second batch, keeping the first:\n"
               "\n"
               "```sql\n"
               "DELETE FROM orders_archive_%1 a\n"
               " USING orders_archive_%1 b\n"
               " WHERE a.order_id = b.order_id\n"
               "   AND a.batch = b.batch\n"
               "   AND a.ctid > b.ctid;\n"
               "```\n"
               "\n"
               "3. Check that the counts match again:\n"
               "\n"
               "```sql\n"
               "SELECT day, count(*) AS rows\n"
               "  FROM orders_archive_%1\n"
               " GROUP BY day\n"
               " ORDER BY day;\n"
               "```\n"
               "\n"
               "4. Set `schedule.tz` on the replica back to Europe/Berlin and enable the timer again.\n"
               "\n"
               "> Run the delete in a transaction and compare the counts before you commit: the archive has "
               "no other copy of these rows.\n"
               "\n"
               "### Timeline of night %1\n"
               "1. **01:58** The backup of the primary finished and released its snapshot.\n"
               "2. **02:00** db-1 started the copy, took the lock and read batch %1 from `orders`.\n"
               "3. **02:41** db-1 committed 12,40%2 rows and released the lock.\n"
               "4. **03:00** db-%2, an hour late by its own clock, started the copy and found the lock "
               "free.\n"
               "5. **03:39** db-%2 committed the same 12,40%2 rows a second time.\n"
               "6. **06:15** The finance report read the archive and counted every order twice.\n"
               "\n"
               "The logs of both runs are in *journald* on each host (`journalctl -u orders-copy --since "
               "\"yesterday 01:00\"`), and the scheduler's own record of the change is in "
               "[its audit log](https://example.org/scheduler/audit?host=db-%2&week=%1).\n"
               "\n"
               "### To keep it from happening again\n"
               "- Pin the timezone in the job's own unit file rather than in the scheduler's settings.\n"
               "- Add a unique index on `(order_id, batch)` so that a second run fails loudly:\n"
               "\n"
               "```sql\n"
               "CREATE UNIQUE INDEX CONCURRENTLY orders_archive_%1_once\n"
               "    ON orders_archive_%1 (order_id, batch);\n"
               "```\n"
               "\n"
               "- Alert when a copy job runs more than once a night; the metric "
               "`orders_copy_runs_total` already counts the runs.\n"
               "- Let the job check the archive for its batch before it writes, and stop with a clear "
               "message when the batch is there already; the check costs one indexed read.\n"
               "- Keep the replica's settings in the same configuration repository as the primary's, so that "
               "an upgrade cannot change one without the other.\n"
               "\n"
               "Not checked: the replicas in the second data centre, which copy from a different schedule, "
               "and the reports built from the archive on Tuesday %1, which counted the doubled rows.\n")
        .arg(n)
        .arg(n % 10);
}

// Carries the same week number as answer(n), so no two questions of a run have the same text.
QString question(int n) {
    return QStringLiteral("Why did the nightly copy of week %1 run twice, and how do I clean it up?").arg(n);
}

// One reading of the process, in units of 1024 * 1024 bytes. The two figures come from different
// sources, the kernel and the allocator, so they need not move together from one mark to the next.
struct Memory {
    double residentMB = 0;
    double heapMB = 0;
};

// Takes both figures right after one another, once free heap has been handed back. Call settle()
// first, as the callers do directly or through their last step, or work still queued in the event
// loop falls into the next reading.
Memory memory() {
    // Freed heap pages go back first, so that the resident figure counts what is held.
    malloc_trim(0);
    Memory m;
    std::ifstream statm("/proc/self/statm");
    // The first two fields of statm are the total size and the resident size, both in pages. The
    // first is read only to get to the second.
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    // Pages become megabytes through the system's page size: 25,600 pages of 4,096 bytes are
    // 100.0.
    m.residentMB = double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    // mallinfo2 reports in size_t, where the older mallinfo has int fields that wrap on a large
    // heap.
    const struct mallinfo2 info = mallinfo2();
    // uordblks covers the bytes in use inside the arenas, hblkhd the large blocks malloc maps on
    // their own. Without the second, a big buffer would be missing from the heap figure.
    m.heapMB = double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    return m;
}

// One processEvents() call handles what is pending and returns without waiting. Handling an event
// can post others, such as a layout that leads to a repaint, so several passes let such chains run
// out. A timer that is not yet due is not waited for.
void settle() {
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
}

// A question asked and answered as the conversations do it: the question's bubble and activity, a step,
// the answer.
void askAndAnswer(AssistWindowController& controller, int n) {
    // The order matters: the question opens the exchange, the step reports on it and the answer
    // closes it. The callback does nothing, since the bench never acts on the question.
    controller.showAsking(question(n), std::nullopt, [] {});
    AssistProgress step;
    step.type = QStringLiteral("progress");
    step.status = QStringLiteral("ran");
    // The statement carries n too, so the steps differ from one another as the questions and
    // answers do.
    step.sql = QStringLiteral("select day, count(*) from orders_archive_%1 group by day").arg(n);
    controller.showStep(step);
    // Context and the other optional values stay empty, so an exchange is made of its question,
    // one step and the Markdown. settle() then lets the window take it in before the next question
    // or a memory reading.
    controller.appendAnswer(answer(n), AssistContext{}, std::nullopt, QString(), QString());
    settle();
}

// findChildren searches the whole tree below the widget, so nested widgets count as well, but the
// widget itself does not.
qsizetype widgetsIn(const QWidget* widget) {
    return widget->findChildren<QWidget*>().size();
}

// Moves down by half a viewport at a time, so neighbouring positions overlap and no strip is
// skipped: a viewport 600 pixels high is painted at 0, 300, 600 and so on.
void scrollThrough(AssistTranscriptView& transcript) {
    QScrollBar* bar = transcript.verticalScrollBar();
    // maximum() is read again on every pass, so the loop follows a transcript whose height changes
    // while it is being painted. The step is at least 1, because a viewport without height would
    // otherwise keep the loop at the same place for ever.
    for (int at = 0; at <= bar->maximum(); at += std::max(1, transcript.viewport()->height() / 2)) {
        bar->setValue(at);
        // repaint() paints at once, where update() would only queue a request that could be merged
        // with later ones.
        transcript.viewport()->repaint();
        QApplication::processEvents();
    }
    // The steps seldom land on the end exactly: with a maximum of 1,000 and steps of 300 the last
    // one is 900. This shows the remainder and leaves the transcript at its end for the readings
    // that follow.
    bar->setValue(bar->maximum());
    settle();
}

// Qt creates a widget's accessible interface when it is first asked for and keeps it in a cache,
// so what is built here is still held when main() reads the memory afterwards.
void askEveryInterface(QWidget* root) {
    // The list is taken before any interface is asked for, so widgets that appear during the walk
    // are not visited.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    // findChildren leaves out the root, so it is added by hand.
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        // A widget may have no interface, in which case the query gives null and the widget is
        // passed over.
        if (QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget)) {
            // The name and the child count are dropped; they are asked for so that whatever an
            // interface prepares for such questions is counted as well.
            reader->text(QAccessible::Name);
            reader->childCount();
        }
    }
}

}  // namespace

// Runs every stage on the same window, one after the other, and compares each with the reading
// before it. Moving a stage changes what the "last" columns of its neighbours mean.
int main(int argc, char** argv) {
    // Qt reads the platform when the application object is built, so this has to come first. A
    // platform the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // atoi gives 0 for text that is no number, and the lower bound turns that into one answer.
    // Without an argument there are 100.
    const int answers = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    if (argc > 2) {
        const QByteArray renderer(argv[2]);
        // Each of these words switches one variable to "0" before the window exists. "reader", or
        // any other word, leaves the environment as it was.
        if (renderer == "markdown") qputenv("QUENMAR_READER_ANSWERS", "0");
        if (renderer == "plain") qputenv("QUENMAR_RICH_ANSWERS", "0");
    }
    QApplication application(argc, argv);
    // Style, palette and font are fixed because they decide the size of the text and the widgets,
    // and with it how much there is to lay out and paint.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);

    test::FakePreferences defaults;
    bench::NoDialogs dialogs;
    std::unique_ptr<AssistWindowController> controller = AssistWindow::makeController({defaults, dialogs});
    // The cast is unchecked and holds only as long as makeController() pairs its controller with
    // an AssistWindow.
    auto& window = static_cast<AssistWindow&>(controller->window());
    // The chat is shown, sized and settled before the first reading, so the cost of the window
    // itself stays out of the growth per answer.
    controller->showChat(QStringLiteral("llama3"), false, false);
    window.resize(760, 720);
    settle();
    AssistTranscriptView& transcript = *window.transcriptView();

    const Memory start = memory();
    const qsizetype startWidgets = widgetsIn(transcript.column());
    // The length is that of the first answer in UTF-16 units, not bytes. Later ones are slightly
    // longer as n gains digits.
    std::printf("one Ask window, %d questions each answered with %lld characters of Markdown\n", answers,
                static_cast<long long>(answer(1).size()));
    std::printf("%-22s %9s %9s %12s %12s %12s %12s %9s\n", "", "residentMB", "heapMB", "MB/answer",
                "heap/answer", "MB/last", "heap/last", "widgets");
    // `since`: the answers the growth since `last` is shared by.
    const auto line = [&](const char* label, int count, const Memory& now, const Memory& last, int since) {
        // With 80 MB at the start, 82 at 10 answers and 86 at 50, the line for 50 shows 6 / 50 =
        // 0.120 per answer and 4 / 40 = 0.100 since the last mark. The lower bound of 1 is for the
        // start line, whose count is 0; `since` has no such guard and must not be 0.
        std::printf("%-22s %9.1f %9.1f %12.3f %12.3f %12.3f %12.3f %9lld\n", label, now.residentMB,
                    now.heapMB, (now.residentMB - start.residentMB) / std::max(1, count),
                    (now.heapMB - start.heapMB) / std::max(1, count),
                    (now.residentMB - last.residentMB) / since, (now.heapMB - last.heapMB) / since,
                    static_cast<long long>(widgetsIn(transcript.column()) - startWidgets));
        std::fflush(stdout);
    };
    line("start", 0, start, start, 1);

    Memory last = start;
    int lastCount = 0;
    for (int n = 1; n <= answers; ++n) {
        askAndAnswer(*controller, n);
        // The last answer always gets a line: a run of 30 prints at 1, 10 and 30. A run of 100
        // prints its last mark once.
        if (n == 1 || n == 10 || n == 50 || n == 100 || n == answers) {
            const Memory now = memory();
            const QByteArray label = QByteArray::number(n) + " answers";
            // Only the answers since the previous mark share the growth, 40 of them between 10 and
            // 50.
            line(label.constData(), n, now, last, n - lastCount);
            last = now;
            lastCount = n;
        }
    }
    // No answers are added from here on, so each stage's growth is spread over all of them.
    scrollThrough(transcript);
    const Memory read = memory();
    line("read back", answers, read, last, answers);
    askEveryInterface(&window);
    const Memory accessible = memory();
    line("accessible", answers, accessible, read, answers);
    // What a narrower window costs: every answer measured at the new width.
    QElapsedTimer narrowing;
    narrowing.start();
    window.resize(window.width() - 40, window.height());
    settle();
    // Read before memory() is called, so that trimming the heap is not counted as part of the
    // narrowing.
    const double narrowed = double(narrowing.nsecsElapsed()) / 1e6;
    const Memory narrow = memory();
    line("window narrowed", answers, narrow, accessible, answers);
    std::printf("narrowing the window by 40 pixels took %.0f ms\n", narrowed);
    std::printf(
        "(MB/answer and heap/answer: growth since the start over every answer; MB/last and heap/last: growth "
        "since the line above over the answers added since, or over every answer when none was added; "
        "widgets: in the transcript)\n");

    // The controller goes first, while the preferences and dialogs it was made with and the
    // application still exist.
    controller.reset();
    MenuWindowPresenter::reset();
    return 0;
}
