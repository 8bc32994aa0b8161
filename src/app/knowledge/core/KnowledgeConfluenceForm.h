#pragma once

// What the user typed to add a Confluence wiki as a knowledge source, or to update one: its checks and
// the engine argument lists of every Confluence command. The typed token or password is never part of an
// argument list: it goes to the engine on standard input, or in the run's secrets.

#include "app/knowledge/core/KnowledgeConfluenceInfo.h"
#include "common/RawValues.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct KnowledgeConfluenceForm {
    enum class Auth { token, password };
    enum class Scope { spaces, tree };

    QString name;  // the source to create; for an update, the existing source's name
    QString url;   // the wiki's address as typed
    Auth auth = Auth::token;
    QString user;    // password sign-in only
    QString secret;  // the typed token or password; empty when nothing was typed
    QString caFile;  // a CA file the engine should trust; empty for none
    Scope scope = Scope::spaces;
    QStringList chosenSpaces;  // space keys, in the order the spaces were listed
    QString tree;              // the page id or address of a page tree's root
    QString maxPages;          // the page limit as typed; empty for the engine's default

    bool operator==(const KnowledgeConfluenceForm&) const = default;
    // The form with the blanks at both ends of each typed text left out: what it holds as typing (blanks
    // alone type nothing).
    KnowledgeConfluenceForm withTextsTrimmed() const;

    // The form of an update: the source's name, address, sign-in method and user; nothing else (the
    // engine's import uses the source's saved spaces, trees and limit).
    static KnowledgeConfluenceForm forSource(const QString& source,
                                             const std::optional<KnowledgeConfluenceInfo>& info);

    // The message of the first check that fails, or nothing when the form may run.
    std::optional<QString> problem(bool needsName, bool needsScope, bool needsSecret) const;

    QStringList spacesArguments() const;
    QStringList countArguments() const;
    QStringList addArguments() const;
    // For an existing source, which needs nothing else of a form.
    static QStringList importArguments(const QString& source, Auth auth);
    static QStringList testArguments(const QString& source, Auth auth);

    // "token" or "password", as messages name the secret.
    static QString secretWord(Auth auth);
    // The account a source's sign-in is kept under: "kbwiki/" and the name.
    static QString secretAccount(const QString& source);
    // Whether the address, as the engine will read it, is plain http (in any case): a sign-in sent there
    // crosses the network unencrypted, so the user is asked first.
    static bool isPlainHttp(const QString& address);
};

constexpr RawValueTable<KnowledgeConfluenceForm::Auth, 2> rawValueTable(KnowledgeConfluenceForm::Auth) {
    using Auth = KnowledgeConfluenceForm::Auth;
    return {{{Auth::token, "token"}, {Auth::password, "password"}}};
}

constexpr RawValueTable<KnowledgeConfluenceForm::Scope, 2> rawValueTable(KnowledgeConfluenceForm::Scope) {
    using Scope = KnowledgeConfluenceForm::Scope;
    return {{{Scope::spaces, "spaces"}, {Scope::tree, "tree"}}};
}

}  // namespace quenmar
