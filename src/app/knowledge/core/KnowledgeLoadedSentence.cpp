// The sentence after a finished load, read from the load's result line as plain JSON: every member may be
// missing, and a member of another type counts as missing.

#include "app/knowledge/core/KnowledgeChangeCommands.h"
#include "app/knowledge/core/KnowledgeSelfCheck.h"
#include "app/knowledge/core/KnowledgeText.h"
#include "app/knowledge/core/KnowledgeUnindexedText.h"
#include "common/JsonRules.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace quenmar::KnowledgeExtension {

namespace {

// A number with its fraction dropped; none for another type, or a value too large for 64 bits.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    // Integers are tried first because a double holds whole numbers exactly only up to 2^53, so
    // larger ones would lose digits on the path below.
    if (const std::optional<qint64> integer = jsonInteger(value)) return integer;
    if (!value.isDouble()) return std::nullopt;
    // Truncation goes toward zero: 93.7 gives 93 and -2.9 gives -2.
    const double whole = std::trunc(value.toDouble());
    // 2^63 is exact as a double; every finite value below it and at or above -2^63 fits.
    constexpr double limit = 9223372036854775808.0;
    // Casting a double outside the 64-bit range is undefined, so the range is checked before the
    // cast. NaN would pass both comparisons, which is why isfinite is tested as well.
    if (!std::isfinite(whole) || whole >= limit || whole < -limit) return std::nullopt;
    return qint64(whole);
}

std::optional<QString> text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// A list whose elements are all texts (or all objects); none when the value is no such list.
std::optional<QStringList> texts(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QStringList list;
    for (const QJsonValue& element : value.toArray()) {
        // One element of another type discards the whole list, even what was already collected:
        // ["a", 1] gives none, while [] gives an empty list.
        if (!element.isString()) return std::nullopt;
        list << element.toString();
    }
    return list;
}

std::optional<QList<QJsonObject>> objects(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QList<QJsonObject> list;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject()) return std::nullopt;
        list << element.toObject();
    }
    return list;
}

// A missing or mixed "warnings" list simply yields no lines, so callers can append the result
// without a check.
QStringList warningLines(const QJsonObject& result) {
    QStringList lines;
    for (const QString& warning : texts(result.value(QStringLiteral("warnings"))).value_or(QStringList())) {
        lines << QStringLiteral("Warning: ") + warning;
    }
    return lines;
}

// Lines come grouped as added, replaced, then skipped, each group in the order of its list. When
// "versionKeys" is not an object there are no lines at all.
QStringList versionKeyLines(const QJsonObject& result) {
    const QJsonValue keys = result.value(QStringLiteral("versionKeys"));
    if (!keys.isObject()) return {};
    const QJsonObject outcome = keys.toObject();
    // Each of the three lists is read on its own, so an unreadable one counts as empty and the
    // other two still produce their lines.
    const auto entries = [&outcome](const char* member) {
        return objects(outcome.value(QLatin1String(member))).value_or(QList<QJsonObject>());
    };
    const auto key = [](const QJsonObject& entry) {
        return text(entry, QStringLiteral("key")).value_or(QStringLiteral("?"));
    };
    const auto documentation = [](const QJsonObject& entry) {
        return QStringLiteral(": documentation ") +
               text(entry, QStringLiteral("docVersion")).value_or(QStringLiteral("unknown"));
    };
    QStringList lines;
    for (const QJsonObject& entry : entries("added")) {
        lines << QStringLiteral("Added ") + key(entry) + documentation(entry);
    }
    for (const QJsonObject& entry : entries("replaced")) {
        QString line = QStringLiteral("Replaced ") + key(entry) + documentation(entry);
        // With key "18", docVersion "18.4" and was "18.1" the line reads "Replaced 18:
        // documentation 18.4 replaced 18.1"; without "was" it ends after the new version.
        if (const std::optional<QString> was = text(entry, QStringLiteral("was"))) {
            line += QStringLiteral(" replaced ") + *was;
        }
        lines << line;
    }
    for (const QJsonObject& entry : entries("skipped")) {
        lines << QStringLiteral("Skipped ") + key(entry) + QStringLiteral(": ") +
                     text(entry, QStringLiteral("reason")).value_or(QStringLiteral("not newer"));
    }
    return lines;
}

// Answers only when "built" is explicitly false and at least one skipped entry is readable;
// otherwise the caller falls back to its plain "Loaded" sentence. For example, built false with
// skipped [{"key": "17"}] gives "Nothing to add: version 17 is up to date."
std::optional<QString> nothingNew(const QJsonObject& result) {
    const QJsonValue built = result.value(QStringLiteral("built"));
    if (!built.isBool() || built.toBool()) return std::nullopt;
    const std::optional<QList<QJsonObject>> skipped = objects(result.value(QStringLiteral("skipped")));
    if (!skipped || skipped->isEmpty()) return std::nullopt;
    QStringList versions;
    for (const QJsonObject& entry : *skipped) {
        versions << QStringLiteral("version ") +
                        text(entry, QStringLiteral("key")).value_or(QStringLiteral("?")) + QLatin1Char(' ') +
                        text(entry, QStringLiteral("reason")).value_or(QStringLiteral("is up to date"));
    }
    return QStringLiteral("Nothing to add: ") + versions.join(QStringLiteral("; ")) + QLatin1Char('.');
}

