#pragma once

// The captured selection as text for the engine, and the rewrite fitted to go back in its place. Programs
// hand over more than the person selected: some end a copied text with a NUL, as a C string, and then also
// with the paragraph mark their selection reached, which replacing the selection keeps. Neither goes to the
// engine or comes back; and whatever line ending the engine gives its rewrite, the rewrite ends as the
// selection did.

#include <QString>

namespace quenmar {

struct CapturedText {
    QString text;    // no NUL; ends with `ending`
    QString ending;  // the selection's own line ending: its trailing line breaks, or nothing

    static CapturedText from(const QString& captured);
    // `rewrite` without NUL, its trailing line breaks replaced by the selection's own line ending (one of
    // nothing but line breaks as it came).
    QString fit(const QString& rewrite) const;

    friend bool operator==(const CapturedText&, const CapturedText&) = default;
};

// `text` without NUL characters.
QString withoutNul(QString text);

// Whether `c` breaks a line: LF, CR, vertical tab, form feed, next line, line or paragraph separator.
bool isLineBreak(QChar c);

}  // namespace quenmar
