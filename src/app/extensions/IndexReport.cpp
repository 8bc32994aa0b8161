/*
 * Turns the JSON that the engine prints about an index into sentences for the user. There are two
 * separate paths: a progress line goes through IndexProgress::decode and then
 * IndexProgress::sentence, while the output of a finished run goes to IndexReport::sentence, which
 * picks a fixed text, refreshSentence or buildSentence. Progress records are read strictly, and
 * one bad field rejects the line; reports are read leniently, so a missing or mistyped field
 * counts as 0 or as not set. needsAttention parses the same output on its own, and nothing is kept
 * between calls.
 */
#include "app/extensions/IndexReport.h"

#include "common/RecordJson.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace quenmar {

namespace {

// Reads just the type of a record. ProgressRecord does not look at the type itself, so decode
// needs this first pass to keep another kind of record with similar fields from passing as
// progress.
struct Marker {
    std::optional<QString> type;

    static std::optional<Marker> fromJson(const QJsonValue& value, JsonDecodeError* error) {
        JsonObjectReader reader(value, error);
        Marker marker;
        marker.type = reader.optionalText(QStringLiteral("type"));
        if (!reader.ok()) return std::nullopt;
        return marker;
    }
};

// Gives decodeJsonDocument a type with the fromJson it calls, and carries the finished
// IndexProgress out.
struct ProgressRecord {
    IndexProgress progress;

