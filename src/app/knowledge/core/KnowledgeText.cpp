/*
 * Words the facts about knowledge sources for display: version lists, counts, dates, model and
 * location lines, the listing of attached sources and the question before a build from unverified
 * files. The functions keep no state between calls; locale and time zone come in as arguments
 * where a text depends on them. Larger texts are put together from smaller ones, as versionLines()
 * uses sortedKeys() and builtDate(), and modelLine() ends with modelState(). Missing values turn
 * into a fixed wording or are left out, and a few functions classify data or error texts instead
 * of wording them.
 */
#include "app/knowledge/core/KnowledgeText.h"

#include "app/knowledge/core/KnowledgeDateText.h"
#include "app/knowledge/core/WholeNumber.h"
#include "common/InternetDateTime.h"
#include "common/LocalizedCollator.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace quenmar::KnowledgeText {

namespace {

// QString's own "<" compares UTF-16 units, which puts a character stored as a surrogate pair
// (U+1F600 starts with D83D) before U+FF01. Comparing UCS-4 gives true code point order, and two
// different valid texts never tie.
bool codePointsLess(const QString& a, const QString& b) {
    return a.toUcs4() < b.toUcs4();
}

// The value of a key that is wholly a finite decimal number ("16", "9.6", "-1e3"), read in the C locale.
// Blanks, a final line break, grouping, "nan" and "inf" make it no number (hence \z: "$" also matches before
// a final line feed).
std::optional<double> decimalValue(const QString& key) {
    static const QRegularExpression decimal(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\z"));
    if (!decimal.match(key).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(key, &ok);
    // The pattern lets "1e999" through, but no double can hold it, so such a key is sorted as a
    // text. A non-finite value must not reach the numeric sort.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString percent(std::optional<double> share) {
    return percentDigits(share) + QLatin1Char('%');
}

// Ranges are spelled out because QChar::isLetterOrNumber() would also accept letters such as "é",
// which the rule for source names excludes.
bool isAsciiLetterOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Each user-perceived character that is not an ASCII letter, digit, ".", "-" or "_" becomes one "-".
QString withSafeCharacters(const QString& text) {
    QString result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        finder.setPosition(start);
        qsizetype end = finder.toNextBoundary();
        // toNextBoundary() returns -1 when it finds no boundary. Taking the rest of the text as
        // one character then keeps the loop moving and sure to end.
        if (end <= start) end = text.size();
        const QStringView character = QStringView(text).mid(start, end - start);
        // The size test comes first so that a plain letter followed by a combining accent, two
        // units but one character, becomes a single "-" and does not keep its letter.
        const bool safe =
            character.size() == 1 && (isAsciiLetterOrDigit(character.front()) || character.front() == u'.' ||
                                      character.front() == u'-' || character.front() == u'_');
        result += safe ? character.toString() : QStringLiteral("-");
        start = end;
    }
    return result;
}

// QFileInfo::fileName() is empty for a path that ends in "/", so trailing slashes go first:
// "/docs/manual/" gives "manual". The root stays "/".
QString lastPathComponent(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    if (trimmed == QStringLiteral("/")) return trimmed;
    return QFileInfo(trimmed).fileName();
}

}  // namespace

QStringList sortedKeys(const VersionDetails& details, const QLocale& locale) {
    // Comparing a number with a number by value and with a text by collation is no strict weak ordering
    // ("9.10" < "9.9" by value, "9.9" < "9.9a" < "9.10" by collation), so sorting with it is undefined.
    // Each kind is sorted on its own and the two runs merged by collation, ties taking the number.
    const QCollator collator = localizedCollator(locale);
    // Collation can call two different keys equal. The code point order then decides, so the
    // result does not depend on the order in which the keys came.
    const auto collatedLess = [&collator](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : codePointsLess(a, b);
    };

    QList<std::pair<double, QString>> numbers;
    QStringList texts;
    for (auto it = details.keyBegin(); it != details.keyEnd(); ++it) {
        if (const std::optional<double> value = decimalValue(*it)) {
            numbers.append({*value, *it});
        } else {
            texts.append(*it);
        }
    }
    // "9.1" and "9.10" have the same value, so the spelling breaks the tie and "9.1" comes first.
    std::sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : codePointsLess(a.second, b.second);
    });
    std::sort(texts.begin(), texts.end(), collatedLess);

    QStringList keys;
    keys.reserve(details.size());
    qsizetype n = 0;
    qsizetype t = 0;
    while (n < numbers.size() || t < texts.size()) {
        // Only the heads of the two runs are compared, and a text goes first only if it collates
        // strictly before the number. With numbers "9.10", "9.9" and the text "9.9a", the text
        // collates before "9.10" and is taken at once, giving "9.9a", "9.10", "9.9". Testing for
        // an exhausted run first keeps at() within its list.
        const bool takeText = n == numbers.size() ||
                              (t < texts.size() && collator.compare(texts.at(t), numbers.at(n).second) < 0);
        keys.append(takeText ? texts.at(t++) : numbers.at(n++).second);
    }
    return keys;
}

