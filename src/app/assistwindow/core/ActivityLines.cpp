#include "app/assistwindow/core/ActivityLines.h"

#include "common/TrimBlanks.h"

#include <QSet>

#include <algorithm>

namespace quenmar {

namespace {

using Kind = ActivityLine::Kind;
using Tone = ui::Tone;

bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char* prefix) { return text.startsWith(QLatin1String(prefix)); });
}

// A step the engine took without the database: a web search, a page, a calculation, the added files.
bool isStep(const QString& sql) {
    if (startsWithAny(sql, {"Web search: ", "Fetch page ", "Date maths: ", "Calculate ",
                            "List the added files", "List added files matching "})) {
        return true;
    }
    if (sql.startsWith(QLatin1String("Search ")) &&
        (sql.contains(QLatin1String(" for \"")) || sql.contains(QLatin1String(" for /")))) {
        return true;
    }
    return sql.startsWith(QLatin1String("Read ")) && sql.contains(QLatin1String(" lines "));
}

ActivityLine prose(const QString& text, Tone tone) {
    return ActivityLine{text, Kind::prose, tone, std::nullopt};
}

ActivityLine accented(const QString& text) {
    return ActivityLine{text, Kind::prose, Tone::label, std::nullopt, true};
}

ActivityLine statement(const QString& mark, const AssistDatabaseQuery& query, const QString& suffix,
                       Tone tone) {
    return ActivityLine{mark + QLatin1Char(' ') + oneLine(query.sql.value_or(QString())) + suffix,
                        Kind::statement, tone, query.sql};
}

// The follow-up lines of a refused statement: why, then the engine's detail line by line.
void appendRefusal(QList<ActivityLine>& lines, const AssistDatabaseQuery& query) {
    const QString reason = query.reason.value_or(QStringLiteral("no reason given"));
    const bool explained = reason.startsWith(QLatin1String("could not be planned: ")) ||
                           reason.startsWith(QLatin1String("the server returned an error: "));
    lines.append(
        prose(QStringLiteral("   ") + (explained ? reason : QStringLiteral("refused \u2014 ") + reason),
              Tone::red));
    if (!query.detail) return;
    for (const QString& piece : query.detail->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        lines.append(prose(QStringLiteral("   ") + trimSpacesAndTabs(piece), Tone::secondary));
    }
}

void appendLines(QList<ActivityLine>& lines, const AssistDatabaseQuery& query, bool showingReasoning) {
    const QString& status = query.status;
    if (status == QLatin1String("running")) {
        lines.append(
            statement(QStringLiteral("\u2026"), query, QStringLiteral(" (running)"), Tone::secondary));
    } else if (status == QLatin1String("incomplete")) {
        lines.append(statement(QStringLiteral("?"), query, QStringLiteral(" (completion not recorded)"),
                               Tone::orange));
    } else if (status == QLatin1String("deferred")) {
        lines.append(statement(QStringLiteral("\u25CB"), query, {}, Tone::secondary));
        lines.append(prose(
            QStringLiteral("   not executed \u2014 ") + query.reason.value_or(QStringLiteral("deferred")),
            Tone::secondary));
    } else if (status == QLatin1String("context")) {
        lines.append(accented(QStringLiteral("\u21A9 ") +
                              query.reason.value_or(QStringLiteral("Earlier question restored"))));
    } else if (status == QLatin1String("thinking")) {
        if (showingReasoning)
            lines.append(
                prose(QStringLiteral("\u00B7 ") + query.reason.value_or(QString()), Tone::secondary));
    } else if (status == QLatin1String("refused")) {
        lines.append(statement(QStringLiteral("\u2715"), query, {}, Tone::red));
        appendRefusal(lines, query);
    } else if (status == QLatin1String("unavailable")) {
        lines.append(prose(QStringLiteral("\u2715 could not read the database \u2014 ") +
                               query.reason.value_or(QStringLiteral("no reason given")),
                           Tone::red));
    } else if (status == QLatin1String("model-unavailable")) {
        lines.append(prose(QStringLiteral("\u2715 ") +
                               query.reason.value_or(QStringLiteral("The AI service did not answer.")),
                           Tone::red));
    } else if (status == QLatin1String("repeated")) {
        lines.append(prose(QStringLiteral("\u21BA asked the same statement again"), Tone::secondary));
    } else if (status == QLatin1String("full")) {
        lines.append(prose(QStringLiteral("\u26A0 stopped early \u2014 ") +
                               query.reason.value_or(QStringLiteral("the investigation limit was reached.")),
                           Tone::orange));
        lines.append(
            prose(QStringLiteral(
                      "   The answer uses what was gathered so far and must state what remains unknown."),
                  Tone::orange));
    } else if (query.sql && !query.sql->trimmed().isEmpty()) {
        // "ran" and any status the engine may add later: a statement that was read.
        if (query.exploring.value_or(false)) {
            lines.append(statement(QStringLiteral("\u2315"), query, {}, Tone::secondary));
        } else {
            lines.append(statement(QStringLiteral("\u25B8"), query, {}, Tone::label));
        }
    }
}

