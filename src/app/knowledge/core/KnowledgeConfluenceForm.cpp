/*
 * Checks the typed form and turns it into engine command lines. The argument builders check
 * nothing themselves, so problem() has to return nothing before their lists are used. It is called
 * with the needs of the command about to run. The three commands built from typed fields share the
 * sign-in helper, and two of them share the scope helper. The two commands for an existing source
 * take only its name and the kind of secret.
 */
#include "app/knowledge/core/KnowledgeConfluenceForm.h"

#include "app/engine/OperandName.h"
#include "app/knowledge/core/KnowledgeCommandWords.h"
#include "app/knowledge/core/KnowledgeFormValues.h"
#include "common/JsonRules.h"

#include <QUrl>

namespace quenmar {

namespace {

using knowledge_words::knowledgeWord;
const QString confluenceWord = QStringLiteral("confluence");
using knowledge_words::jsonFlag;

// Names only the kind of secret, for the commands on an existing source. Unlike signInArguments(),
// it gives no user name and no CA file.
QString handedFlag(KnowledgeConfluenceForm::Auth auth) {
    return auth == KnowledgeConfluenceForm::Auth::password ? QStringLiteral("--password-handed")
                                                           : QStringLiteral("--token-handed");
}

// A token sign-in sends neither a method nor a user, so a user name left in the form after a
// switch from password to token stays out of the command.
QStringList signInArguments(const KnowledgeConfluenceForm& form) {
    QStringList arguments;
    if (form.auth == KnowledgeConfluenceForm::Auth::password) {
        arguments << QStringLiteral("--auth") << QStringLiteral("password") << QStringLiteral("--user")
                  << form.user.trimmed() << QStringLiteral("--password-stdin");
    } else {
        arguments << QStringLiteral("--token-stdin");
    }
    // Trimmed before the test, so a field of blanks alone adds no flag instead of a flag with an
    // empty operand.
    const QString caFile = form.caFile.trimmed();
    if (!caFile.isEmpty()) arguments << QStringLiteral("--ca-file") << caFile;
    return arguments;
}

// Only the scope in use is sent; the other one's fields may still be filled. Spaces DEV and OPS
// give "--space DEV --space OPS". With no space chosen the list is empty, which problem() refuses
// when a scope is needed.
QStringList scopeArguments(const KnowledgeConfluenceForm& form) {
    if (form.scope == KnowledgeConfluenceForm::Scope::tree)
        return {QStringLiteral("--under"), form.tree.trimmed()};
    QStringList arguments;
    for (const QString& key : form.chosenSpaces) arguments << QStringLiteral("--space") << key;
    return arguments;
}

// An empty limit leaves the flag out altogether, so that the engine's default applies.
QStringList limitArguments(const KnowledgeConfluenceForm& form) {
    const QString limit = knowledge_form::typed(form.maxPages);
    if (limit.isEmpty()) return {};
    return {QStringLiteral("--max-pages"), limit};
}

}  // namespace

// The secret is trimmed here too, while problem() counts its blanks as typed: a secret of blanks
// alone is empty in this copy but not in the original.
KnowledgeConfluenceForm KnowledgeConfluenceForm::withTextsTrimmed() const {
    KnowledgeConfluenceForm form = *this;
    // The pointers lead into the copy, so the form itself stays unchanged. A new typed text has to
    // join this list to be trimmed.
    for (QString* text :
         {&form.name, &form.url, &form.user, &form.secret, &form.caFile, &form.tree, &form.maxPages})
        *text = text->trimmed();
    return form;
}

// Without info only the name is set, and the sign-in stays at the token default. Info without a
// readable sign-in record also gives token and an empty user.
KnowledgeConfluenceForm KnowledgeConfluenceForm::forSource(
    const QString& source, const std::optional<KnowledgeConfluenceInfo>& info) {
    KnowledgeConfluenceForm form;
    form.name = source;
    if (!info) return form;
    form.url = info->baseUrl.value_or(QString());
    form.auth = info->signsInWithPassword() ? Auth::password : Auth::token;
    if (info->auth) form.user = info->auth->user.value_or(QString());
    return form;
}

// The checks run in a fixed order and stop at the first refusal, so later ones can build on
// earlier ones: the address check gets an address that is not blank. The page limit is checked
// whatever the three flags say, so a bad limit also stops commands that do not send it.
std::optional<QString> KnowledgeConfluenceForm::problem(bool needsName, bool needsScope,
                                                        bool needsSecret) const {
    if (needsName && !OperandName::isValid(name)) return OperandName::rule();
    if (knowledge_form::isBlank(url)) {
        return QStringLiteral("Type the address of the wiki, for example https://wiki.example/confluence.");
    }
    const QString signInFields = QStringLiteral("the user name and the password or token fields");
    if (auto refused = knowledge_form::webAddressProblem(QStringLiteral("Address"), url, signInFields,
                                                         QStringLiteral("https://wiki.example/confluence")))
        return refused;
    if (auth == Auth::password && user.trimmed().isEmpty()) return QStringLiteral("Type the user name.");
    // Each goes on the engine's command line as one operand, as it is sent.
    if (auth == Auth::password) {
        if (auto refused =
                knowledge_form::wordProblem(QStringLiteral("The user name"), user.trimmed(), signInFields))
            return refused;
    }
    if (auto refused = knowledge_form::pathProblem(QStringLiteral("The CA file"), caFile.trimmed()))
        return refused;
    // Blanks count as typed: a secret is sent exactly as it stands.
    if (needsSecret && secret.isEmpty()) {
        return QStringLiteral("Type the ") +
               (auth == Auth::token ? QStringLiteral("personal access token") : QStringLiteral("password")) +
               QLatin1Char('.');
    }
    // Only the scope in use counts: with a page tree selected, spaces still held in the form do
    // not make up for an empty tree, just as scopeArguments() leaves them out.
    if (needsScope && scope == Scope::spaces && chosenSpaces.isEmpty()) {
        return QStringLiteral(
            "Choose one or more spaces (List Spaces shows what the account can see), or give a page tree.");
    }
    if (needsScope && scope == Scope::tree && tree.trimmed().isEmpty()) {
        return QStringLiteral("Type the page id or the address of the root page.");
    }
    if (needsScope && scope == Scope::tree) {
        if (auto refused =
                knowledge_form::wordProblem(QStringLiteral("The page tree"), tree.trimmed(), signInFields))
            return refused;
    }
    // The website sheet's page limit: the same rule, the same bounds.
    return knowledge_form::wholeNumberProblem(knowledge_form::pagesRule(), maxPages);
}

// Carries no scope, so the form can be checked with needsScope false before this command. A token
// form gives: knowledge confluence spaces --url, the address, --token-stdin --json.
QStringList KnowledgeConfluenceForm::spacesArguments() const {
    return QStringList{knowledgeWord, confluenceWord, QStringLiteral("spaces"), QStringLiteral("--url"),
                       knowledge_form::typed(url)} +
           signInArguments(*this) + QStringList{jsonFlag};
}

// Sends the scope but not the page limit, so a typed limit does not reach the count.
QStringList KnowledgeConfluenceForm::countArguments() const {
    return QStringList{knowledgeWord, confluenceWord, QStringLiteral("count"), QStringLiteral("--url"),
                       knowledge_form::typed(url)} +
           scopeArguments(*this) + signInArguments(*this) + QStringList{jsonFlag};
}

// The name goes in as it stands, untrimmed, which is also how problem() checks it.
QStringList KnowledgeConfluenceForm::addArguments() const {
    return QStringList{
               knowledgeWord,           QStringLiteral("add"),     name, QStringLiteral("--confluence"),
               QStringLiteral("--url"), knowledge_form::typed(url)} +
           scopeArguments(*this) + limitArguments(*this) + signInArguments(*this) + QStringList{jsonFlag};
}

QStringList KnowledgeConfluenceForm::importArguments(const QString& source, Auth auth) {
    return {knowledgeWord, QStringLiteral("import"), source, handedFlag(auth), jsonFlag};
}

bool KnowledgeConfluenceForm::isPlainHttp(const QString& address) {
    return QUrl(address.trimmed()).scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0;
}

QStringList KnowledgeConfluenceForm::testArguments(const QString& source, Auth auth) {
    return {knowledgeWord, confluenceWord, QStringLiteral("test"), source, handedFlag(auth), jsonFlag};
}

QString KnowledgeConfluenceForm::secretWord(Auth auth) {
    return auth == Auth::password ? QStringLiteral("password") : QStringLiteral("token");
}

// The part before the slash is the "kbwiki" kind that secretKinds() lists, so the two texts have
// to change together. A source named docs gives "kbwiki/docs".
QString KnowledgeConfluenceForm::secretAccount(const QString& source) {
    return QStringLiteral("kbwiki/") + source;
}

}  // namespace quenmar