// A version without a release still gets a line, with "unknown" in its place, while a missing or
// unreadable build date is dropped without a trace. A full line for key "16" reads "16:
// documentation 16.4, built (date). Update available: 16.5".
QStringList versionLines(const std::optional<VersionDetails>& details, const QLocale& locale,
                         const QTimeZone& zone) {
    if (!details) return {};
    QStringList lines;
    for (const QString& key : sortedKeys(*details, locale)) {
        const KnowledgeVersionDetail& detail = details->value(key);
        QString line =
            key + QStringLiteral(": documentation ") + detail.docVersion.value_or(QStringLiteral("unknown"));
        if (const std::optional<QString> date = builtDate(detail.built, locale, zone)) {
            line += QStringLiteral(", built ") + *date;
        }
        if (detail.updateAvailable) line += QStringLiteral(". Update available: ") + *detail.updateAvailable;
        lines.append(line);
    }
    return lines;
}

// "15", "16" and "17" give "15, 16 and 17". No versions give an empty text, which documents()
// leaves out.
QString versionList(const std::optional<QStringList>& versions) {
    if (!versions || versions->isEmpty()) return {};
    if (versions->size() == 1) return versions->first();
    return versions->mid(0, versions->size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           versions->last();
}

// An empty label counts as missing and gives way to the technology. If both are empty the versions
// are ignored too. "PostgreSQL Documentation" with versions 15 and 16 becomes "PostgreSQL 15 and
// 16".
QString documents(const std::optional<QString>& label, const std::optional<QString>& technology,
                  const std::optional<QStringList>& versions) {
    QString name = label && !label->isEmpty() ? *label : technology.value_or(QString());
    if (name.isEmpty()) return QStringLiteral("Nothing imported yet");
    // 14 and 5 are the lengths of the two endings with their leading blank. The blank keeps a name
    // that is just "Documentation" whole. The second test sees the result of the first, so "Guide
    // docs documentation" loses both endings.
    if (name.endsWith(QStringLiteral(" documentation"), Qt::CaseInsensitive)) name.chop(14);
    if (name.endsWith(QStringLiteral(" docs"), Qt::CaseInsensitive)) name.chop(5);
    QStringList parts;
    for (const QString& part : {name, versionList(versions)}) {
        if (!part.isEmpty()) parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

// Picks the known sources that join in without being named: once a source with the command "pg" is
// attached, those on PostgreSQL that are not in a central store. A source without a technology
// does not match.
QList<KnowledgeSource> automaticallyAttached(const QList<AssistSource>& attached,
                                             const QList<KnowledgeSource>& known) {
    const bool postgresAttached =
        std::any_of(attached.begin(), attached.end(),
                    [](const AssistSource& source) { return source.command == QStringLiteral("pg"); });
    if (!postgresAttached) return {};
    QList<KnowledgeSource> automatic;
    for (const KnowledgeSource& source : known) {
        if (source.store != QStringLiteral("postgres") && source.technology == QStringLiteral("postgresql")) {
            automatic.append(source);
        }
    }
    return automatic;
}

QString sourcesListing(const QList<AssistSource>& attached, const std::optional<QStringList>& knowledge,
                       const QList<KnowledgeSource>& known) {
    QStringList lines;
    for (const AssistSource& source : attached) {
        lines.append(QLatin1Char('/') + source.command + QLatin1Char(' ') + source.name);
    }
    const auto knowledgeLine = [&known](const QString& name, bool automatic) {
        QString line = QStringLiteral("/knowledge ") + name;
        const auto source =
            std::find_if(known.begin(), known.end(),
                         [&name](const KnowledgeSource& candidate) { return candidate.name == name; });
        // A name that is not among the known sources is still listed, just without a description.
        if (source != known.end()) {
            line += QStringLiteral("  ") + documents(source->label, source->technology, source->versions);
        }
        if (automatic) line += QStringLiteral("  (attached automatically)");
        return line;
    };
    // A list that is present but empty is a choice of no knowledge and keeps the automatic sources
    // out. Only an absent list brings them in, so the two cases must not be merged.
    if (knowledge) {
        for (const QString& name : *knowledge) lines.append(knowledgeLine(name, false));
    } else {
        for (const KnowledgeSource& source : automaticallyAttached(attached, known)) {
            lines.append(knowledgeLine(source.name, true));
        }
    }
    if (lines.isEmpty()) return QStringLiteral("Nothing is attached. /help lists what can be.");
    return lines.join(QLatin1Char('\n'));
}

QString replacementNote(const QStringList& attached, const QStringList& replaced) {
    QString note = QStringLiteral("Looking documentation up from ") + attached.join(QStringLiteral(", ")) +
                   QLatin1Char('.');
    if (replaced.isEmpty()) return note;
    return note + QStringLiteral(" Replaced ") + replaced.join(QStringLiteral(", ")) +
           QStringLiteral(": what ") +
           (replaced.size() == 1 ? QStringLiteral("it") : QStringLiteral("they")) +
           QStringLiteral(
               " returned is no longer used, and earlier questions are not carried to the documentation "
               "now attached.");
}

// A time that cannot be parsed is shown as it came, so the reader still sees that an import took
// place. builtDate() drops such a time instead.
QString lastImport(const std::optional<QString>& time, const QLocale& locale, const QTimeZone& zone) {
    if (!time || time->isEmpty()) return QStringLiteral("never");
    const std::optional<QDateTime> moment = parseInternetDateTime(*time);
    if (!moment) return *time;
    return abbreviatedDateTimeText(*moment, locale, zone);
}

// The number of files decides between singular and plural throughout the message. Each file takes
// two lines, its name and below it the hash to compare, with a blank line between files.
Confirmation unverifiedConfirmation(const QList<UnverifiedFile>& files) {
    const bool one = files.size() == 1;
    const QString it = one ? QStringLiteral("it") : QStringLiteral("them");
    QStringList blocks;
    for (const UnverifiedFile& file : files) blocks.append(file.name + QLatin1Char('\n') + file.sha256);
    const QString message =
        QStringLiteral("PostgreSQL publishes no checksum (sha256) for ") +
        (one ? QStringLiteral("this file") : QStringLiteral("these files")) +
        QStringLiteral(", so Quenmar cannot verify ") + it + QStringLiteral(". ") +
        QStringLiteral("Quenmar downloaded ") + it + QStringLiteral(" over https from ") +
        postgresDownloadHost + QStringLiteral(". Check the hash") + (one ? QString() : QStringLiteral("es")) +
        QStringLiteral(" below yourself:\n\n") + blocks.join(QStringLiteral("\n\n")) +
        QStringLiteral(
            "\n\nIf you build, the source is recorded as \"not verified by Quenmar\", and the file is "
            "checked again against this hash.");
    return {QStringLiteral("Build from files with no published checksum?"), message};
}

QString kind(const KnowledgeSource& source) {
    if (source.kind == QStringLiteral("documents")) return QStringLiteral("Documents");
    if (source.kind == QStringLiteral("website")) return QStringLiteral("Website");
    if (source.kind == QStringLiteral("confluence")) return QStringLiteral("Confluence");
    // A kind that is absent or not named above is told apart by its store.
    return source.store == QStringLiteral("postgres") ? QStringLiteral("Central store")
                                                      : QStringLiteral("Bundle");
}

// The number of sections decides: without any, the source is "empty" even if documents are
// counted. With 34 documents of its own and 1200 sections, an English locale gives "34 documents,
// 1,200 sections".
QString counts(const std::optional<qint64>& documents, const std::optional<qint64>& chunks, bool ownDocuments,
               const QLocale& locale) {
    if (!chunks || *chunks < 1) return QStringLiteral("empty");
    return locale.toString(documents.value_or(0)) + QLatin1Char(' ') +
           (ownDocuments ? QStringLiteral("documents") : QStringLiteral("pages")) + QStringLiteral(", ") +
           locale.toString(*chunks) + QStringLiteral(" sections");
}

std::optional<QString> builtDate(const std::optional<QString>& time, const QLocale& locale,
                                 const QTimeZone& zone) {
    if (!time || time->isEmpty()) return std::nullopt;
    const std::optional<QDateTime> moment = parseInternetDateTime(*time);
    if (!moment) return std::nullopt;
    return longDateText(*moment, locale, zone);
}

QStringList selfCheckLines(const std::optional<KnowledgeSelfCheck>& check, const QLocale& locale,
                           const QTimeZone& zone) {
    // The count is what makes the summary worth showing: without it no line is made, even if
    // shares or weak areas are present.
    if (!check || !check->count) return {};
    QString first = QStringLiteral("Test questions: right section first for ") + percent(check->hitAt1) +
                    QStringLiteral(", in the top 5 for ") + percent(check->hitAt5) + QStringLiteral(" (") +
                    locale.toString(*check->count) + QStringLiteral(" questions");
    if (const std::optional<QString> date = builtDate(check->date, locale, zone))
        first += QStringLiteral(", ") + *date;
    // The bracket opened before the count is closed here, after the optional date, so it is
    // balanced with or without one.
    QStringList lines{first + QLatin1Char(')')};
    if (!check->weakest || check->weakest->isEmpty()) return lines;
    lines.append(QStringLiteral("Weakest areas:"));
    // At most five areas are shown, in the order given; mid() accepts a shorter list.
    for (const KnowledgeSelfCheck::Weak& weak : check->weakest->mid(0, 5)) {
        QString line = QStringLiteral("  ") + weak.heading.value_or(QStringLiteral("(no heading)"));
        if (weak.document) line += QStringLiteral(" (") + *weak.document + QLatin1Char(')');
        lines.append(line);
    }
    return lines;
}

// For a remote profile only the engine's verdict matters and fingerprintOk is not looked at.
// Otherwise fingerprintOk has three meanings: absent is "not checked", true "matches" and false
// "mismatch".
QString modelState(const std::optional<KnowledgeEmbeddingProfile>& profile,
                   const std::optional<KnowledgeSourceProfileState>& state,
                   const std::optional<bool>& fingerprintOk) {
    if (profile && profile->isRemote()) {
        return state && state->state == QStringLiteral("inconsistent")
                   ? QStringLiteral("profile does not match its index")
                   : QStringLiteral("organization service");
    }
    if (!fingerprintOk) return QStringLiteral("not checked");
    return *fingerprintOk ? QStringLiteral("matches") : QStringLiteral("mismatch");
}

QString modelLine(const std::optional<KnowledgeEmbeddingProfile>& profile,
                  const std::optional<KnowledgeSourceProfileState>& state,
                  const std::optional<KnowledgeFingerprint>& fingerprint,
                  const std::optional<bool>& fingerprintOk) {
    const QString lead = QStringLiteral("Embedding model: ");
    const auto dimensionsPart = [](const std::optional<qint64>& dimensions) {
        return dimensions
                   ? QStringLiteral(", ") + QString::number(*dimensions) + QStringLiteral(" dimensions")
                   : QString();
    };
    // A remote model is described from the profile, any other from the fingerprint recorded in the
    // index. QString::number() writes the dimensions without digit grouping, as in ", 1024
    // dimensions".
    if (profile && profile->isRemote()) {
        QString line = lead + profile->model.value_or(QStringLiteral("organization model"));
        if (profile->revision) line += QStringLiteral(", revision ") + *profile->revision;
        return line + dimensionsPart(profile->dimensions) + QStringLiteral(", ") +
               modelState(profile, state, fingerprintOk);
    }
    if (!fingerprint || !fingerprint->model) return lead + QStringLiteral("none recorded");
    // The profile is not remote here, so passing none gives the same answer from fingerprintOk.
    return lead + *fingerprint->model + dimensionsPart(fingerprint->dimensions) + QStringLiteral(", ") +
           modelState(std::nullopt, state, fingerprintOk);
}

// The status may be null. Its location, if not empty, wins over what is composed from the source.
QString location(const KnowledgeSource& source, const KnowledgeStatus* status) {
    if (status && status->location && !status->location->isEmpty()) return *status->location;
    if (source.store == QStringLiteral("postgres") && source.host) {
        // 5432 is PostgreSQL's standard port. Host "db1" with database "kb" and no port gives
        // "db1:5432/kb".
        return *source.host + QLatin1Char(':') + QString::number(source.port.value_or(5432)) +
               QLatin1Char('/') + source.database.value_or(QString());
    }
    // Compared with true because testing the optional itself would also accept a value of false.
    if (source.shipped == true) return QStringLiteral("shipped with the app");
    return QStringLiteral("on this computer");
}

// Derives a source name from a file path: "/tmp/My Docs.v2.pdf" loses folder and extension,
// becomes "My-Docs.v2" and ends as "my-docs.v2". The result can be empty, as for a file called
// "###".
QString proposedName(const QString& filePath) {
    QString name = lastPathComponent(filePath);
    // The extension starts at the last "." that is not the first character.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A "." in first place is no extension, so ".notes" is kept here and loses its dot below.
    if (dot > 0) name.truncate(dot);
    name = withSafeCharacters(name);
    // Characters are replaced before this skip, so a name that starts with a symbol does not end
    // up with a leading "-".
    qsizetype start = 0;
    while (start < name.size() && !isAsciiLetterOrDigit(name.at(start))) ++start;
    return name.mid(start).toLower();
}

// Recognizes the refusal by its wording, with upper and lower case counted, so it depends on the
// exact phrases in the error text.
bool isPolicyRefusal(const QString& error) {
    return error.contains(QStringLiteral("organization's privacy policy")) ||
           error.contains(QStringLiteral("organization privacy policy"));
}

bool hasUpdate(const std::optional<VersionDetails>& details) {
    if (!details) return false;
    return std::any_of(details->begin(), details->end(), [](const KnowledgeVersionDetail& detail) {
        return detail.updateAvailable.has_value();
    });
}

// Both phrases must occur; either one alone is not taken for a mismatch.
bool isModelMismatch(const QString& error) {
    return error.contains(QStringLiteral("another embedding model")) &&
           error.contains(QStringLiteral("--replace"));
}

}  // namespace quenmar::KnowledgeText
