// The knowledge pane's main-thread cost with a long list: a reload of 500 sources with their statuses
// (decoding both answers, the rows, the plan and the detail of the selected source; target under 50 ms),
// and a selection change (the detail and the plan again; target under 5 ms). The engine answers at once;
// the view only keeps what it is given. Prints the median of each.
// Usage: knowledge_pane_bench [iterations]

#include "app/engine/ExtensionRuns.h"
#include "app/knowledge/KnowledgeEmbeddingsModel.h"
#include "app/knowledge/KnowledgeViewController.h"
#include "platform/Clock.h"
#include "platform/linux/FilePreferences.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quenmar;

namespace {

// Answers the three reads at once with fixed texts.
class InstantRuns final : public ExtensionRuns {
public:
    // Both answers are handed out exactly as stored, so they have to be filled before the first
    // reload; main does this before it builds the pane.
    QString list;
    QString statuses;

    // The completion runs inside the call, on the caller's thread, so whatever the caller does
    // with the answer counts towards its measured time. The second argument picks the answer;
    // `value(1)` gives an empty string for a shorter list, which then gets the bundled-mode
    // answer.
    void runExtension(const QStringList& arguments, std::optional<QByteArray>, ConnectionSecrets, bool,
                      ExtensionCompletion completion) override {
        if (arguments.value(1) == QStringLiteral("list"))
            completion(list);
        else if (arguments.value(1) == QStringLiteral("status"))
            completion(statuses);
        else
            completion(QStringLiteral(R"({"mode":"bundled"})"));
    }
    // Neither of the two other callbacks is called: a streaming run has no lines and no running
    // engine to offer, and ends at once with an empty text.
    void runExtensionStreaming(const QStringList&, std::optional<QByteArray>, ConnectionSecrets,
                               std::function<void(const QString&)>,
                               std::function<void(std::shared_ptr<RunningEngine>)>,
                               ExtensionCompletion completion) override {
        completion(QString());
    }
    ExtensionCompletion noteChange(const QStringList&, ExtensionCompletion completion) override {
        return completion;
    }
    // The same generation for each call, so nothing here ever reports that the engine's data has
    // changed.
    QString readGeneration(const QStringList&) override { return QStringLiteral("0.0"); }
    void advanceReadEpoch() override {}
    const std::shared_ptr<ConnectionSecretStoring>& connectionSecrets() const override { return secrets_; }

private:
    // Stays null. It is a member because `connectionSecrets` returns a reference, which needs an
    // object that outlives the call.
    std::shared_ptr<ConnectionSecretStoring> secrets_;
};

// `now` counts seconds from the clock's construction and does not follow changes of the system
// time, while `currentDateTime` does. `runEventLoop` returns at once without handling events, so
// main drains them itself with `settle`.
class MonotonicClock final : public platform::Clock {
public:
    double now() override { return double(timer_.nsecsElapsed()) / 1e9; }
    QDateTime currentDateTime() override { return QDateTime::currentDateTimeUtc(); }
    void sleep(double seconds) override { QThread::usleep(qulonglong(seconds * 1e6)); }
    void runEventLoop(double) override {}

private:
    // A default-constructed QElapsedTimer is invalid until started, so the initializer hands over
    // one that is already running.
    QElapsedTimer timer_ = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
};

// Only the actions, rows and detail are kept: main drives the pane through `actions` and checks
// the other two to see that the list loaded. Drawing is no part of the figures.
class KeepingView final : public KnowledgePaneView {
public:
    void setActions(Actions given) override { actions = std::move(given); }
    KnowledgeEmbeddingsModel& embeddings() override { return model; }
    void showRows(const QStringList& given, int) override { rows = given; }
    void setListHeight(int) override {}
    void showDetail(const QString& text) override { detail = text; }
    void showStatus(const ui::StatusText&) override {}
    void showButton(KnowledgeButton, const ui::ControlLook&) override {}
    void showActionNote(const QString&) override {}
    void showProgress(const KnowledgeProgressLook&) override {}
    void popUpMenu(KnowledgeButton, const KnowledgeMenu&) override {}
    QObject* windowObject() override { return nullptr; }
    WorkPresence presence() const override { return {}; }

