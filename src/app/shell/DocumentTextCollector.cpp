#include "app/shell/DocumentTextCollector.h"

#include "common/Graphemes.h"

namespace quenmar {
namespace {

// A character takes at least one UTF-16 unit, so the text is counted only once it holds as many units as
// the maximum allows characters, then each time it has doubled: counting stays linear in the text.
// Beyond this many units per allowed character no text is a document's (its characters would be
// clusters of more than sixteen units each), so reading stops there without counting again.
constexpr qint64 kMostUnitsPerCharacter = 16;

}  // namespace

DocumentTextCollector::DocumentTextCollector(qint64 maximumCharacters, const std::atomic_bool* cancelled)
    : maximum_(maximumCharacters), cancelled_(cancelled), nextJudgement_(qsizetype(maximumCharacters) + 1) {}

bool DocumentTextCollector::append(QStringView piece) {
    if (stopped()) return false;
    text_.append(piece);
    if (text_.size() >= nextJudgement_) judge();
    return !stopped();
}

bool DocumentTextCollector::append(QString&& piece) {
    if (!text_.isEmpty()) return append(QStringView(piece));
    if (stopped()) return false;
    text_ = std::move(piece);
    if (text_.size() >= nextJudgement_) judge();
    return !stopped();
}

void DocumentTextCollector::judge() {
    // NUL characters are dropped before the text is counted, so they count for nothing here either.
    const qsizetype nuls = text_.count(QChar(0));
    if (text_.size() - nuls > maximum_ * kMostUnitsPerCharacter) {
        tooMuchText_ = true;
        return;
    }
    if (characterCount(nuls > 0 ? QString(text_).remove(QChar(0)) : text_) > maximum_) {
        tooMuchText_ = true;
        return;
    }
    nextJudgement_ = text_.size() * 2;
}

}  // namespace quenmar
