/*
 * Checks typed texts and answers with a complete sentence for the first rule broken, or with
 * nothing when the text passes. The tests run in a fixed order, so a text that breaks several
 * rules gets only the first refusal. Passwords in addresses are found by the helpers of
 * UrlUserInfo, and the refusals are built from the field name, never from the typed text.
 */
#include "app/config/TypedValues.h"

#include "app/config/UrlUserInfo.h"
#include "common/DirectionMarks.h"

#include <QUrl>

#include <algorithm>

namespace quenmar::typed_values {
namespace {

std::optional<QString> dashProblem(const QString& subject, const QString& text) {
    if (!text.startsWith(QLatin1Char('-'))) return std::nullopt;
    return subject + QStringLiteral(" may not begin with \u201c-\u201d.");
}

}  // namespace

bool isWebAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool hasLineBreak(const QString& text) {
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\n':
            case u'\r':
            case u'\v':
            case u'\f':
            // U+0085, U+2028 and U+2029 are the Unicode next line, line separator and paragraph
            // separator.
            case 0x0085:
            case 0x2028:
            case 0x2029:
                return true;
            default:
                break;
        }
    }
    return false;
}

bool hasDirectionMark(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isDirectionMark(c.unicode()); });
}

std::optional<QString> webAddressProblem(const QString& subject, const QString& text, const QString& instead,
                                         const QString& example) {
    if (text.isEmpty()) return std::nullopt;
    if (urlCarriesUserInfo(text)) return urlUserInfoRefusal(subject, instead);
    if (isWebAddress(text)) return std::nullopt;
    return subject + QStringLiteral(" must be an http:// or https:// address with a host, for example ") +
           example + QLatin1Char('.');
}

std::optional<QString> wordProblem(const QString& subject, const QString& text, const QString& instead) {
    if (auto dashed = dashProblem(subject, text)) return dashed;
    if (hasLineBreak(text)) return subject + QStringLiteral(" must be on one line.");
    if (hasDirectionMark(text))
        return subject + QStringLiteral(" may not contain invisible direction marks.");
    // Uses the narrower test for words, so a user name such as "name@domain" passes while
    // "u:pw@db" is refused.
    if (wordIsUrlWithUserInfo(text)) return urlUserInfoRefusal(subject, instead);
    return std::nullopt;
}

std::optional<QString> pathProblem(const QString& subject, const QString& text) {
    if (auto dashed = dashProblem(subject, text)) return dashed;
    // Line feeds and carriage returns are control characters too; testing them first gives them
    // the clearer message.
    if (hasLineBreak(text)) return subject + QStringLiteral(" must be on one line.");
    // A NUL would end the path early on the command line: the file read would not be the one named.
    if (std::any_of(text.cbegin(), text.cend(),
                    [](QChar c) { return c.unicode() < 0x20 || c == QChar(0x7f); }))
        return subject + QStringLiteral(" may not contain control characters.");
    if (hasDirectionMark(text))
        return subject + QStringLiteral(" may not contain invisible direction marks.");
    if (textIsAddress(text))
        return subject + QStringLiteral(" must be the path of a file on this computer, not an address.");
    return std::nullopt;
}

}  // namespace quenmar::typed_values