    Actions actions;
    KnowledgeEmbeddingsModel model;
    QStringList rows;
    QString detail;
};

// Needs at least one iteration, as an empty list has no middle element; main clamps the count to
// 1. For an even count this is the upper of the two middle values: 50 runs give index 25, the 26th
// fastest.
double medianMilliseconds(int iterations, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Several passes, because handling one event can post another that only a later pass picks up.
void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // `atoi` gives 0 for text that is no number, which becomes one iteration.
    const int iterations = argc > 1 ? std::max(1, atoi(argv[1])) : 50;

    QJsonArray sources;
    QJsonArray statuses;
    const QStringList kinds = {QStringLiteral("documents"), QStringLiteral("website"),
                               QStringLiteral("confluence"), QString()};
    for (int i = 0; i < 500; ++i) {
        const QString name = QStringLiteral("source-%1").arg(i, 3, 10, QLatin1Char('0'));
        QJsonObject source{
            {QStringLiteral("name"), name},
            {QStringLiteral("chunks"), 1000 + i},
            {QStringLiteral("documents"), 10 + i},
            {QStringLiteral("technology"), QStringLiteral("postgresql")},
            {QStringLiteral("versions"), QJsonArray{QStringLiteral("16"), QStringLiteral("17")}}};
        // Every fourth source has no kind at all, as with i = 3, so the key is left out instead of
        // being sent empty.
        if (!kinds[i % 4].isEmpty()) source.insert(QStringLiteral("kind"), kinds[i % 4]);
        sources.append(source);
        // Same name as in the list but other counts: source-007 has 1007 chunks there and 2007
        // here.
        statuses.append(QJsonObject{
            {QStringLiteral("name"), name},
            {QStringLiteral("store"), QStringLiteral("sqlite")},
            {QStringLiteral("chunks"), 2000 + i},
            {QStringLiteral("documents"), 20 + i},
            {QStringLiteral("lastImport"), QStringLiteral("2026-03-01T10:00:00Z")},
            {QStringLiteral("fingerprintOk"), true},
            {QStringLiteral("roots"), QJsonArray{QStringLiteral("/home/user/docs/") + name}},
            {QStringLiteral("versionDetail"),
             QJsonObject{
                 {QStringLiteral("16"), QJsonObject{{QStringLiteral("docVersion"), QStringLiteral("16.4")}}},
                 {QStringLiteral("17"),
                  QJsonObject{{QStringLiteral("updateAvailable"), QStringLiteral("17.3")}}}}},
            {QStringLiteral("unindexed"), QJsonObject{{QStringLiteral("sections"), i % 3}}}});
    }
    auto runs = std::make_shared<InstantRuns>();
    runs->list = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("sources"), sources}}).toJson());
    runs->statuses =
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("sources"), statuses}}).toJson());

    // Declared before the preferences and the pane, so the folder is removed only after both are
    // gone.
    QTemporaryDir home;
    platform::FilePreferences preferences(home.path() + QStringLiteral("/settings.json"),
                                          home.path() + QStringLiteral("/managed.json"));
    MonotonicClock clock;
    KeepingView view;
    KnowledgeViewController pane(runs, preferences, clock, view, KnowledgeDialogs{});
    pane.reload();
    settle();
    // Selecting a row gives the pane a detail to show, which the check below requires.
    view.actions.select(250);
    if (view.rows.size() != 500 || view.detail.isEmpty()) {
        std::fprintf(stderr, "the list did not load (%lld rows)\n", static_cast<long long>(view.rows.size()));
        return 1;
    }

    // Draining the events belongs to the timed step, so work the reload queues is counted too.
    const double reload = medianMilliseconds(iterations, [&] {
        pane.reload();
        settle();
    });
    // 37 and 500 share no factor, so 500 steps visit each row once and no step selects the row
    // before it again: 37, 74, and on to 481, then 518 % 500 = 18. Events are not drained here, so
    // only the work done inside `select` is timed.
    int row = 0;
    const double selection =
        medianMilliseconds(iterations * 10, [&] { view.actions.select((row += 37) % 500); });
    // The targets are only printed; a slower run still exits with 0.
    std::printf("list read of 500 sources with statuses: %.2f ms (target < 50 ms)\n", reload);
    std::printf("selection change: %.3f ms (target < 5 ms)\n", selection);
    return 0;
}
