/*
 * Finds user names and passwords in typed addresses by scanning the characters, so that texts a
 * strict parser would reject are still caught. The scans share one step that skips a leading
 * scheme, and the tests for words and paths build on the one for URLs. QUrl comes in only to take
 * the user info out, and its result is scanned again.
 */
#include "app/config/UrlUserInfo.h"

#include <QUrl>

namespace quenmar {
namespace {

bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isSchemeCharacter(QChar c) {
    return isAsciiLetter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
           c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Where the text after "scheme:" starts; 0 without a scheme.
qsizetype afterScheme(const QString& text) {
    if (text.isEmpty() || !isAsciiLetter(text.front())) return 0;
    qsizetype i = 1;
    while (i < text.size() && isSchemeCharacter(text[i])) ++i;
    return i < text.size() && text[i] == QLatin1Char(':') ? i + 1 : 0;
}

bool isSlash(QChar c) {
    // Lenient readers take a backslash for a slash in web URLs.
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

}  // namespace

bool urlCarriesUserInfo(const QString& typed) {
    const QString text = typed.trimmed();
    qsizetype i = afterScheme(text);
    while (i < text.size() && isSlash(text[i])) ++i;
    // In "user:pw@host" the scan starts at "pw", as "user:" was skipped like a scheme, and still
    // meets the "@".
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('@')) return true;
        if (isSlash(c) || c == QLatin1Char('?') || c == QLatin1Char('#')) return false;
    }
    return false;
}

bool wordIsUrlWithUserInfo(const QString& typed) {
    const QString text = typed.trimmed();
    const qsizetype scheme = afterScheme(text);
    if (scheme > 0 && scheme < text.size() && isSlash(text[scheme])) return urlCarriesUserInfo(text);
    // Without "//", "name:password@host" gives itself away by its colon.
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    // For "u:pw@db:5432" the part before the "@" is "u:pw", whose colon gives it away;
    // "name@domain" has none and passes.
    if (at < 0) return false;
    const QStringView before = QStringView(text).left(at);
    for (const QChar c : before) {
        if (isSlash(c) || c == QLatin1Char('?') || c == QLatin1Char('#')) return false;
    }
    return before.contains(QLatin1Char(':'));
}

bool textIsAddress(const QString& typed) {
    const QString text = typed.trimmed();
    const qsizetype scheme = afterScheme(text);
    return (scheme > 0 && scheme < text.size() && isSlash(text[scheme])) || wordIsUrlWithUserInfo(text);
}

QString urlUserInfoRefusal(const QString& field, const QString& instead) {
    return field + QStringLiteral(" must not contain a user name or password: use ") + instead +
           QStringLiteral(" instead.");
}

std::optional<QString> urlWithoutUserInfo(const QString& text) {
    if (!urlCarriesUserInfo(text)) return text;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString plain = url.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
    // QUrl sees no authority in "https:user@host" and so removes nothing; the second scan still
    // finds the "@" and the text is given up.
    if (urlCarriesUserInfo(plain)) return std::nullopt;
    return plain;
}

}  // namespace quenmar
