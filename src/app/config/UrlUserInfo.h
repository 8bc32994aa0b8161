#pragma once

// Whether a URL typed into a field carries a user name or password ("https://admin:pw@host/"), and the
// sentence that refuses it. Such a URL would hand its password to whatever reads the value: the engine's
// command line (readable by every local user) or its environment. The test is made on the text as typed,
// the way lenient URL readers split it, so that no reading of the text finds a password we missed.

#include <QString>

#include <optional>

namespace quenmar {

// True when the text's authority (after an optional scheme and any slashes, up to the first "/", "\",
// "?" or "#") holds an "@": "https://user:pw@host", "https://@host", "https:user@host", "user:pw@host:9200".
bool urlCarriesUserInfo(const QString& text);

// For a value that is not meant to be a URL (a host, a database, a user name): true when it is one that
// carries a user name or password after all, pasted whole ("postgres://u:pw@db/shop", "u:pw@db:5432"),
// but not for a plain "name@domain", which is how many user names are written.
bool wordIsUrlWithUserInfo(const QString& text);

// True when the text begins with a URL scheme and a slash ("https://host/ca.pem", "file:///etc/ca.pem"),
// or is an address carrying a user name or password without one ("admin:pw@files.example/ca.pem"): an
// address, where a path of this computer is wanted.
bool textIsAddress(const QString& text);

// The URL without its user name and password (the text unchanged when it carries none); none when it
// carries one that cannot be taken out (a text no strict reader takes for a URL).
std::optional<QString> urlWithoutUserInfo(const QString& text);

// "<field> must not contain a user name or password: use <instead> instead." For the connection panes,
// `instead` is the user and password fields.
QString urlUserInfoRefusal(const QString& field,
                           const QString& instead = QStringLiteral("the user and password fields"));

}  // namespace quenmar
