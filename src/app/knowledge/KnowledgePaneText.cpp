/*
 * Turns a knowledge source into the text the pane shows: a one-line row for the list and a
 * multi-line detail text. Each is put together from the source's list entry and, when there is
 * one, its status, whose values win where both have them. The status may be null, and then the
 * list entry alone fills the text and the parts only a status knows are left out or passed on as
 * absent. Two small functions at the end word the source count and pick a note out of JSON output.
 * Nothing here keeps state; locale and time zone come from the caller.
 */
#include "app/knowledge/KnowledgePaneText.h"

#include "app/knowledge/core/KnowledgeConfluenceText.h"
#include "app/knowledge/core/KnowledgeEmbeddingText.h"
#include "app/knowledge/core/KnowledgeText.h"
#include "app/knowledge/core/KnowledgeUnindexedText.h"
#include "app/knowledge/core/KnowledgeWebsiteText.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace quenmar::KnowledgePaneText {

namespace {

// The values where the status wins over the list entry.
struct Effective {
    // Each value is chosen on its own, so a status that has a document count but no chunk count is
    // combined with the chunk count of the list entry.
    std::optional<qint64> documents;
    std::optional<qint64> chunks;
    std::optional<KnowledgeEmbeddingProfile> profile;
    std::optional<KnowledgeSourceProfileState> profileState;
    // Three outcomes: true, false, or absent when there is no status or it does not say. Keep
    // absent apart from false when passing it on.
    std::optional<bool> fingerprintOk;

    // The profile state and the fingerprint check are read from the status alone, with no fallback
    // to the list entry.
    Effective(const KnowledgeSource& source, const KnowledgeStatus* status)
        : documents(status && status->documents ? status->documents : source.documents),
          chunks(status && status->chunks ? status->chunks : source.chunks),
          profile(status && status->embedding ? status->embedding : source.embeddingProfile),
          profileState(status ? status->embeddingState : std::nullopt),
          fingerprintOk(status ? status->fingerprintOk : std::nullopt) {}
};

bool ownDocuments(const KnowledgeSource& source) {
    return source.kind == QStringLiteral("documents");
}

// Wording for the list row, with the host when it is known. Both the website or wiki record and
// its host can be absent, so each is tested before it is read, and the text falls back to the
// general form.
QString holdsOf(const KnowledgeSource& source) {
    if (ownDocuments(source)) return QStringLiteral("Your own documents");
    if (source.isWebsite())
        return source.website && source.website->host
                   ? QStringLiteral("Web pages of ") + *source.website->host
                   : QStringLiteral("Web pages");
    if (source.isConfluence())
        return source.confluence && source.confluence->host
                   ? QStringLiteral("Confluence pages of ") + *source.confluence->host
                   : QStringLiteral("Confluence pages");
    return KnowledgeText::documents(source.label, source.technology, source.versions);
}

// Wording for the detail text, which follows a "Documents: " label: lower case and without the
// host.
QString documentsOf(const KnowledgeSource& source) {
    if (ownDocuments(source)) return QStringLiteral("your own documents");
    if (source.isWebsite()) return QStringLiteral("web pages");
    if (source.isConfluence()) return QStringLiteral("Confluence wiki pages");
    return KnowledgeText::documents(source.label, source.technology, source.versions);
}

// Whether the organization's service is the one the profile was built with (two absent values match).
bool servesProfile(const KnowledgeEmbeddingState& state, const KnowledgeEmbeddingProfile& profile) {
    // Without a remote service both values are absent, which matches only a profile that has
    // neither. Model and revision must both agree: the same model with revision "2" on one side
    // and none on the other does not match.
    const std::optional<QString> model = state.remote ? state.remote->model : std::nullopt;
    const std::optional<QString> revision = state.remote ? state.remote->revision : std::nullopt;
    return model == profile.model && revision == profile.revision;
}

QStringList remoteLines(const KnowledgeEmbeddingProfile& profile, const KnowledgeStatus* status,
                        const std::optional<KnowledgeEmbeddingState>& embedding) {
    QStringList lines;
    lines << QStringLiteral("Embedding: ") + KnowledgeEmbeddingText::embeddingColumn(profile) +
                 QStringLiteral(", ") +
                 (profile.dimensions ? QString::number(*profile.dimensions) + QStringLiteral(" dimensions")
                                     : QStringLiteral("dimensions unknown"));
    // A host with a value proves that embedding has one too, so the test below can dereference
    // embedding after checking host alone.
    const std::optional<QString> host = embedding ? embedding->host() : std::nullopt;
    if (host && servesProfile(*embedding, profile))
        lines << QStringLiteral("Searched through: ") + *host;
    else
        lines << QStringLiteral(
            "Searched through: no service is configured for this model, so it is not searched");
    if (status && status->policy) {
        lines << QStringLiteral("Retrieval policy:");
        lines << KnowledgeEmbeddingText::policyLines(*status->policy);
        if (const std::optional<QString> search = KnowledgeEmbeddingText::searchLine(status->policy))
            lines << *search;
    }
    return lines;
}

// A file wins over a schema. Without a file, schema "kb_2" and entry "docs" give "Candidate:
// schema kb_2 (entry docs), a new index…"; a missing schema shows as "?". The candidate's own
// discard text ends the line.
QString candidateLine(const KnowledgeRebuildPlan::Candidate& candidate) {
    QString what;
    if (candidate.file)
        what = *candidate.file;
    else
        what = QStringLiteral("schema ") + candidate.schema.value_or(QStringLiteral("?")) +
               (candidate.entry ? QStringLiteral(" (entry ") + *candidate.entry + QStringLiteral(")")
                                : QString());
    return QStringLiteral("Candidate: ") + what +
           QStringLiteral(", a new index that was built and checked and not switched in. ") +
           candidate.discard;
}

}  // namespace

