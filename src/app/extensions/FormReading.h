#pragma once

// How the connection forms read their number fields. Pure.

#include "common/Result.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace quenmar {

// A whole decimal number with at most one leading "+" or "-", within the signed 64-bit range; nothing for
// any other text (blanks are not trimmed here).
std::optional<qint64> readWholeNumber(const QString& text);

struct QueryTimeoutReading {
    std::optional<qint64> value;  // absent for a blank field: the engine's default
    bool valid = true;

    bool operator==(const QueryTimeoutReading&) const = default;
};

// The time-out fields of the member panes: spaces and tabs trimmed (a line break stays and fails); blank
// is the engine's default; otherwise a whole number of seconds from 1 to 86400.
QueryTimeoutReading parseQueryTimeout(const QString& text);

// The port field of every member, already trimmed by the member's rule: blank gives `defaultPort`; a whole
// number from 1 to 65535 is taken; anything else is no port at all, never a silent default.
std::optional<qint64> parsePort(const QString& text, qint64 defaultPort);

// The red refusal of a port parsePort did not take.
QString portRule(qint64 defaultPort);

// The red refusal of a time-out parseQueryTimeout did not take: "The <label> is a whole number of seconds
// from 1 to 86400, or blank for the default."
QString queryTimeoutRule(const QString& label);

// A time-out field through parseQueryTimeout: its seconds (none for blank), or the red refusal.
Result<std::optional<qint64>, QString> readQueryTimeout(const QString& text, const QString& label);

// The one rule for a connection's name, every family alike: the knowledge sources' shape (a letter or
// digit first, then letters, digits, ".", "_" or "-") and at most 64 characters. The name is an operand on
// the engine's command line, so nothing else may pass ("--help" would be read as an option), and a longer
// name is refused, never cut into another connection's.
namespace ConnectionName {

constexpr qsizetype maximumLength = 64;

bool isValid(const QString& name);
// What a refused name is told.
QString rule();
// What an edit or removal of a listed connection whose name breaks the rule is told.
QString listedRefusal();

}  // namespace ConnectionName

// The name field into `name`, trimmed by the member's rule; the refusal (`missingName` when empty, the rule
// when it breaks it), or none.
std::optional<QString> readName(QString& name, const QString& text,
                                const std::function<QString(const QString&)>& trim,
                                const QString& missingName);

// Values that go on the engine's command line as words after their option (hosts, databases, users,
// contexts, index names; not URLs or paths): the refusal of the first, by its label, that breaks the word
// rule of typed_values::wordProblem (a leading "-", a line break, a direction mark, a URL carrying a user
// name or password, whose refusal says to use `instead`).
std::optional<QString> wordRefusal(
    std::initializer_list<std::pair<QString, std::optional<QString>>> labelledValues,
    const QString& instead = QStringLiteral("the user and password fields"));

// Paths that go on the engine's command line (CA files, certificates, keys, kubeconfigs): the refusal of
// the first, by its label, that begins with "-".
std::optional<QString> pathRefusal(
    std::initializer_list<std::pair<QString, std::optional<QString>>> labelledValues);

// The first checks of a member's form, in order: the name (through readName) and the port (trimmed the
// same way, through parsePort).
struct NameAndPort {
    QString name;
    qint64 port = 0;
};
Result<NameAndPort, QString> readNameAndPort(const QString& name, const QString& port, qint64 defaultPort,
                                             const std::function<QString(const QString&)>& trim,
                                             const QString& missingName);

}  // namespace quenmar
