/*
 * Turns a decoded report into indented text lines, one function for the sections that are not
 * searchable and one for the documents kept in an earlier version. A third decodes the report out
 * of a load result and joins both sets in that order. Counts follow the given locale, while the
 * words stay English and get a plain "s" as plural.
 */
#include "app/knowledge/core/KnowledgeUnindexedText.h"

namespace quenmar::KnowledgeUnindexedText {

namespace {

// The count grouped for the locale, a blank and the unit, with "s" unless the count is 1.
QString counted(qint64 count, const QString& unit, const QLocale& locale) {
    return locale.toString(count) + QLatin1Char(' ') + unit + (count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

QStringList lines(const std::optional<KnowledgeUnindexed>& report, const QString& unit,
                  const QLocale& locale) {
    // The section count decides, not the list: with a count of 0 no line appears, even if items
    // are present.
    if (!report || report->sections < 1) return {};
    QString first =
        QStringLiteral("Not searchable: ") + counted(report->sections, QStringLiteral("section"), locale);
    // Three sections in two holders with the unit "page" read "Not searchable: 3 sections in 2
    // pages, stored in full". With 0 holders the "in" part is dropped.
    if (report->holders >= 1) first += QStringLiteral(" in ") + counted(report->holders, unit, locale);
    QStringList result{first + QStringLiteral(", stored in full")};
    for (const KnowledgeUnindexedItem& item : report->items) {
        QString line = QStringLiteral("  ") +
                       (item.headingPath.isEmpty() ? QStringLiteral("(no heading)") : item.headingPath) +
                       QStringLiteral(" (") + item.location;
        // The anchor goes inside the parenthesis: heading "Setup", location "a.md" and anchor "x"
        // give "Setup (a.md#x)" after the indent.
        if (!item.anchor.isEmpty()) line += QLatin1Char('#') + item.anchor;
        result.append(line + QLatin1Char(')'));
        if (!item.reason.isEmpty()) result.append(QStringLiteral("    ") + item.reason);
    }
    return result;
}

// Works from the list alone, so a report that carried only a number for the kept documents gives
// no lines here.
QStringList preservedLines(const std::optional<KnowledgeUnindexed>& report, const QLocale& locale) {
    if (!report) return {};
    static const QString keptPrefix = QStringLiteral("kept the version that was indexed before: ");
    QStringList result;
    for (const KnowledgeUnindexedPreserved& kept : report->preserved) {
        result.append(QStringLiteral("Kept the version indexed before: ") + kept.location +
                      QStringLiteral(" (") + counted(kept.sections, QStringLiteral("section"), locale) +
                      QStringLiteral(" of the new version ") +
                      (kept.sections == 1 ? QStringLiteral("is") : QStringLiteral("are")) +
                      QStringLiteral(" not searchable)"));
        // A reason that opens with the same statement as the line above loses that opening. The
        // match is case-sensitive, and a reason made of the prefix alone becomes empty and adds no
        // line.
        const QString reason =
            kept.reason.startsWith(keptPrefix) ? kept.reason.mid(keptPrefix.size()) : kept.reason;
        if (!reason.isEmpty()) result.append(QStringLiteral("    ") + reason);
    }
    return result;
}

QStringList resultLines(const QJsonObject& result, const QString& unit, const QLocale& locale) {
    // Only an object decodes; a missing value, null, a text or a list gives no report.
    const std::optional<KnowledgeUnindexed> report =
        KnowledgeUnindexed::fromJson(result.value(QStringLiteral("unindexed")));
    if (!report) return {};
    // The two parts are independent: kept documents are listed even when the section count is 0
    // and the first part is empty.
    return lines(report, unit, locale) + preservedLines(report, locale);
}

}  // namespace quenmar::KnowledgeUnindexedText
