/*
 * Keeps the record of one Assist conversation consistent while questions are asked and sources
 * come and go. A question enters through beginRequest and is closed by finishRequest; recordTurns
 * and recordReports then file what came back under the keys of the attached sources. forgetTurns
 * and reportsOfSources use those keys to take out one source's share when attachSource or
 * detachSource drops it. turns and turnSources run in parallel by index, so they have to change
 * together. asideCount decides, for sending and recording alike, how many leading turns are held
 * aside.
 */
#include "app/engine/AssistSession.h"

#include "common/EnvironmentSwitch.h"

#include <algorithm>

namespace quenmar {

AssistSession AssistSession::clearedCopy(const QString& newLogSessionKey) const {
    // Binding every field by name: a field added to the session makes this a compile error until the list
    // below says whether Clear keeps it.
    const auto& [logSessionKey_, selectedText_, openingAnswer_, turns_, compactedBrief_, compactedTurnCount_,
                 sourceStatuses_, sources_, knowledge_, sourceEverUsed_, webSearchOff_, agentState_,
                 addedFiles_, pendingWebItems_, pendingWebQuestion_, webApprovals_, databaseReports_,
                 sourceReports_, turnSources_, lastSources_, showsReasoning_, requestHistory_,
                 askedWithFiles_, asideTurns_, asideBrief_, asideBriefTurns_, asideKey_] = *this;
    // asideKey is copied unchanged, so under a different log session key asideCount gives 0 and
    // detachSource does not bring the old brief back.
    return AssistSession{
        .logSessionKey = newLogSessionKey,
        .selectedText = selectedText_,
        .openingAnswer = openingAnswer_,
        .turns = {},
        .compactedBrief = std::nullopt,
        .compactedTurnCount = 0,
        .sourceStatuses = sourceStatuses_,
        .sources = sources_,
        .knowledge = knowledge_,
        // What is still attached counts as used; a source once used and since detached does not.
        .sourceEverUsed = !sources_.isEmpty() || !knowledge_.value_or(QStringList{}).isEmpty(),
        .webSearchOff = false,
        .agentState = std::nullopt,
        .addedFiles = {},
        .pendingWebItems = {},
        .pendingWebQuestion = std::nullopt,
        .webApprovals = {},
        .databaseReports = {},
        .sourceReports = {},
        .turnSources = {},
        .lastSources = {},
        .showsReasoning = showsReasoning_,
        .requestHistory = {},
        .askedWithFiles = askedWithFiles_,
        .asideTurns = asideTurns_,
        .asideBrief = asideBrief_,
        .asideBriefTurns = asideBriefTurns_,
        .asideKey = asideKey_,
    };
}

QString AssistSession::beginRequest(const QString& question, bool filesApart, const UuidSource& uuids) {
    // Noted now because recordTurns needs to know, once the answer is in, whether files were
    // present when the question was asked.
    if (filesApart) askedWithFiles = !addedFiles.isEmpty();
    const QString id = uuidText(uuids());

    std::optional<QString> context;
    // Runs from newest to oldest: with records completed, completed, pending it picks the second.
    // If none qualifies, the context stays absent.
    for (auto it = requestHistory.crbegin(); it != requestHistory.crend(); ++it) {
        if (requestStatus::canBeContext(it->status)) {
            context = it->id;
            break;
        }
    }
    requestHistory.append(AssistRequestRecord{id, question, requestStatus::pending(), context});
    // A 25th entry pushes out index 0. A later record may still name the removed one as its
    // context, since it holds just the identifier.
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
    // A record that is no longer pending is left alone, so a late progress line cannot reword a
    // closed question. The context is overwritten even when the line carries none.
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
    // The first final status wins: a second call finds nothing pending under this identifier.
    for (auto it = requestHistory.rbegin(); it != requestHistory.rend(); ++it) {
        if (it->id == id && it->status == requestStatus::pending()) {
            it->status = status;
            return;
        }
    }
}

qsizetype AssistSession::asideCount() const {
    if (sources.isEmpty() || !asideKey || *asideKey != logSessionKey) return 0;
    // Limited to the turns present, so a larger stored count cannot reach past the end of the
    // list.
    return std::clamp<qint64>(asideTurns, 0, turns.size());
}

// With 6 turns of which 4 are held aside, the last 2 are sent; with no source attached all 6 go.
QList<AssistTurn> AssistSession::turnsSent() const {
    return turns.mid(asideCount());
}

// The returned turns follow the k held aside. The last two get the present keys; the e before them
// keep the keys they had. With k = 2, 8 known entries and 6 returned turns, e is 4: of the 6
// entries behind the aside ones the last 4 are reused and the 2 oldest dropped. Missing entries
// are padded with empty lists, so turnSources ends with k + n entries, as many as turns.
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
    // The files key passes on: while one earlier turn carries it, later answers get it too, even
    // if no file was present when they were asked for.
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
    // Without a split by source, a sole attached source takes all the reports; with several their
    // owner is unknown, so the filed lists stay untouched.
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
        // A turn goes if the source is among its keys, even when others answered it too; a turn
        // without an entry stays.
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

    // Rebuilt after the removed source has left both sources and sourceReports, so just the
    // remaining systems' reports are left.
    databaseReports = reportsOfSources();

    // Has to come before the brief is restored below: dropping turns resets compactedBrief, and
    // asideBrief is put back only when that is empty.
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
    // Setting the list, even to an empty one, ends the use of the automatic sources. An unknown
    // name still fixes the current list, and the result is then false.
    knowledge = remaining;
    if (!remaining.isEmpty()) markSourceChange();
    return remaining.size() < current.size();
}