QString row(const KnowledgeSource& source, const KnowledgeStatus* status, const QLocale& locale) {
    const Effective effective(source, status);
    // These five parts are in every row, in this order; the marks below are added only when they
    // apply, so a row varies in length.
    QStringList parts = {
        source.name, KnowledgeText::kind(source), holdsOf(source),
        KnowledgeText::counts(effective.documents, effective.chunks, ownDocuments(source), locale),
        QStringLiteral("model ") +
            KnowledgeText::modelState(effective.profile, effective.profileState, effective.fingerprintOk)};
    if (effective.profile && effective.profile->isRemote())
        parts << KnowledgeEmbeddingText::embeddingColumn(effective.profile);
    // An absent flag counts as not shipped.
    if (source.shipped.value_or(false)) parts << QStringLiteral("shipped with the app");
    if (status && KnowledgeText::hasUpdate(status->versionDetail))
        parts << QStringLiteral("update available");
    // Zero sections add no mark. The number follows the locale: 1200 reads "1,200 not searchable"
    // in US English.
    if (status && status->unindexed && status->unindexed->sections > 0)
        parts << locale.toString(status->unindexed->sections) + QStringLiteral(" not searchable");
    // The row says only that there are errors; their texts are in the detail.
    if (status && status->errors && !status->errors->isEmpty()) parts << QStringLiteral("error");
    return parts.join(QStringLiteral("   "));
}

