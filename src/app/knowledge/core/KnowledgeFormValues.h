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
// The refusal of `text` for `rule`, or none when it is empty or in range. A limit is written in plain
// digits: a sign or a leading zero ("+5432", "05432") is refused, as the text is what the engine gets and
// another reader could take it for another number. "Link depth is a whole number of 0 or more, or empty
// for the default." / "Requests at once is a whole number from 1 to 16, or empty for the default."
std::optional<QString> wholeNumberProblem(const WholeNumberRule& rule, const QString& text);

// The page limit of both sheets, one rule: from 1 to a million pages.
inline constexpr qint64 maximumPages = 1000000;
WholeNumberRule pagesRule();

// The refusal of a typed web address (after `typed`), or none: the one rule of every web address typed
// anywhere (typed_values::webAddressProblem). An empty address is each sheet's own refusal.
std::optional<QString> webAddressProblem(const QString& field, const QString& text, const QString& instead,
                                         const QString& example);
// The refusal of a typed word or path (after `typed`), or none: the rules of typed_values.
std::optional<QString> wordProblem(const QString& field, const QString& text, const QString& instead);
std::optional<QString> pathProblem(const QString& field, const QString& text);

}  // namespace quenmar::knowledge_form
