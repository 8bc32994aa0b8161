#pragma once

// The knowledge pane's controller over held engine runs, a fake clock and preferences, a recording view,
// scripted dialogs and a recording notification centre. Runs are found by their argument lists and ended
// in any order; results reach the controller when the test settles the event loop.

#include "app/engine/EngineTestSupport.h"
#include "app/knowledge/KnowledgeViewController.h"
#include "app/knowledge/core/KnowledgeSourcesAnnouncer.h"
#include "support/FakeClock.h"
#include "support/FakeExtensionRuns.h"
#include "support/FakePreferences.h"
#include "support/knowledge/RecordingKnowledgePaneView.h"
#include "support/knowledge/RecordingWorkCentre.h"
#include "support/knowledge/ScriptedKnowledgeDialogs.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quenmar::test {

inline const QStringList listArguments = {"knowledge", "list", "--json"};
inline const QStringList statusArguments = {"knowledge", "status", "--json"};
inline const QStringList embeddingArguments = {"knowledge", "embedding", "show", "--json"};

struct KnowledgePaneFixture {
    std::shared_ptr<testing::FakeExtensionRuns> runs = std::make_shared<testing::FakeExtensionRuns>();
    std::shared_ptr<FakeConnectionSecretStore> secrets = std::make_shared<FakeConnectionSecretStore>();
    FakePreferences preferences;
    FakeClock clock;
    testing::RecordingKnowledgePaneView view;
    testing::ScriptedKnowledgeDialogs dialogs;
    testing::SharedWorkNotifications notifications;
    QObject listener;
    QList<QStringList> announced;
    std::unique_ptr<KnowledgeViewController> pane;

    KnowledgePaneFixture() {
        runs->secretStore = secrets;
        QObject::connect(&KnowledgeSourcesAnnouncer::center(), &KnowledgeSourcesAnnouncer::sourcesChanged,
                         &listener, [this](const QStringList& names) { announced << names; });
        pane = std::make_unique<KnowledgeViewController>(runs, preferences, clock, view, dialogs.record());
    }

    static void settle() {
        for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    }

    // The index of the newest run with these arguments that has not finished; -1 when none.
    int pending(const QStringList& arguments) const {
        for (int i = int(runs->runs.size()) - 1; i >= 0; --i)
            if (runs->runs[size_t(i)].arguments == arguments && !runs->runs[size_t(i)].finished) return i;
        return -1;
    }
    int pendingCount() const {
        int count = 0;
        for (const auto& run : runs->runs) count += run.finished ? 0 : 1;
        return count;
    }
    // Ends the newest unfinished run with these arguments, and lets its result arrive.
    void reply(const QStringList& arguments, Result<QString, ExtensionRunError> result) {
        const int index = pending(arguments);
        ASSERT_GE(index, 0) << arguments.join(' ').toStdString();
        runs->finish(size_t(index), std::move(result));
        settle();
    }
    void reply(int index, Result<QString, ExtensionRunError> result) {
        runs->finish(size_t(index), std::move(result));
        settle();
    }
    // Ends all three reads of a reload with these answers.
    void answerReads(const QString& list, const QString& statuses = R"({"sources":[]})",
                     const QString& embedding = R"({"mode":"bundled"})") {
        reply(embeddingArguments, embedding);
        reply(statusArguments, statuses);
        reply(listArguments, list);
    }
    // Shows the pane with these sources, read afresh.
    void showWith(const QString& list, const QString& statuses = R"({"sources":[]})") {
        pane->refreshIfStale(30);
        answerReads(list, statuses);
    }
    QStringList lastArguments() const {
        if (runs->runs.empty()) {
            ADD_FAILURE() << "the pane made no run";
            return {};
        }
        return runs->runs.back().arguments;
    }
    QList<QStringList> announcements() const { return announced; }
};

inline ExtensionRunError engineFailure(const QString& message) {
    return ExtensionFailure::failed(message);
}

}  // namespace quenmar::test
