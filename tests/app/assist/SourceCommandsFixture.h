#pragma once

// The "/" commands over the Assist fixture: a catalogue in the fake host (PostgreSQL, MySQL, Redis,
// Prometheus and knowledge entries), the main runner's extension runs held until a test answers them (the
// knowledge list and status reads), and a command typed in a conversation's window.

#include "AssistFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quenmar::testing {

inline ExtensionDescription extension(const QString& command, const QString& label, const QString& argument,
                                      const QStringList& sources,
                                      std::optional<QStringList> tips = std::nullopt) {
    return {command, label, argument, QStringLiteral("Read ") + label, sources, std::move(tips)};
}

// The engine's reply to "extensions" for a catalogue.
inline QString catalogueReply(const QList<ExtensionDescription>& catalogue) {
    QJsonArray entries;
    for (const ExtensionDescription& entry : catalogue) {
        QJsonObject object{{"command", entry.command},
                           {"label", entry.label},
                           {"argument", entry.argument},
                           {"summary", entry.summary},
                           {"sources", QJsonArray::fromStringList(entry.sources)}};
        if (entry.tips) object.insert("tips", QJsonArray::fromStringList(*entry.tips));
        entries.append(object);
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"extensions", entries}}).toJson(QJsonDocument::Compact));
}

// The reply to "knowledge list --json": each source {name, store, technology}.
inline QString knowledgeListReply(const QList<std::array<QString, 3>>& sources) {
    QJsonArray list;
    for (const auto& [name, store, technology] : sources)
        list.append(QJsonObject{{"name", name}, {"store", store}, {"technology", technology}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"sources", list}}).toJson(QJsonDocument::Compact));
}

class SourceCommandsFixture : public AssistFixture {
protected:
    SourceCommandsFixture() {
        tabs = true;  // every chat a tab of its own
        host.catalogue = {
            extension("pg", "PostgreSQL", "<connection>[/database]", {"prod", "staging"}),
            extension("mysql", "MySQL", "<connection>[/database]", {"shop"}),
            extension("redis", "Redis", "<connection>", {}),
            extension("prom", "Prometheus", "<connection>", {"metrics"}),
            extension("knowledge", "Knowledge", "<name>…", {"a", "b", "docs"}),
        };
    }

    // Lets every held read go, as a runner does once its engines ended: each suspended command resumes
    // (with a failed read) and finishes before the fixture goes.
    ~SourceCommandsFixture() override {
        for (int round = 0; round < 8; ++round) {
            mainExtensions->runs.clear();
            queries->sourceStatusQueries.clear();
            drain();
        }
    }

    // Delivers everything queued for the main thread, also what each delivery queues in turn.
    static void drain() {
        for (int i = 0; i < 16; ++i) QCoreApplication::processEvents();
    }

    // Types a command in the conversation's window.
    void type(const std::shared_ptr<AssistConversation>& conversation, const QString& text) {
        windowOf(*conversation).commandHandler(text);
    }

    // The text of the conversation's last bubble.
    static QString lastBubble(const AssistConversation& conversation) {
        const auto& bubbles = bubblesOf(conversation);
        return bubbles.isEmpty() ? QString() : bubbles.last().text;
    }

    // An open chat reading these sources.
    std::shared_ptr<AssistConversation> chatWith(const QList<AssistSource>& sources,
                                                 std::optional<QStringList> knowledge = std::nullopt) {
        const auto conversation = openChat();
        conversation->session->sources = sources;
        conversation->session->knowledge = std::move(knowledge);
        return conversation;
    }

    // The held extension runs with these arguments, in the order they started.
    std::vector<size_t> runsOf(const QStringList& arguments) const {
        std::vector<size_t> found;
        for (size_t i = 0; i < mainExtensions->runs.size(); ++i) {
            if (mainExtensions->runs[i].arguments == arguments && !mainExtensions->runs[i].finished)
                found.push_back(i);
        }
        return found;
    }

    // Answers the oldest held run with these arguments.
    void answer(const QStringList& arguments, Result<QString, ExtensionRunError> reply) {
        const std::vector<size_t> held = runsOf(arguments);
        ASSERT_FALSE(held.empty()) << arguments.join(' ').toStdString();
        mainExtensions->finish(held.front(), std::move(reply));
        drain();
    }

    static inline const QStringList knowledgeList{"knowledge", "list", "--json"};
};

}  // namespace quenmar::testing
