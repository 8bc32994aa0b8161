/*
 * Turns a line of engine output into a progress record and the record into the sentence a person
 * reads. decode() filters out lines without the progress marker and hands the rest to the JSON
 * decoder; sentence() later words the record, taking its label from a fixed table of stages. The
 * record holds no link to the line it came from, so the two steps are independent.
 */
#include "app/knowledge/core/KnowledgeProgress.h"

#include "app/engine/ProgressMarker.h"
#include "app/knowledge/core/WholeNumber.h"
#include "common/Graphemes.h"

#include <QHash>

namespace quenmar {

namespace {

// The first user-perceived character upper-cased (which may lengthen it: "ß" gives "SS"), the rest as is.
QString firstCharacterUpperCased(const QString& text) {
    const QString first = leadingCharacters(text, 1);
    // The rest is cut by the length of the original character, not of its upper-cased form, so
    // "ßa" gives "SSa" with nothing lost or repeated.
    return first.toUpper() + text.mid(first.size());
}

// A stage missing from the table still gets a readable label: "upload" becomes "Upload".
// "download" is not listed because sentence() words it before coming here.
QString stageLabel(const QString& stage) {
    static const QHash<QString, QString> labels{
        {QStringLiteral("sections"), QStringLiteral("Sections")},
        {QStringLiteral("documents"), QStringLiteral("Documents")},
        {QStringLiteral("terms"), QStringLiteral("Heading terms")},
        {QStringLiteral("copy"), QStringLiteral("Copying")},
        {QStringLiteral("prepare"), QStringLiteral("Checking the store")},
        {QStringLiteral("self-check"), QStringLiteral("Checking how findable your headings are")},
        {QStringLiteral("pages"), QStringLiteral("Reading pages")},
        {QStringLiteral("embed"), QStringLiteral("Embedding sections")},
        {QStringLiteral("calibrate"), QStringLiteral("Measuring relevance")},
        {QStringLiteral("validate"), QStringLiteral("Checking the new index")},
        {QStringLiteral("compare"), QStringLiteral("Comparing retrieval")},
        {QStringLiteral("switch"), QStringLiteral("Switching to the new index")},
        {QStringLiteral("import"), QStringLiteral("Importing into the central store")},
    };
    const auto known = labels.constFind(stage);
    if (known != labels.constEnd()) return *known;
    return firstCharacterUpperCased(stage);
}

}  // namespace

std::optional<KnowledgeProgress> KnowledgeProgress::fromJson(const QJsonValue& value,
                                                             JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    KnowledgeProgress progress;
    progress.stage = reader.text(QStringLiteral("stage"));
    progress.done = reader.integer(QStringLiteral("done"));
    progress.of = reader.integer(QStringLiteral("of"));
    progress.current = reader.optionalText(QStringLiteral("current"));
    progress.rate = reader.optionalNumber(QStringLiteral("rate"));
    progress.warnings = reader.optionalTexts(QStringLiteral("warnings"));
    if (!reader.ok()) return std::nullopt;
    return progress;
}

// The marker test and the decoder work on the same UTF-8 bytes. A line that carries the marker but
// does not decode gives nothing too.
std::optional<KnowledgeProgress> KnowledgeProgress::decode(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    if (!ProgressMarker::marksProgress(bytes)) return std::nullopt;
    return decodeJsonDocument<KnowledgeProgress>(bytes);
}

QString KnowledgeProgress::sentence(const QLocale& locale) const {
    const QString counts = locale.toString(done) + QStringLiteral(" of ") + locale.toString(of);
    // Downloads count megabytes, name the current item and return early, so a rate is not shown
    // for them: 12 of 480 with current "model.bin" gives "Downloading model.bin: 12 of 480 MB".
    if (stage == QStringLiteral("download")) {
        QString text = QStringLiteral("Downloading");
        if (current) text += QLatin1Char(' ') + *current;
        return text + QStringLiteral(": ") + counts + QStringLiteral(" MB");
    }
    QString text = stageLabel(stage) + QStringLiteral(": ") + counts;
    // A rate too large to round to a whole number is left out rather than shown overflowed.
    const std::optional<qint64> perSecond = rate ? roundedHalfAwayFromZero(*rate) : std::nullopt;
    // Stage "embed" with 1200 of 5000 and a rate of 41.6 reads "Embedding sections: 1,200 of 5,000
    // (42/s)" in an English locale; the rate itself is not grouped.
    if (perSecond) text += QStringLiteral(" (") + QString::number(*perSecond) + QStringLiteral("/s)");
    return text;
}

}  // namespace quenmar
