// The cost of file-link decisions on the main thread. A click reads both memories from the preferences (the
// real file-backed ones), combines them and judges the link; a rendering reads and resolves the roots once
// and judges each of its links against them (target: under 50 µs a link). 20 documents sources of 5 roots
// each, remembered both as app roots and as engine roots, on a real folder tree. Prints the median of each
// step and of the decisions for a link that opens (in the last source looked at) and one that does not
// (every root looked at).
// Usage: knowledge_links_bench [iterations]

#include "app/knowledge/core/KnowledgeDocumentLinks.h"
#include "platform/linux/FilePreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quenmar;
namespace Links = KnowledgeDocumentLinks;

namespace {

double medianMicroseconds(int iterations, const std::function<void()>& step) {
    std::vector<double> times;
    times.reserve(size_t(iterations));
    for (int i = 0; i < iterations; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e3);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void touch(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int iterations = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;

    QTemporaryDir home;
    const QString base = QDir(home.path()).canonicalPath() + QStringLiteral("/home/user/Documents");
    platform::FilePreferences defaults(home.path() + QStringLiteral("/settings.json"),
                                       home.path() + QStringLiteral("/managed.json"));

    QList<KnowledgeStatus> statuses;
    for (int source = 0; source < 20; ++source) {
        const QString name = QStringLiteral("source%1").arg(source, 2, 10, QLatin1Char('0'));
        const QString folder = base + QLatin1Char('/') + name;
        KnowledgeDocumentRoots roots;
        for (int root = 0; root < 3; ++root) {
            const QString path = folder + QStringLiteral("/folder%1").arg(root);
            QDir().mkpath(path + QStringLiteral("/chapter"));
            touch(path + QStringLiteral("/chapter/page.md"));
            roots.folders << path;
        }
        for (int root = 0; root < 2; ++root) {
            roots.files << folder + QStringLiteral("/note%1.md").arg(root);
            touch(roots.files.last());
        }
        Links::remember(roots, name, defaults);
        // The engine reports the same roots, one with a trailing slash, as it does.
        KnowledgeStatus status;
        status.name = name;
        status.store = QStringLiteral("sqlite");
        status.roots = QStringList{roots.folders[0] + QLatin1Char('/'), roots.folders[1], roots.folders[2],
                                   roots.files[0], roots.files[1]};
        statuses << status;
    }
    Links::rememberEngine(statuses, defaults);

    const QString opens =
        QStringLiteral("file://") + base + QStringLiteral("/source19/folder2/chapter/page.md#part-2");
    const QString refused = QStringLiteral("file://") + base + QStringLiteral("/elsewhere.md");
    touch(base + QStringLiteral("/elsewhere.md"));

    const Links::AppRoots app = Links::load(defaults);
    const Links::EngineRoots engine = Links::loadEngine(defaults);
    const Links::AppRoots roots = Links::combined(app, engine);
    if (app.size() != 20 || engine.size() != 20 || !Links::allows(opens, roots) ||
        Links::allows(refused, roots)) {
        std::fprintf(stderr, "the fixture is not what the benchmark expects\n");
        return 1;
    }

    volatile qsizetype sink = 0;
    const double load = medianMicroseconds(iterations, [&] { sink = sink + Links::load(defaults).size(); });
    const double loadEngine =
        medianMicroseconds(iterations, [&] { sink = sink + Links::loadEngine(defaults).size(); });
    const double combined =
        medianMicroseconds(iterations, [&] { sink = sink + Links::combined(app, engine).size(); });
    const double allowsOpen =
        medianMicroseconds(iterations, [&] { sink = sink + Links::allows(opens, roots); });
    const double allowsRefused =
        medianMicroseconds(iterations, [&] { sink = sink + Links::allows(refused, roots); });
    const auto decision = [&](const QString& link) {
        return medianMicroseconds(iterations, [&] {
            sink = sink +
                   Links::allows(link, Links::combined(Links::load(defaults), Links::loadEngine(defaults)));
        });
    };
    const double wholeOpen = decision(opens);
    const double wholeRefused = decision(refused);
    const double resolve =
        medianMicroseconds(iterations, [&] { sink = sink + Links::ResolvedRoots(roots).contains(base); });
    const Links::ResolvedRoots resolved(roots);
    const double renderedOpen = medianMicroseconds(
        iterations, [&] { sink = sink + Links::allowedTarget(opens, resolved).has_value(); });
    const double renderedRefused = medianMicroseconds(
        iterations, [&] { sink = sink + Links::allowedTarget(refused, resolved).has_value(); });

    std::printf("20 sources of 5 roots, median of %d runs, in microseconds\n", iterations);
    std::printf("  load            %8.1f\n", load);
    std::printf("  loadEngine      %8.1f\n", loadEngine);
    std::printf("  combined        %8.1f\n", combined);
    std::printf("  allows (opens)  %8.1f\n", allowsOpen);
    std::printf("  allows (refused)%8.1f\n", allowsRefused);
    std::printf("  one decision, link that opens    %8.1f\n", wholeOpen);
    std::printf("  one decision, link that does not %8.1f\n", wholeRefused);
    std::printf("  roots resolved once per rendering %7.1f\n", resolve);
    std::printf("  a rendered link that opens       %8.1f  (target < 50)\n", renderedOpen);
    std::printf("  a rendered link that does not    %8.1f  (target < 50)\n", renderedRefused);
    return 0;
}
