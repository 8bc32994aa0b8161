#include "app/engine/AssistSession.h"

#include <algorithm>

namespace quenmar {

QString AssistSession::beginRequest(const QString& question, bool filesApart, const UuidSource& uuids) {
    if (filesApart) askedWithFiles = !addedFiles.isEmpty();
    const QString id = uuidText(uuids());

    std::optional<QString> context;
    for (auto it = requestHistory.crbegin(); it != requestHistory.crend(); ++it) {
        if (requestStatus::canBeContext(it->status)) {
            context = it->id;
            break;
        }
    }
    requestHistory.append(AssistRequestRecord{id, question, requestStatus::pending(), context});
    if (requestHistory.size() > kRequestHistoryLimit) {
        requestHistory.remove(0, requestHistory.size() - kRequestHistoryLimit);
    }
    return id;
}

void AssistSession::resolveRequest(const AssistProgress& progress) {
    if (progress.status != QStringLiteral("request") || !progress.requestID || !progress.question ||
        progress.question->isEmpty()) {
        return;
    }
    for (auto it = requestHistory.rbegin(); it != requestHistory.rend(); ++it) {
        if (it->id == *progress.requestID && it->status == requestStatus::pending()) {
            it->question = *progress.question;
            it->contextRequestID = progress.contextRequestID;
            return;
        }
    }
}

void AssistSession::finishRequest(const QString& id, const QString& status) {
    if (!requestStatus::isFinal(status)) return;
    for (auto it = requestHistory.rbegin(); it != requestHistory.rend(); ++it) {
        if (it->id == id && it->status == requestStatus::pending()) {
            it->status = status;
            return;
        }
    }
}

qsizetype AssistSession::asideCount() const {
    if (sources.isEmpty() || !asideKey || *asideKey != logSessionKey) return 0;
    return std::clamp<qint64>(asideTurns, 0, turns.size());
}

QList<AssistTurn> AssistSession::turnsSent() const {
    return turns.mid(asideCount());
}

void AssistSession::recordTurns(const QList<AssistTurn>& returned, bool filesApart) {
    const qsizetype k = asideCount();
    const qsizetype n = returned.size();
    const qsizetype r = std::min<qsizetype>(n, 2);
    const qsizetype e = n - r;

    QList<QStringList> head = turnSources.mid(0, k);
    while (head.size() < k) head.append(QStringList{});

    // The engine may have folded its oldest turns into the brief, so earlier turns are matched from the end.
    const QList<QStringList> rest = turnSources.size() > k ? turnSources.mid(k) : QList<QStringList>{};
    QList<QStringList> earlier = rest.mid(std::max<qsizetype>(0, rest.size() - e));
    while (earlier.size() < e) earlier.prepend(QStringList{});

    QStringList keys;
    for (const AssistSource& source : sources) keys.append(source.key());
    if (filesApart && sources.isEmpty()) {
        const bool fromFiles =
            askedWithFiles || std::any_of(earlier.cbegin(), earlier.cend(), [](const QStringList& entry) {
                return entry.contains(filesSourceKey());
            });
        if (fromFiles) keys = QStringList{filesSourceKey()};
    }

    QList<QStringList> updated = head + earlier;
    for (qsizetype i = 0; i < r; ++i) updated.append(keys);
    turnSources = updated;
    turns = turns.mid(0, k) + returned;
}

void AssistSession::recordReports(const QStringList& reports, const QList<AssistSourceReports>& bySource) {
    databaseReports = reports;
    if (!bySource.isEmpty()) {
        for (const AssistSourceReports& item : bySource) {
            sourceReports.insert(AssistSource{item.command, item.name}.key(), item.reports);
        }
    } else if (sources.size() == 1) {
        sourceReports.insert(sources.first().key(), reports);
    }
}

void AssistSession::markSourceChange() {
    sourceEverUsed = true;
    agentState.reset();
}

void AssistSession::forgetTurns(const QString& sourceKey) {
    QList<bool> kept;
    kept.reserve(turns.size());
    for (qsizetype i = 0; i < turns.size(); ++i) {
        kept.append(!(i < turnSources.size() && turnSources.at(i).contains(sourceKey)));
    }
    if (std::all_of(kept.cbegin(), kept.cend(), [](bool keep) { return keep; })) return;

    QList<AssistTurn> keptTurns;
    QList<QStringList> keptSources;
    for (qsizetype i = 0; i < turns.size(); ++i) {
        if (!kept.at(i)) continue;
        keptTurns.append(turns.at(i));
        if (i < turnSources.size()) keptSources.append(turnSources.at(i));
    }
    turns = keptTurns;
    turnSources = keptSources;
    compactedBrief.reset();
    compactedTurnCount = 0;
}

std::optional<AssistSource> AssistSession::detachSource(const QString& command) {
    qsizetype index = 0;
    while (index < sources.size() && sources.at(index).command != command) ++index;
    if (index == sources.size()) return std::nullopt;
    const AssistSource removed = sources.takeAt(index);
    if (!sources.isEmpty()) markSourceChange();

    lastSources.insert(removed.command, removed.name);
    sourceStatuses.remove(removed.command);
    sourceReports.remove(removed.key());

    QStringList remainingReports;
    for (const AssistSource& source : sources) remainingReports += sourceReports.value(source.key());
    databaseReports = remainingReports;

    forgetTurns(removed.key());

    if (sources.isEmpty()) {
        // The turns held aside while systems were attached are sent again, with their brief when no newer
        // one was made meanwhile.
        if (asideKey && *asideKey == logSessionKey && !compactedBrief) {
            compactedBrief = asideBrief;
            compactedTurnCount = asideBriefTurns;
        }
        asideTurns = 0;
        asideBrief.reset();
        asideBriefTurns = 0;
        asideKey.reset();
    }
    return removed;
}

bool AssistSession::detachKnowledge(const std::optional<QString>& name, const QStringList& automatic) {
    const QStringList current = knowledge.value_or(automatic);
    QStringList remaining;
    if (name) {
        for (const QString& entry : current) {
            if (entry != *name) remaining.append(entry);
        }
    }
    knowledge = remaining;
    if (!remaining.isEmpty()) markSourceChange();
    return remaining.size() < current.size();
}

}  // namespace quenmar
