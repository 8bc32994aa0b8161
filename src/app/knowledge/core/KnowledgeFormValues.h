#pragma once

// How both knowledge sheets (website and Confluence) read what was typed: one reading of blanks, the ranges
// of their limits and what a web address must be.

#include <QString>

#include <optional>

namespace quenmar::knowledge_form {

// A typed value as it is checked and sent: the spaces and tabs around it dropped (other space separators
// too); a line break is kept, so it is refused rather than silently lost.
QString typed(const QString& text);

// Nothing but blanks, line breaks included: a field left empty.
bool isBlank(const QString& text);

// A limit typed as a whole number: empty (after `typed`) takes the engine's default.
struct WholeNumberRule {
    QString label;  // "Pages"
    qint64 minimum;
    std::optional<qint64> maximum;
};
// The refusal of `text` for `rule`, or none when it is empty or in range: "Pages is a whole number of 1 or
// more, or empty for the default." / "Requests at once is a whole number from 1 to 16, or empty for the
// default."
std::optional<QString> wholeNumberProblem(const WholeNumberRule& rule, const QString& text);

// The refusal of a typed web address, or none: it must carry no user name or password (the refusal says
// to use `instead`), and must be an http or https address that names a host. `example` ends the sentence
// of a malformed one.
std::optional<QString> webAddressProblem(const QString& field, const QString& text, const QString& instead,
                                         const QString& example);

}  // namespace quenmar::knowledge_form