QString detail(const KnowledgeSource& source, const KnowledgeStatus* status,
               const std::optional<KnowledgeDocumentRoots>& roots,
               const std::optional<KnowledgeEmbeddingState>& embedding, const QLocale& locale,
               const QTimeZone& zone) {
    const Effective effective(source, status);
    const bool own = ownDocuments(source);
    // The last import, the fingerprint and the version detail follow the same rule as Effective:
    // the status first, then the list entry.
    const std::optional<QString> lastImport =
        status && status->lastImport ? status->lastImport : source.importedAt;
    const std::optional<KnowledgeFingerprint> fingerprint =
        status && status->fingerprint ? status->fingerprint : source.fingerprint;
    const auto versionDetail = status && status->versionDetail ? status->versionDetail : source.versionDetail;

    QStringList lines;
    lines << QStringLiteral("Name: ") + source.name;
    lines << QStringLiteral("Kind: ") + KnowledgeText::kind(source) +
                 (source.shipped.value_or(false) ? QStringLiteral(", shipped with the app") : QString());
    lines << QStringLiteral("Documents: ") + documentsOf(source);
    lines << QStringLiteral("Size: ") +
                 KnowledgeText::counts(effective.documents, effective.chunks, own, locale);
    lines << QStringLiteral("Last import: ") + KnowledgeText::lastImport(lastImport, locale, zone);
    lines << KnowledgeUnindexedText::lines(status ? status->unindexed : std::nullopt,
                                           own ? QStringLiteral("document") : QStringLiteral("page"), locale);
    if (own) {
        QStringList madeFrom;
        if (roots) madeFrom << roots->folders << roots->files;
        if (status && status->roots) madeFrom << *status->roots;
        // What was remembered here and what the engine reports overlap: each place once, in first order.
        QSet<QString> seen;
        // Places are compared by their cleaned path, so "/data/docs/" and "/data//docs" both have
        // the key "/data/docs" and only the first stays, spelled as it came. The comparison is
        // exact: paths that differ in letter case, or reach one folder through a link, stay
        // separate. The predicate changes seen, so asking it twice about one place would drop that
        // place.
        madeFrom.removeIf([&seen](const QString& place) {
            const QString key = QDir::cleanPath(place);
            if (seen.contains(key)) return true;
            seen.insert(key);
            return false;
        });
        if (!madeFrom.isEmpty()) lines << QStringLiteral("Made from: ") + madeFrom.join(QStringLiteral(", "));
        lines << KnowledgeText::selfCheckLines(status ? status->selfCheck : std::nullopt, locale, zone);
    }
    if (source.isWebsite())
        lines << KnowledgeWebsiteText::detailLines(source, status ? status->website : std::nullopt, locale,
                                                   zone);
    if (source.isConfluence())
        lines << KnowledgeConfluenceText::detailLines(source, status ? status->confluence : std::nullopt,
                                                      locale, zone);
    lines << QStringLiteral("Where: ") + KnowledgeText::location(source, status);
    lines << KnowledgeText::modelLine(effective.profile, effective.profileState, fingerprint,
                                      effective.fingerprintOk);
    // Other states add no line here, and neither does an inconsistent one without a text.
    if (effective.profileState && effective.profileState->state == QStringLiteral("inconsistent") &&
        effective.profileState->text)
        lines << QStringLiteral("Profile check: ") + *effective.profileState->text;
    // The breakdown appears only from two technologies up; with one, the lines above already
    // describe the whole source.
    if (status && status->technologies && status->technologies->size() > 1 && !own) {
        for (const KnowledgeHolding& holding : *status->technologies)
            lines << QStringLiteral("Holds: ") +
                         KnowledgeText::documents(holding.label, holding.technology, holding.versions) +
                         QStringLiteral(", ") +
                         KnowledgeText::counts(holding.documents, holding.chunks, false, locale);
    }
    if (effective.profile && effective.profile->isRemote())
        lines << remoteLines(*effective.profile, status, embedding);
    // Two opposite cases: candidates are indexes waiting beside this source, while candidateOf
    // means this source is itself the candidate of another. The command in the second therefore
    // names the other source, candidateOf->of, not this one.
    if (status && status->candidates)
        for (const KnowledgeRebuildPlan::Candidate& candidate : *status->candidates)
            lines << candidateLine(candidate);
    if (status && status->candidateOf)
        lines << QStringLiteral("Candidate of ") + status->candidateOf->of + QStringLiteral(": schema ") +
                     status->candidateOf->schema +
                     QStringLiteral(", not switched in. quenmar knowledge rebuild ") +
                     status->candidateOf->of + QStringLiteral(" --discard-candidate removes it");
    if (!own && !source.isWebsite() && !source.isConfluence()) {
        const QStringList versions = KnowledgeText::versionLines(versionDetail, locale, zone);
        // The heading is written only when version lines follow it.
        if (!versions.isEmpty()) {
            lines << QStringLiteral("Versions:");
            for (const QString& line : versions) lines << QStringLiteral("  ") + line;
        }
    }
    if (source.shipped.value_or(false))
        lines << QStringLiteral(
            "Read-only: The bundle shipped with the app is read-only. Import into a source of your own "
            "instead: "
            "quenmar knowledge add <name> --bundle <file>, or import into one you added.");
    if (status && status->errors && !status->errors->isEmpty())
        lines << QStringLiteral("Errors: ") + status->errors->join(QStringLiteral("; "));
    return lines.join(QLatin1Char('\n'));
}

QString sourcesStatus(qint64 count) {
    // Zero gets a hint instead of a number. Otherwise 1 gives "1 source." and 3 gives "3
    // sources."; no locale is used, so 1200 stays "1200".
    if (count == 0) return QStringLiteral("No knowledge sources yet. Choose Add Source…");
    return QString::number(count) + QStringLiteral(" source") +
           (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(".");
}

// Reads the string at retained.text, so {"retained":{"text":"Kept"}} gives "Kept". The whole
// output has to be one JSON object: if other text surrounds it, parsing fails and leaves a null
// document, which is not an object. A missing key reads as an undefined value and fails the type
// test in the same way, so each of these cases ends in nullopt, not in an error.
std::optional<QString> retainedNote(const QString& output) {
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8());
    if (!document.isObject()) return std::nullopt;
    const QJsonValue retained = document.object().value(QStringLiteral("retained"));
    if (!retained.isObject()) return std::nullopt;
    const QJsonValue text = retained.toObject().value(QStringLiteral("text"));
    if (!text.isString()) return std::nullopt;
    return text.toString();
}

}  // namespace quenmar::KnowledgePaneText
