#pragma once

// Knowledge dialogs answered from a script: each question takes the next answer queued for it, and an
// unscripted question is cancelled. Every question asked is logged, with its arguments, in order. The
// sheets are recorded with their close callbacks, which the test calls to close them.

#include "app/knowledge/KnowledgeDialogs.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace quenmar::testing {

class ScriptedKnowledgeDialogs {
public:
    template <class Session>
    struct Sheet {
        std::shared_ptr<Session> session;
        QObject* parent = nullptr;
        std::function<void()> close;
    };

    std::deque<std::optional<KnowledgeDocumentRoots>> documents;
    std::deque<std::optional<QString>> files;
    std::deque<std::optional<QString>> names;
    std::deque<std::optional<QStringList>> versions;
    std::deque<std::optional<KnowledgeStoreForm>> stores;
    // What the sheet holds as each store question ends (the person's typing), when given; and what each
    // opened with.
    std::deque<KnowledgeQuestions::StoreSheetValues> storeTyping;
    QList<KnowledgeQuestions::StoreSheetValues> storesOpenedWith;
    std::deque<std::optional<bool>> documentUpdates;
    std::deque<bool> confirmations;  // for every yes-or-no question in turn

    // Runs inside every question, as a modal question lets the event loop run meanwhile.
    std::function<void()> whileAsking;

    QStringList asked;  // "chooseDocuments: <message>", "askName: <initial> | <title> | <message>", ...
    QList<Sheet<KnowledgeWebsiteSession>> websiteSheets;
    QList<Sheet<KnowledgeConfluenceSession>> confluenceSheets;
    QList<KnowledgeRebuildPlan> rebuildPlans;

    // The record the pane is given; it refers to this script, which must outlive it.
    KnowledgeDialogs record();

private:
    void ask(const QString& question);
    bool confirm(const QString& question);
};

}  // namespace quenmar::testing