// Builds the text for a result whose "documents" member is an object of counts. The first line is
// always present; skipped files, the self-check, unindexed text and warnings follow in that order,
// each only when there is something to say.
QString loadedDocumentsSentence(const QJsonObject& result, const QJsonObject& counts, qint64 chunks,
                                const QString& name, const QLocale& locale) {
    static const std::pair<const char*, const char*> changes[] = {
        {"added", "added"},     {"updated", "updated"},          {"unchanged", "unchanged"},
        {"removed", "removed"}, {"failed", "could not be read"},
    };
    QStringList parts;
    // The table fixes the order of the parts, and missing, zero or negative counts are left out.
    // With total 1200, 5000 chunks, added 3, updated 0 and failed 1, an English locale gives "Docs
    // now has 1,200 documents, 5,000 sections (3 added, 1 could not be read)."
    for (const auto& [key, label] : changes) {
        const std::optional<qint64> count = wholeNumber(counts.value(QLatin1String(key)));
        if (count && *count > 0) parts << QString::number(*count) + QLatin1Char(' ') + QLatin1String(label);
    }
    QString head = name + QStringLiteral(" now has ") +
                   locale.toString(wholeNumber(counts.value(QStringLiteral("total"))).value_or(0)) +
                   QStringLiteral(" documents, ") + locale.toString(chunks) + QStringLiteral(" sections");
    head += parts.isEmpty() ? QStringLiteral(".")
                            : QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QStringLiteral(").");

    QStringList lines{head};
    const QJsonValue skippedTypes = result.value(QStringLiteral("skippedTypes"));
    if (skippedTypes.isObject() && !skippedTypes.toObject().isEmpty()) {
        const QJsonObject types = skippedTypes.toObject();
        QStringList keys = types.keys();
        std::sort(keys.begin(), keys.end());
        QStringList skipped;
        for (const QString& type : keys) {
            // A type whose count cannot be read as an integer stays in the list with 0, so its
            // name is still reported.
            skipped << QString::number(jsonInteger(types.value(type)).value_or(0)) + QLatin1Char(' ') + type;
        }
        lines << QStringLiteral("Skipped files: ") + skipped.join(QStringLiteral(", "));
    }
    const QJsonValue selfCheck = result.value(QStringLiteral("selfCheck"));
    if (selfCheck.isObject()) {
        // A self-check that does not decode is passed over without affecting the rest of the text.
        // Of the lines a readable one gives, only the first is shown here.
        if (const std::optional<KnowledgeSelfCheck> check = KnowledgeSelfCheck::fromJson(selfCheck)) {
            const QStringList checkLines = KnowledgeText::selfCheckLines(check, locale);
            if (!checkLines.isEmpty()) lines << checkLines.first();
        }
    }
    lines << KnowledgeUnindexedText::resultLines(result, QStringLiteral("document"), locale);
    lines << warningLines(result);
    // QString() compares equal to every empty string, so blank entries among the collected lines
    // leave no empty rows after the join.
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

// Chooses between three forms by the shape of the result. No usable "chunks" gives the nothing-new
// or plain sentence, an object under "documents" gives the document counts, and anything else
// gives the pages form.
QString loadedSentence(const QString& result, const QString& name, const QLocale& locale) {
    const std::optional<QJsonValue> parsed = parseStrictJson(result.toUtf8());
    // Text that is not a JSON object becomes an empty object, so it takes the path without chunks
    // and ends as "Loaded <name>."
    const QJsonObject object = parsed && parsed->isObject() ? parsed->toObject() : QJsonObject();
    const std::optional<qint64> chunks = wholeNumber(object.value(QStringLiteral("chunks")));
    if (!chunks) {
        return nothingNew(object).value_or(QStringLiteral("Loaded ") + name + QLatin1Char('.'));
    }
    const QJsonValue documents = object.value(QStringLiteral("documents"));
    if (documents.isObject())
        return loadedDocumentsSentence(object, documents.toObject(), *chunks, name, locale);

    // Here "documents" is expected to be a plain number of pages; if it is missing or of another
    // type, 0 is shown. With 5210 chunks, 812 pages and 93.7 seconds the sentence starts "Loaded
    // 5,210 sections of 812 pages into Docs in 93 s" in an English locale.
    const qint64 pages = wholeNumber(documents).value_or(0);
    const std::optional<qint64> seconds = wholeNumber(object.value(QStringLiteral("seconds")));
    QString sentence = QStringLiteral("Loaded ") + locale.toString(*chunks) +
                       QStringLiteral(" sections of ") + locale.toString(pages) +
                       QStringLiteral(" pages into ") + name;
    if (seconds) sentence += QStringLiteral(" in ") + QString::number(*seconds) + QStringLiteral(" s");
    sentence += QStringLiteral(". Press Test to check it.");
    // Version lines come before warnings, each on its own row below the sentence.
    for (const QString& line : versionKeyLines(object) + warningLines(object)) {
        sentence += QLatin1Char('\n') + line;
    }
    return sentence;
}

}  // namespace quenmar::KnowledgeExtension
