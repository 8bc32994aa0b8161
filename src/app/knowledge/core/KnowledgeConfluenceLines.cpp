/*
 * Sorts a run's output lines by parsing them as JSON: isAnswer() looks at "type", decode() at
 * "stage". take() asks for an answer first, so a line that has both is kept as the answer and
 * gives no progress. sentence() words a decoded record for the user.
 */
#include "app/knowledge/core/KnowledgeConfluenceLines.h"

#include "app/knowledge/core/ForgivingRead.h"

namespace quenmar {

// Accepts any stage text; the limit to two stages is in decode().
std::optional<KnowledgeConfluenceProgress> KnowledgeConfluenceProgress::fromJson(const QJsonValue& value,
                                                                                 JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    const QString stage = reader.text(rawValue(Keys::stage));
    if (!reader.ok()) return std::nullopt;
    const ForgivingMembers<Keys> members(value.toObject());
    return KnowledgeConfluenceProgress{stage, members.text(Keys::phase), members.integer(Keys::done),
                                       members.integer(Keys::of), members.text(Keys::current)};
}

std::optional<KnowledgeConfluenceProgress> KnowledgeConfluenceProgress::decode(const QString& line) {
    std::optional<KnowledgeConfluenceProgress> progress =
        decodeJsonDocument<KnowledgeConfluenceProgress>(line.toUtf8());
    if (!progress) return std::nullopt;
    if (progress->stage != QStringLiteral("confluence") && progress->stage != QStringLiteral("self-check"))
        return std::nullopt;
    return progress;
}

QString KnowledgeConfluenceProgress::sentence(const QLocale& locale) const {
    // Begins with a blank so that it can follow any wording, and is empty unless both numbers are
    // there: done 3 without a total shows no count.
    const QString counter =
        done && of ? QLatin1Char(' ') + locale.toString(*done) + QStringLiteral(" of ") + locale.toString(*of)
                   : QString();
    // Tested before the phase, which has no effect on a self-check.
    if (stage == QStringLiteral("self-check")) {
        return QStringLiteral("Checking how findable the headings are:") + counter;
    }
    if (phase == QStringLiteral("listing")) {
        return QStringLiteral("Listing pages") +
               (counter.isEmpty() ? QString() : QStringLiteral(", space or tree") + counter);
    }
    if (phase == QStringLiteral("attachments"))
        return QStringLiteral("Reading attachments: pages checked") + counter;
    if (phase == QStringLiteral("done")) return QStringLiteral("Finishing…");
    // An absent or unknown phase ends up here too. Without counts the ellipsis follows the colon:
    // "Reading pages: …".
    return QStringLiteral("Reading pages:") + (counter.isEmpty() ? QStringLiteral(" …") : counter);
}

bool KnowledgeConfluenceLines::isAnswer(const QString& line) {
    const std::optional<QJsonValue> value = parseJsonDocument(line.toUtf8());
    if (!value) return false;
    // No error is asked for, since only yes or no matters. A value that is not an object, or a
    // "type" that is not a text, makes ok() false.
    JsonObjectReader reader(*value, nullptr);
    const QString type = reader.optionalText(QStringLiteral("type")).value_or(QString());
    return reader.ok() && (type == QStringLiteral("test") || type == QStringLiteral("count") ||
                           type == QStringLiteral("result"));
}

std::optional<KnowledgeConfluenceProgress> KnowledgeConfluenceLines::take(const QString& line) {
    if (!isAnswer(line)) return KnowledgeConfluenceProgress::decode(line);
    keepFinal(line);
    return std::nullopt;
}

}  // namespace quenmar
