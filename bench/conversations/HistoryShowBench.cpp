// How long the History window takes to show its list of kept conversations: from show() to the window
// painted with every row in its table, over the real keeper and store, the engine's "list" answered at
// once from memory (the engine's own run, a process reading the encrypted store, is not counted). The
// first show builds the window; later shows find it kept. Prints, for 200 and 1,000 kept conversations,
// medians over several processes: the wall time and the main thread's processor time of the first show and
// of the later ones, and the store's part (the keeper's list alone, read on its queue). The target: within
// 150 ms at 1,000.
//
//   history_show_bench [conversations] [processes]

#include "app/conversations/ConversationHistory.h"
#include "app/conversations/KeychainConversationsKey.h"
#include "app/conversations/views/ConversationHistoryWindow.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "knowledge/NoDialogs.h"
#include "support/FakeKeychain.h"
#include "support/FakePreferences.h"
#include "support/conversations/ConversationsTesting.h"
#include "support/conversations/FakeConversations.h"
#include "support/conversations/FakeConversationsEngine.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace quenmar;

namespace {

// The engine's answer to "list": conversations saved over the last months, newest anywhere in the list,
// with the titles and sources such conversations have.
QByteArray listReply(int conversations) {
    static const char* const topics[] = {"Disk space on db-%1",        "Why the nightly copy ran twice (%1)",
                                         "Slow queries on orders %1",  "Replica lag after the upgrade %1",
                                         "Certificate renewal for %1", "Café rota for week %1"};
    static const char* const sources[] = {"pg:orders", "mysql:billing", "files", "redis:sessions"};
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    QJsonArray rows;
    for (int i = 0; i < conversations; ++i) {
        // Saved in no order the list keeps: the window sorts them.
        const int minutes = (i * 7919) % (conversations * 90);
        const QDateTime saved = start.addSecs(qint64(minutes) * 60);
        QJsonObject row{
            {"id", QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'))},
            {"createdAt", saved.addDays(-1).toString(Qt::ISODateWithMs)},
            {"updatedAt", i % 3 == 0 ? saved.toString(Qt::ISODate) : saved.toString(Qt::ISODateWithMs)},
            {"bytes", 2048 + i}};
        QJsonArray systems;
        for (int s = 0; s < i % 3; ++s) systems.append(QString::fromLatin1(sources[(i + s) % 4]));
        row.insert("sources", systems);
        if (i % 97 == 5) {
            row.insert("unreadable", true);
        } else {
            row.insert("title", QString::fromLatin1(topics[i % 6]).arg(i));
        }
        rows.append(row);
    }
    return QJsonDocument(QJsonObject{{"ok", true}, {"conversations", rows}}).toJson(QJsonDocument::Compact);
}

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Shown {
    double wall = 0;
    double processor = 0;
};

// The window from show() to painted with the `rows` rows the store listed for this show.
Shown showOnce(ConversationHistory& history, ConversationHistoryWindow*& window, int rows) {
    QElapsedTimer wall;
    wall.start();
    const double processor = threadMilliseconds();
    int resets = 0;
    QMetaObject::Connection counting;
    const auto count = [&] {
        QTableView* table = window ? window->findChild<QTableView*>(QStringLiteral("table")) : nullptr;
        if (table && !counting)
            counting =
                QObject::connect(table->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
        return table;
    };
    count();
    history.show();
    QTableView* table = count();
    // The rows come with the table's first reset after the show (a new window was reset empty before).
    while (resets == 0 || table->model()->rowCount() != rows)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window->repaint();
    QObject::disconnect(counting);
    return {double(wall.nsecsElapsed()) / 1e6, threadMilliseconds() - processor};
}

// Prints "first WALL CPU", "again WALL CPU" for each later show and "list WALL" for each keeper's list.
int measure(int conversations, int shows) {
    test::FakePreferences defaults;
    testing::FakeKeychain keychain;
    test::storeConversationsKey(keychain);
    auto engine = std::make_shared<test::FakeConversationsEngine>();
    engine->answer(QStringLiteral("list"), listReply(conversations));
    ConversationsQueue queue;
    ConversationKeeper keeper(
        std::make_shared<ConversationsStore>(engine, std::make_shared<KeychainConversationsKey>(keychain)),
        defaults, queue);
    test::FakeOpenConversations tabs;
    tabs.keeper = &keeper;
    bench::NoDialogs dialogs;
    ConversationHistoryWindow* window = nullptr;
    ConversationHistory history({.keeper = keeper,
                                 .manager = tabs,
                                 .dialogs = dialogs,
                                 .makeView =
                                     [&window] {
                                         auto made = std::make_unique<ConversationHistoryWindow>();
                                         window = made.get();
                                         return made;
                                     },
                                 .model = [] { return QStringLiteral("llama3"); },
                                 .reopened = {},
                                 .hop = {}});

    const Shown first = showOnce(history, window, conversations);
    std::printf("first %f %f\n", first.wall, first.processor);
    for (int i = 0; i < shows; ++i) {
        window->close();
        QCoreApplication::processEvents();
        const Shown again = showOnce(history, window, conversations);
        std::printf("again %f %f\n", again.wall, again.processor);
        // The store's part alone: the keeper's list, from the call to its answer on the main thread.
        QElapsedTimer listing;
        listing.start();
        bool listed = false;
        keeper.list([&listed](const auto&) { listed = true; });
        while (!listed) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf("list %f\n", double(listing.nsecsElapsed()) / 1e6);
    }
    std::fflush(stdout);
    window->close();
    MenuWindowPresenter::reset();
    return 0;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs `processes` children for one size and prints the medians of what they measured.
void measureInChildren(int conversations, int processes, int shows) {
    std::vector<double> firstWall, firstCpu, againWall, againCpu, list;
    for (int p = 0; p < processes; ++p) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), QString::number(conversations), QString::number(shows)});
        child.waitForFinished(-1);
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3 && words[0] == "first") {
                firstWall.push_back(words[1].toDouble());
                firstCpu.push_back(words[2].toDouble());
            } else if (words.size() == 3 && words[0] == "again") {
                againWall.push_back(words[1].toDouble());
                againCpu.push_back(words[2].toDouble());
            } else if (words.size() == 2 && words[0] == "list") {
                list.push_back(words[1].toDouble());
            }
        }
    }
    std::printf("%13d %9.1f %9.1f %9.1f %9.1f %9.1f\n", conversations, median(firstWall), median(firstCpu),
                median(againWall), median(againCpu), median(list));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    const QStringList args = QCoreApplication::arguments().mid(1);
    constexpr int kShows = 9;
    // A child: "--child CONVERSATIONS SHOWS", one window with a first show of its own.
    if (args.size() == 3 && args.at(0) == QLatin1String("--child"))
        return measure(std::max(1, args.at(1).toInt()), std::max(1, args.at(2).toInt()));

    const int processes = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 5;
    std::printf("%13s %9s %9s %9s %9s %9s\n", "conversations", "firstMs", "firstCpu", "againMs", "againCpu",
                "listMs");
    std::printf(
        "(show() to the window painted with every row, medians over %d processes; first: the show that "
        "builds "
        "the window; again: the %d later shows of each; Cpu: the main thread's processor time in ms; list: "
        "the keeper's list alone)\n",
        processes, kShows);
    std::fflush(stdout);
    const QList<int> sizes =
        args.isEmpty() ? QList<int>{200, 1000} : QList<int>{std::max(1, args.at(0).toInt())};
    for (const int conversations : sizes) measureInChildren(conversations, processes, kShows);
    return 0;
}