    static std::optional<ProgressRecord> fromJson(const QJsonValue& value, JsonDecodeError* error) {
        JsonObjectReader reader(value, error);
        IndexProgress p;
        p.stage = reader.text(QStringLiteral("stage"));
        p.done = reader.integer(QStringLiteral("done"));
        p.of = reader.integer(QStringLiteral("of"));
        p.metrics = reader.optionalInteger(QStringLiteral("metrics"));
        p.documents = reader.optionalInteger(QStringLiteral("documents"));
        p.job = reader.optionalText(QStringLiteral("job"));
        p.message = reader.optionalText(QStringLiteral("message"));
        // The reads above are not checked one by one; this single test covers them all, and a
        // partly filled p is discarded.
        if (!reader.ok()) return std::nullopt;
        return ProgressRecord{std::move(p)};
    }
};

// The report's own reading rules: a number cut toward zero (0 beyond 64 bits, or for anything else).
qint64 integer(const QJsonObject& report, const QString& key) {
    const QJsonValue value = report.value(key);
    if (!value.isDouble()) return 0;
    const double cut = std::trunc(value.toDouble());
    // Casting a double outside the qint64 range is undefined, so the range is tested first. The
    // upper bound is 2^63 with >=, because the largest qint64 has no exact double; -2^63 has one
    // and is allowed. Before this, 2.9 is cut to 2 and -2.9 to -2.
    if (!std::isfinite(cut) || cut >= 9223372036854775808.0 || cut < -9223372036854775808.0) return 0;
    return static_cast<qint64>(cut);
}

// Not the opposite of isFalse: for a missing key, a number or the text "true", both return false.
// Callers pick the one whose explicit value they need.
bool isTrue(const QJsonObject& report, const QString& key) {
    const QJsonValue value = report.value(key);
    return value.isBool() && value.toBool();
}

bool isFalse(const QJsonObject& report, const QString& key) {
    const QJsonValue value = report.value(key);
    return value.isBool() && !value.toBool();
}

bool isText(const QJsonObject& report, const QString& key, const QString& text) {
    const QJsonValue value = report.value(key);
    return value.isString() && value.toString() == text;
}

std::optional<QJsonObject> object(const QJsonObject& report, const QString& key) {
    // A missing key gives an undefined value, which is no object, so it ends as none; an empty
    // object is still returned as present.
    const QJsonValue value = report.value(key);
    if (!value.isObject()) return std::nullopt;
    return value.toObject();
}

std::optional<QJsonObject> parseReport(const QString& output) {
    const std::optional<QJsonValue> value = parseJsonDocument(output.toUtf8());
    // An array or a bare value is valid JSON but no report, and callers treat it like unreadable
    // output.
    if (!value || !value->isObject()) return std::nullopt;
    return value->toObject();
}

// With jobs 12, catalogues 9, fresh 2 and one entry in failed, the text is "Refreshed 12 jobs: 9
// metric lists read, 2 already fresh, 1 failed."
QString refreshSentence(const QJsonObject& r, const QLocale& locale) {
    const auto n = [&](const char* key) { return locale.toString(integer(r, QString::fromLatin1(key))); };
    QString text = QStringLiteral("Refreshed ") + n("jobs") + QStringLiteral(" jobs: ") + n("catalogues") +
                   QStringLiteral(" metric lists read, ") + n("fresh") + QStringLiteral(" already fresh");
    const QJsonValue failed = r.value(QStringLiteral("failed"));
    // The failures come as a list and are counted by its length; an empty list or a value of
    // another type adds no words.
    if (failed.isArray() && !failed.toArray().isEmpty())
        text += QStringLiteral(", ") + locale.toString(qint64(failed.toArray().size())) +
                QStringLiteral(" failed");
    text += QLatin1Char('.');
    if (isText(r, QStringLiteral("stopped"), QStringLiteral("time limit"))) {
        text += QStringLiteral(" Stopped at the time limit with ") + n("remaining") +
                QStringLiteral(" jobs left; refresh again to continue.");
    }
    return text;
}

// Builds the text piece by piece, each optional part starting with its own space. In an English
// locale, metrics 1200, jobs 3 and a map with status "built" give "Map built: 1,200 metrics, 3
// jobs."
QString buildSentence(const QJsonObject& r, const QString& verb, const QLocale& locale) {
    const qint64 metrics = integer(r, QStringLiteral("metrics"));
    const qint64 jobs = integer(r, QStringLiteral("jobs"));
    // The metric count is stated even when it is 0; the counts added below appear only when
    // positive.
    QStringList parts{locale.toString(metrics) + QStringLiteral(" metrics")};
    const std::pair<const char*, const char*> counted[] = {{"jobs", "jobs"},
                                                           {"groups", "configured groups"},
                                                           {"resources", "canonical resources"},
                                                           {"bindings", "target bindings"}};
    for (const auto& [key, label] : counted) {
        const qint64 count = integer(r, QString::fromLatin1(key));
        if (count > 0) parts << locale.toString(count) + QLatin1Char(' ') + QString::fromLatin1(label);
    }
    QString head = verb;
    // A map object replaces the caller's verb. Any status other than "built", a missing one
    // included, reads as partial.
    if (const std::optional<QJsonObject> map = object(r, QStringLiteral("map"))) {
        head = isText(*map, QStringLiteral("status"), QStringLiteral("built"))
                   ? QStringLiteral("Map built")
                   : QStringLiteral("Map partial");
    }
    QString text = head + QStringLiteral(": ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
    // Two counts share one figure: 40 embedded and 2 embeddedTopology are reported as 42
    // definitions.
    const qint64 embedded =
        integer(r, QStringLiteral("embedded")) + integer(r, QStringLiteral("embeddedTopology"));
    if (embedded > 0)
        text += QLatin1Char(' ') + locale.toString(embedded) +
                QStringLiteral(" new or changed definitions embedded.");
    if (const std::optional<QJsonObject> discovery = object(r, QStringLiteral("targetDiscovery"))) {
        text += QStringLiteral(" Target catalogues: ") +
                locale.toString(integer(*discovery, QStringLiteral("completed"))) + QStringLiteral(" of ") +
                locale.toString(integer(*discovery, QStringLiteral("targets"))) + QLatin1Char('.');
        // Only an explicit true counts as complete, so a report without the key is described as
        // partial. The time limit is mentioned first, as the cause.
        if (!isTrue(*discovery, QStringLiteral("complete"))) {
            if (isText(*discovery, QStringLiteral("stopped"), QStringLiteral("time limit")))
                text += QStringLiteral(" Stopped at the one-hour limit.");
            text += QStringLiteral(" Partial \u2014 run it again to continue where it stopped.");
        }
    }
    // Without metrics there is no index to call old, so the advice is left out even if the engine
    // recommends a refresh.
    if (isTrue(r, QStringLiteral("refreshRecommended")) && metrics > 0)
        text +=
            QStringLiteral(" This index is old enough to be out of step with the server; build it again.");
    if (const std::optional<QJsonObject> semantic = object(r, QStringLiteral("semantic"))) {
        const QJsonValue status = semantic->value(QStringLiteral("status"));
        const QJsonValue messageValue = semantic->value(QStringLiteral("message"));
        const QString message = messageValue.isString() ? messageValue.toString() : QString();
        // A message from the engine closes the sentence with its own punctuation; the full stop is
        // added only when there is none.
        const QString ending = message.isEmpty() ? QStringLiteral(".") : QStringLiteral(" \u2014 ") + message;
        // A status not listed below adds nothing, and its message is then dropped too.
        if (status.isString()) {
            const QString word = status.toString();
            if (word == QLatin1String("built")) {
                text += QStringLiteral(" Semantic search: built") + ending;
            } else if (word == QLatin1String("partial")) {
                text += QStringLiteral(" Semantic search: partly built") + ending;
            } else if (word == QLatin1String("not_built")) {
                text += QStringLiteral(" Semantic search: not built") + ending;
            } else if (word == QLatin1String("identity_mismatch")) {
                text += QStringLiteral(" Semantic search: off") + ending;
            }
        }
    }
    // Both must be 0: a report that counts jobs but no metrics does not get this sentence.
    if (metrics == 0 && jobs == 0) text += QStringLiteral(" Nothing is indexed yet.");
    return text;
}

}  // namespace

std::optional<IndexProgress> IndexProgress::decode(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    const std::optional<Marker> marker = decodeJsonDocument<Marker>(bytes);
    // An absent type compares unequal to "progress", so a record without one is refused as well.
    if (!marker || marker->type != QStringLiteral("progress")) return std::nullopt;
    std::optional<ProgressRecord> record = decodeJsonDocument<ProgressRecord>(bytes);
    if (!record) return std::nullopt;
    return std::move(record->progress);
}

// The engine's own message wins over any wording here; an empty one counts as none. Otherwise the
// stage picks the words, and done and of are written in the given locale.
QString IndexProgress::sentence(const QLocale& locale) const {
    if (message && !message->isEmpty()) return *message;
    const QString d = locale.toString(done);
    const QString o = locale.toString(of);
    const QString ellipsis = QStringLiteral("\u2026");
    if (stage == QLatin1String("targets"))
        return QStringLiteral("Mapped the targets of ") + d + QStringLiteral(" of ") + o +
               QStringLiteral(" jobs") + ellipsis;
    if (stage == QLatin1String("names"))
        return QStringLiteral("Read the metric names of ") + d + QStringLiteral(" of ") + o +
               QStringLiteral(" jobs") + ellipsis;
    if (stage == QLatin1String("catalogues"))
        return QStringLiteral("Read the metric lists of ") + d + QStringLiteral(" of ") + o +
               QStringLiteral(" targets") + ellipsis;
    if (stage == QLatin1String("jobs")) {
        return QStringLiteral("Refreshed ") + d + QStringLiteral(" of ") + o + QStringLiteral(" jobs") +
               (job ? QStringLiteral(" (") + *job + QLatin1Char(')') : QString()) + ellipsis;
    }
    // The bracketed total comes from documents in this stage and from metrics in the last return;
    // each is left out when absent.
    if (stage == QLatin1String("topology")) {
        return QStringLiteral("Indexed ") + d + QStringLiteral(" of ") + o +
               QStringLiteral(" changed topology documents") +
               (documents ? QStringLiteral(" (") + locale.toString(*documents) + QStringLiteral(" in total)")
                          : QString()) +
               ellipsis;
    }
    // The fallback for every stage not matched above, unknown ones included. With done 50, of 200
    // and metrics 1200, an English locale gives "Indexed 50 of 200 changed metric definitions
    // (1,200 metrics)…".
    return QStringLiteral("Indexed ") + d + QStringLiteral(" of ") + o +
           QStringLiteral(" changed metric definitions") +
           (metrics ? QStringLiteral(" (") + locale.toString(*metrics) + QStringLiteral(" metrics)")
                    : QString()) +
           ellipsis;
}

namespace IndexReport {

// The order of the tests decides the text: cleared comes before configured, and both come before
// the choice between refresh and build.
QString sentence(const QString& output, const QString& verb, const QLocale& locale) {
    const std::optional<QJsonObject> report = parseReport(output);
    // Output that is not a JSON object is shown to the user unchanged; verb is used here only when
    // there was no output at all.
    if (!report)
        return output.isEmpty() ? verb + QStringLiteral(". The engine reported nothing further.") : output;
    const QJsonObject& r = *report;
    if (isTrue(r, QStringLiteral("cleared")))
        return QStringLiteral(
            "Cleared. This endpoint has no stored index; questions fall back to matching words.");
    // Needs an explicit false; a report that lacks the key goes on to the refresh or build text.
    if (isFalse(r, QStringLiteral("configured"))) {
        // A map can be held without an embedding endpoint, and a positive job count is the sign of
        // it.
        if (integer(r, QStringLiteral("jobs")) > 0) {
            return QStringLiteral("Map: ") + locale.toString(integer(r, QStringLiteral("jobs"))) +
                   QStringLiteral(" jobs, ") + locale.toString(integer(r, QStringLiteral("resources"))) +
                   QStringLiteral(" canonical resources and ") +
                   locale.toString(integer(r, QStringLiteral("bindings"))) +
                   QStringLiteral(
                       " target bindings held. No embedding endpoint is set, so semantic search is not "
                       "built; questions match metrics by shared words only.");
        }
        return QStringLiteral(
            "No embedding endpoint is set, so nothing is indexed. Questions match metrics by shared words "
            "only.");
    }
    // The mere presence of the key marks a refresh report; its value is not read.
    if (r.contains(QStringLiteral("targetsRead"))) return refreshSentence(r, locale);
    return buildSentence(r, verb, locale);
}

bool needsAttention(const QString& output) {
    const std::optional<QJsonObject> report = parseReport(output);
    if (!report) return false;
    const std::optional<QJsonObject> semantic = object(*report, QStringLiteral("semantic"));
    if (!semantic) return false;
    // These are the three statuses that buildSentence words as partly built, not built and off, so
    // a new one has to be added in both places. "built", an unknown status and a partial map or
    // target discovery do not ask for attention.
    return isText(*semantic, QStringLiteral("status"), QStringLiteral("partial")) ||
           isText(*semantic, QStringLiteral("status"), QStringLiteral("not_built")) ||
           isText(*semantic, QStringLiteral("status"), QStringLiteral("identity_mismatch"));
}

}  // namespace IndexReport

}  // namespace quenmar
