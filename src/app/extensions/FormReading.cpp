/*
 * Turns the raw text of connection form fields into checked values, or into the sentence that
 * refuses them. Numbers go through readWholeNumber, and parseQueryTimeout and parsePort then
 * narrow its result to their own ranges. readNameAndPort checks the name before the port and stops
 * at the first refusal. No state is kept between calls; the one result handed back outside a
 * return value is the name that readName writes through its reference.
 */
#include "app/extensions/FormReading.h"

#include "app/config/TypedValues.h"
#include "app/engine/OperandName.h"
#include "common/TrimBlanks.h"

#include <limits>

namespace quenmar {

std::optional<qint64> readWholeNumber(const QString& text) {
    qsizetype digitsFrom = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) digitsFrom = 1;
    // Catches both an empty text (0 == 0) and a lone sign (1 == 1), neither of which has a digit
    // to read.
    if (digitsFrom == text.size()) return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        // Compares with the ASCII digits, so a blank, a second sign or a digit of another script
        // ends the read.
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    // "+5" is not read by toLongLong, so the sign is taken apart.
    const qint64 value = QStringView(text).mid(digitsFrom).toLongLong(&ok);
    // The text is known to be all digits by now, so a failure means a magnitude above
    // 9223372036854775807.
    if (!ok) {
        // Only the magnitude of the smallest value does not fit without its sign.
        if (text == QLatin1String("-9223372036854775808")) return std::numeric_limits<qint64>::min();
        return std::nullopt;
    }
    // Negating cannot overflow, since value lies between 0 and the largest qint64.
    return text.startsWith(QLatin1Char('-')) ? -value : value;
}

QueryTimeoutReading parseQueryTimeout(const QString& text) {
    const QString trimmed = trimSpacesAndTabs(text);
    if (trimmed.isEmpty()) return {std::nullopt, true};
    const std::optional<qint64> seconds = readWholeNumber(trimmed);
    // "0", "86401" and "ten" all end here; valid = false is what tells them from a blank field,
    // which has no value either.
    if (!seconds || *seconds < 1 || *seconds > 86400) return {std::nullopt, false};
    return {seconds, true};
}

std::optional<qint64> parsePort(const QString& text, qint64 defaultPort) {
    if (text.isEmpty()) return defaultPort;
    const std::optional<qint64> port = readWholeNumber(text);
    // "+443" passes as 443, while "0" and "65536" give nothing. The range is not applied to
    // defaultPort, which is returned above as the caller gave it.
    if (!port || *port < 1 || *port > 65535) return std::nullopt;
    return port;
}

QString portRule(qint64 defaultPort) {
    return QStringLiteral("The port is a whole number from 1 to 65535, or blank for ") +
           QString::number(defaultPort) + QLatin1Char('.');
}

QString queryTimeoutRule(const QString& label) {
    return QStringLiteral("The ") + label +
           QStringLiteral(" is a whole number of seconds from 1 to 86400, or blank for the default.");
}

Result<std::optional<qint64>, QString> readQueryTimeout(const QString& text, const QString& label) {
    const QueryTimeoutReading reading = parseQueryTimeout(text);
    // Tests valid and not the value, because a missing value is also the accepted result of a
    // blank field.
    if (!reading.valid) return queryTimeoutRule(label);
    return reading.value;
}

namespace ConnectionName {

bool isValid(const QString& name) {
    return name.size() <= maximumLength && OperandName::isValid(name);
}

QString rule() {
    return OperandName::rule() + QStringLiteral(" It has at most ") + QString::number(maximumLength) +
           QStringLiteral(" characters.");
}

QString listedRefusal() {
    return QStringLiteral(
               "This connection's name cannot be sent back to the engine, so it cannot be changed or "
               "removed here. ") +
           rule();
}

}  // namespace ConnectionName

std::optional<QString> readName(QString& name, const QString& text,
                                const std::function<QString(const QString&)>& trim,
                                const QString& missingName) {
    // Written before the checks, so the caller's name holds the trimmed text even when a refusal
    // comes back.
    name = trim(text);
    if (name.isEmpty()) return missingName;
    if (!ConnectionName::isValid(name)) return ConnectionName::rule();
    return std::nullopt;
}

std::optional<QString> wordRefusal(
    std::initializer_list<std::pair<QString, std::optional<QString>>> labelledValues,
    const QString& instead) {
    for (const auto& [label, value] : labelledValues) {
        if (!value) continue;
        // Only absent values are skipped above; an empty text that is present still goes through
        // the word rule.
        if (auto refusal = typed_values::wordProblem(QStringLiteral("The ") + label, *value, instead))
            return refusal;
    }
    return std::nullopt;
}

std::optional<QString> pathRefusal(
    std::initializer_list<std::pair<QString, std::optional<QString>>> labelledValues) {
    for (const auto& [label, value] : labelledValues) {
        if (!value) continue;
        if (auto refusal = typed_values::pathProblem(QStringLiteral("The ") + label, *value)) return refusal;
    }
    return std::nullopt;
}

Result<NameAndPort, QString> readNameAndPort(const QString& name, const QString& port, qint64 defaultPort,
                                             const std::function<QString(const QString&)>& trim,
                                             const QString& missingName) {
    NameAndPort read;
    if (std::optional<QString> refusal = readName(read.name, name, trim, missingName)) return *refusal;
    const std::optional<qint64> parsed = parsePort(trim(port), defaultPort);
    if (!parsed) return portRule(defaultPort);
    read.port = *parsed;
    return read;
}

}  // namespace quenmar