QStringList AssistSession::reportsOfSources(const std::optional<QString>& exceptCommand) const {
    QStringList reports;
    for (const AssistSource& source : sources) {
        // An absent exceptCommand equals no command, so every attached source is read.
        if (source.command != exceptCommand) reports += sourceReports.value(source.key());
    }
    return reports;
}

QString AssistSession::serverName(const QString& name) {
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    return slash < 0 ? name : name.left(slash);
}

bool AssistSession::addedFilesApart() {
    return environmentSwitchOn("QUENMAR_ADDED_FILES_APART", SwitchBlanks::trimmed);
}

// Changes nothing, so it can be asked before attachSource; its tests mirror the ones there and the
// two need to stay alike. With pg db1/orders attached, db1/sales gives nothing and db2/orders
// gives db1/orders.
std::optional<AssistSource> AssistSession::connectionLeftBehind(const AssistSource& source) const {
    const auto attached = std::find_if(sources.cbegin(), sources.cend(), [&](const AssistSource& item) {
        return item.command == source.command;
    });
    if (attached == sources.cend() || attached->name == source.name) return std::nullopt;
    if (source.command == QLatin1String("pg") && serverName(attached->name) == serverName(source.name)) {
        return std::nullopt;
    }
    return *attached;
}

// Takes one of three paths: the first system may set earlier turns aside, one of an attached kind
// replaces its predecessor in place, and a new kind joins at the end.
void AssistSession::attachSource(const AssistSource& source, bool filesApart) {
    const auto sameKind = std::find_if(sources.begin(), sources.end(), [&](const AssistSource& item) {
        return item.command == source.command;
    });
    if (sources.isEmpty()) {
        // Coming back to the connection last used keeps the questions asked of it.
        const auto last = lastSources.constFind(source.command);
        if (last != lastSources.cend() && *last == source.name) {
            const auto filed = sourceReports.constFind(source.key());
            if (filed != sourceReports.cend()) databaseReports = *filed;
        } else {
            requestHistory.clear();
            databaseReports.clear();
        }
        const bool answeredFromFiles =
            std::any_of(turnSources.cbegin(), turnSources.cend(),
                        [](const QStringList& keys) { return keys.contains(filesSourceKey()); });
        if (filesApart && answeredFromFiles) {
            // All turns so far are held aside, not just those from files, and their brief moves
            // with them so that compactedBrief starts empty. With 4 turns, asideTurns becomes 4
            // and turnsSent gives nothing until new ones are recorded.
            asideTurns = turns.size();
            asideBrief = compactedBrief;
            asideBriefTurns = compactedTurnCount;
            asideKey = logSessionKey;
            compactedBrief.reset();
            compactedTurnCount = 0;
            requestHistory.clear();
        }
        sources = {source};
    } else if (sameKind != sources.end()) {
        if (sameKind->name != source.name) {
            const AssistSource old = *sameKind;
            sourceStatuses.remove(old.command);
            requestHistory.clear();
            sourceReports.remove(old.key());
            if (sources.size() == 1) databaseReports.clear();
            const bool sameServer =
                old.command == QLatin1String("pg") && serverName(old.name) == serverName(source.name);
            if (!sameServer) {
                forgetTurns(old.key());
                // The old connection is still in sources at this point, so its command is left out
                // explicitly.
                if (sources.size() >= 2) databaseReports = reportsOfSources(old.command);
            }
        }
        *sameKind = source;
    } else {
        // The reports gathered with the first system alone stay with it once a second joins.
        if (sources.size() == 1 && !sourceReports.contains(sources.first().key())) {
            // reportsOfSources reads these filed lists alone; without this entry, detaching the
            // second system later would lose the first one's reports.
            sourceReports.insert(sources.first().key(), databaseReports);
        }
        sources.append(source);
    }
    markSourceChange();
    lastSources.insert(source.command, source.name);
}

QStringList AssistSession::replaceKnowledge(const QStringList& names, const QStringList& automatic) {
    QStringList chosen;
    for (const QString& name : names) {
        if (!chosen.contains(name)) chosen.append(name);
    }
    const QStringList current = knowledge.value_or(automatic);
    QStringList dropped;
    for (const QString& name : current) {
        if (!chosen.contains(name)) dropped.append(name);
    }
    // Order and repeats do not count: going from [a, b] to [b, a, a] is no change, though the new
    // order is stored. Adding a name is a change even with nothing dropped.
    const bool changed =
        !dropped.isEmpty() || std::any_of(chosen.cbegin(), chosen.cend(),
                                          [&](const QString& name) { return !current.contains(name); });
    knowledge = chosen;
    if (!chosen.isEmpty()) markSourceChange();
    if (!changed) return dropped;

    // Turns carry no key for knowledge sources, so the ones that relied on the old list cannot be
    // picked out and all of them go.
    if (sources.isEmpty()) {
        turns.clear();
        turnSources.clear();
        databaseReports.clear();
        compactedBrief.reset();
        compactedTurnCount = 0;
        return dropped;
    }
    // A report read from a knowledge source names it: "documentation (not a reading of this server),
    // from <name>,".
    const auto fromDropped = [&](const QString& report) {
        // The closing comma keeps a dropped "guide" from matching a report that came from
        // "guide2".
        return std::any_of(dropped.cbegin(), dropped.cend(), [&](const QString& name) {
            return report.contains(QStringLiteral("documentation (not a reading of this server), from ") +
                                   name + QLatin1Char(','));
        });
    };
    databaseReports.removeIf(fromDropped);
    // Filtered as well, because databaseReports can later be rebuilt from these lists.
    for (QStringList& reports : sourceReports) reports.removeIf(fromDropped);
    return dropped;
}

}  // namespace quenmar