// The statuses a progress line may bring; "incomplete" is only ever set by `finish`.
bool isReceivedStatus(const QString& status) {
    static const QSet<QString> received = {QStringLiteral("running"),
                                           QStringLiteral("ran"),
                                           QStringLiteral("refused"),
                                           QStringLiteral("unavailable"),
                                           QStringLiteral("model-unavailable"),
                                           QStringLiteral("repeated"),
                                           QStringLiteral("full"),
                                           QStringLiteral("thinking"),
                                           QStringLiteral("deferred"),
                                           QStringLiteral("context")};
    return received.contains(status);
}

}  // namespace

QString AssistActivity::heading() const {
    if (source) return QStringLiteral("Asked ") + *source + QLatin1Char(':');
    QStringList statements;
    for (const AssistDatabaseQuery& query : queries) {
        if (!query.sql) continue;
        const QString trimmed = query.sql->trimmed();
        if (!trimmed.isEmpty()) statements.append(trimmed);
    }
    if (statements.isEmpty()) return QStringLiteral("Asked the database:");
    if (std::all_of(statements.cbegin(), statements.cend(), [](const QString& sql) {
            return startsWithAny(sql, {"Looking up", "-- Documentation", "-- Knowledge inventory"});
        })) {
        return QStringLiteral("Looked up documentation:");
    }
    if (std::all_of(statements.cbegin(), statements.cend(), isStep)) return QStringLiteral("Steps:");
    return QStringLiteral("Asked the database:");
}

void AssistActivity::receive(const AssistProgress& progress, bool showingReasoning) {
    if (!progress.status || !isReceivedStatus(*progress.status)) return;
    const QString& status = *progress.status;
    if (status == QLatin1String("thinking") && !showingReasoning) return;
    const bool started = status == QLatin1String("running");
    if ((started || status == QLatin1String("ran")) && (!progress.sql || progress.sql->trimmed().isEmpty())) {
        return;
    }

    const AssistDatabaseQuery query{status,          progress.sql,       progress.reason,
                                    progress.detail, progress.exploring, progress.source};
    if (!started && progress.sql && !progress.sql->isEmpty()) {
        const bool exploring = progress.exploring.value_or(false);
        for (qsizetype i = queries.size() - 1; i >= 0; --i) {
            const AssistDatabaseQuery& entry = queries.at(i);
            if (entry.status == QLatin1String("running") && entry.sql == progress.sql &&
                entry.exploring.value_or(false) == exploring) {
                queries[i] = query;
                return;
            }
        }
    }
    queries.append(query);
}

void AssistActivity::finish(const QString& finalState) {
    state = finalState;
    for (AssistDatabaseQuery& query : queries) {
        if (query.status != QLatin1String("running")) continue;
        query = AssistDatabaseQuery{QStringLiteral("incomplete"),
                                    query.sql,
                                    std::nullopt,
                                    std::nullopt,
                                    query.exploring,
                                    std::nullopt};
    }
}

QString AssistActivity::title() const {
    QStringList parts{QStringLiteral("Activity")};
    if (source) parts.append(*source);
    parts.append(state);
    if (!queries.isEmpty()) parts.append(QString::number(queries.size()) + QStringLiteral(" updates"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString AssistActivity::transcript(bool showingReasoning) const {
    QStringList blocks;
    const QStringList lines = databaseQueryLines(queries, showingReasoning);
    if (!lines.isEmpty()) blocks.append(heading() + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
    if (!reasoning.isEmpty()) blocks.append(QStringLiteral("Thinking:\n") + reasoning);
    return blocks.join(QStringLiteral("\n\n"));
}

QList<ActivityLine> activityLines(const QList<AssistDatabaseQuery>& queries, bool showingReasoning) {
    QSet<QString> keys;
    for (const AssistDatabaseQuery& query : queries) {
        if (query.source) keys.insert(query.source->key());
    }
    const bool headers = keys.size() >= 2;

    QList<ActivityLine> lines;
    QString lastHeader;
    for (const AssistDatabaseQuery& query : queries) {
        // The header comes before the status is looked at, so a step without lines still shows whose it is.
        if (headers && query.source && query.source->key() != lastHeader) {
            lines.append(accented(query.source->name + QLatin1Char(':')));
            lastHeader = query.source->key();
        }
        appendLines(lines, query, showingReasoning);
    }
    return lines;
}

QStringList databaseQueryLines(const QList<AssistDatabaseQuery>& queries, bool showingReasoning) {
    QStringList texts;
    for (const ActivityLine& line : activityLines(queries, showingReasoning)) texts.append(line.text);
    return texts;
}

QString oneLine(const QString& text) {
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (space && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words.join(QLatin1Char(' '));
}

}  // namespace quenmar
