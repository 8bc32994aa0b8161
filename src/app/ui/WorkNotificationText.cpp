/*
 * Builds the body of a notification from a work event. An answer event gives a fixed sentence, to
 * which namedPart adds what was asked of and, if allowed, the start of the question; an indexing
 * event gives the source name and the outcome. Names and questions pass through cleaned first, so
 * a line break inside one cannot split the sentence.
 */
#include "app/ui/WorkNotificationText.h"

#include "common/Graphemes.h"

#include <QStringList>

namespace quenmar {
namespace {

// Direction marks, for instance, are format characters that QChar::isSpace does not match, so the
// category has to be tested too.
bool isControl(char32_t codePoint) {
    const QChar::Category category = QChar::category(codePoint);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

QString namedPart(const WorkEvent& event, bool includeQuestion) {
    QString part;
    const QString askedOf = WorkNotificationText::cleaned(event.askedOf().value_or(QString()));
    if (!askedOf.isEmpty()) part += QStringLiteral(" (") + askedOf + QLatin1Char(')');
    if (includeQuestion) {
        const QString question = WorkNotificationText::cleaned(event.question().value_or(QString()));
        if (!question.isEmpty()) {
            // Cleaning comes before the cut, so runs of white space do not use up the 60
            // characters.
            part += QStringLiteral(": ") + leadingCharacters(question, WorkNotificationText::questionLength);
        }
    }
    return part;
}

}  // namespace

QString WorkNotificationText::cleaned(const QString& text) {
    // A control character counts as a space, so it separates pieces like one.
    QStringList pieces;
    QString piece;
    for (const char32_t codePoint : QStringView(text).toUcs4()) {
        if (isControl(codePoint) || QChar::isSpace(codePoint)) {
            // An empty piece is skipped: "a\n\t b" gives the pieces "a" and "b", joined as "a b".
            if (!piece.isEmpty()) pieces << piece;
            piece.clear();
        } else {
            piece += QString::fromUcs4(&codePoint, 1);
        }
    }
    if (!piece.isEmpty()) pieces << piece;
    return pieces.join(QLatin1Char(' '));
}

QString WorkNotificationText::body(const WorkEvent& event, bool includeQuestion) {
    switch (event.kind()) {
        case WorkEvent::Kind::answerReady:
            return QStringLiteral("Your answer is ready") + namedPart(event, includeQuestion);
        case WorkEvent::Kind::answerFailed:
            return QStringLiteral("Could not finish your question") + namedPart(event, includeQuestion);
        case WorkEvent::Kind::indexing:
            break;
    }
    const QString name = cleaned(event.sourceName());
    // With the name "Notes" a finished run reads "Notes: indexing finished", without a name
    // "Indexing finished".
    const QString leadIn = name.isEmpty() ? QStringLiteral("Indexing") : name + QStringLiteral(": indexing");
    switch (event.outcome()) {
        case WorkEvent::Outcome::finished:
            return leadIn + QStringLiteral(" finished");
        case WorkEvent::Outcome::stopped:
            return leadIn + QStringLiteral(" stopped");
        case WorkEvent::Outcome::partial:
        case WorkEvent::Outcome::failed:
            break;
    }
    return leadIn + QStringLiteral(" stopped: ") + rawValue(event.outcome());
}

}  // namespace quenmar
