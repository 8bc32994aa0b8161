/*
 * Decodes the progress lines of a website run and words them for the user. decode is the way in:
 * it parses the line through fromJson and then drops records of other stages. sentence relies on
 * that filter, since it takes whatever is not a self-check for the walk over the site.
 */
#include "app/knowledge/core/KnowledgeWebsiteProgress.h"

namespace quenmar {

std::optional<KnowledgeWebsiteProgress> KnowledgeWebsiteProgress::fromJson(const QJsonValue& value,
                                                                           JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeWebsiteProgress progress;
    progress.stage = reader.text(QStringLiteral("stage"));
    progress.phase = reader.optionalText(QStringLiteral("phase"));
    // Both counts are required, so a line without them is no progress line and sentence always has
    // numbers to show.
    progress.done = reader.integer(QStringLiteral("done"));
    progress.of = reader.integer(QStringLiteral("of"));
    progress.current = reader.optionalText(QStringLiteral("current"));
    progress.rate = reader.optionalNumber(QStringLiteral("rate"));
    progress.warnings = reader.optionalTexts(QStringLiteral("warnings"));
    progress.requests = reader.optionalInteger(QStringLiteral("requests"));
    progress.downloadedBytes = reader.optionalInteger(QStringLiteral("downloadedBytes"));
    // Plain names here, unlike the records with name and value that the final lines carry under
    // the same key.
    progress.limitsReached = reader.optionalTexts(QStringLiteral("limitsReached"));
    if (!reader.ok()) return std::nullopt;
    return progress;
}

std::optional<KnowledgeWebsiteProgress> KnowledgeWebsiteProgress::decode(const QString& line) {
    std::optional<KnowledgeWebsiteProgress> progress =
        decodeJsonDocument<KnowledgeWebsiteProgress>(line.toUtf8());
    if (!progress) return std::nullopt;
    // Checked after decoding because fromJson accepts any stage text.
    if (progress->stage != QStringLiteral("website") && progress->stage != QStringLiteral("self-check"))
        return std::nullopt;
    return progress;
}

QString KnowledgeWebsiteProgress::sentence(const QLocale& locale) const {
    const QString counts = locale.toString(done) + QStringLiteral(" of ") + locale.toString(of);
    // Tested before the phases, so a phase on a self-check line has no effect.
    if (stage == QStringLiteral("self-check"))
        return QStringLiteral("Checking how findable the headings are: ") + counts;
    if (phase == QStringLiteral("robots")) return QStringLiteral("Reading robots.txt\u2026");
    if (phase == QStringLiteral("sitemaps")) return QStringLiteral("Looking for a sitemap\u2026");
    if (phase == QStringLiteral("done")) return QStringLiteral("Finishing\u2026");
    QString text = QStringLiteral("Reading pages: ") + counts + QStringLiteral(" addresses found so far");
    // An absent, zero or negative rate leaves the bracket out. In an English locale, 1234 of 5000
    // at 2.5 gives "Reading pages: 1,234 of 5,000 addresses found so far (2.5/s)".
    if (rate && *rate > 0)
        text += QStringLiteral(" (") + QString::number(*rate, 'f', 1) + QStringLiteral("/s)");
    return text;
}

}  // namespace quenmar
