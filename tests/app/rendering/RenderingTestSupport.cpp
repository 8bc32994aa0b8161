/*
 * Gives the rendering tests link roots they control, a clock that counts only processor time, and
 * a default font when no GUI application exists. The guard object and the installed source share
 * one object, so a test can change the roots and read the count of reads while the code under test
 * uses them.
 */
#include "RenderingTestSupport.h"

#include <algorithm>
#include <ctime>
#include <limits>

namespace quenmar::test {

class InstalledLinkRoots::Source final : public AnswerLinkRoots {
public:
    KnowledgeDocumentLinks::AppRoots current() const override {
        ++reads;
        return roots;
    }
    KnowledgeDocumentLinks::AppRoots roots;
    mutable int reads = 0;
};

// The source gets its folder before it is installed, so nobody can read empty roots through it.
InstalledLinkRoots::InstalledLinkRoots(const QString& folder) : source_(std::make_shared<Source>()) {
    setFolders({folder});
    AnswerLinkRoots::install(source_);
}

InstalledLinkRoots::~InstalledLinkRoots() {
    AnswerLinkRoots::install(nullptr);
}

// Changes the source already installed instead of installing another, so the count of reads goes
// on.
void InstalledLinkRoots::setFolders(const QStringList& folders) {
    source_->roots = {{QStringLiteral("Docs"), KnowledgeDocumentRoots{folders, {}}}};
}

int InstalledLinkRoots::reads() const {
    return source_->reads;
}

double processorMilliseconds() {
    timespec now{};
    // Time the thread spends asleep or waiting its turn is not in this clock.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double leastProcessorMilliseconds(const std::function<void()>& work, int runs) {
    // Any real run is below infinity; with `runs` at zero or less the work never runs and infinity
    // comes back.
    double least = std::numeric_limits<double>::infinity();
    for (int run = 0; run < runs; ++run) {
        const double start = processorMilliseconds();
        work();
        least = std::min(least, processorMilliseconds() - start);
    }
    return least;
}

}  // namespace quenmar::test

#include <QFont>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

// Logic tests run without a GUI application: give fonts a family so that styled fonts can be made (the
// fake measurer reads only their sizes).
class ApplicationFont final : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    }
};

// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// environment and deletes it.
[[maybe_unused]] ::testing::Environment* const applicationFont =
    ::testing::AddGlobalTestEnvironment(new ApplicationFont);

}  // namespace
