/*
 * Turns the values typed for a website source into the first problem to show or into the engine's
 * argument lists, and fills a form from a stored status. The argument builders check nothing
 * themselves, so the problem check has to come before them. One table of limits drives both the
 * checks and the flags, which keeps the two in step.
 */
#include "app/knowledge/core/KnowledgeWebsiteForm.h"

#include "app/engine/OperandName.h"
#include "app/knowledge/core/KnowledgeCommandWords.h"
#include "app/knowledge/core/KnowledgeFormValues.h"
#include "common/JsonRules.h"
#include "common/TrimBlanks.h"

namespace quenmar {
namespace {

using knowledge_words::jsonFlag;
using knowledge_words::knowledgeWord;

// Ties a number field to its rule and its flag through a member pointer. A new row is checked and
// sent without further code, but trimming and filling from a status name their fields one by one
// and must be extended too.
struct Limit {
    knowledge_form::WholeNumberRule rule;
    QString flag;
    QString KnowledgeWebsiteForm::*field;
};

// In the order they are checked and sent.
const Limit limits[] = {
    {knowledge_form::pagesRule(), QStringLiteral("--max-pages"), &KnowledgeWebsiteForm::maxPages},
    {{QStringLiteral("Link depth"), 0, std::nullopt},
     QStringLiteral("--max-depth"),
     &KnowledgeWebsiteForm::maxDepth},
    {{QStringLiteral("Requests at once"), 1, 16},
     QStringLiteral("--concurrency"),
     &KnowledgeWebsiteForm::concurrency},
};

// A missing status, limit map or key gives empty text, which stands for a limit that was not set.
// The number is written without group separators, so 1000 becomes "1000" in every locale.
QString limitText(const std::optional<KnowledgeWebsiteStatus>& status, const QString& key) {
    if (!status || !status->limits) return {};
    const auto found = status->limits->constFind(key);
    return found == status->limits->constEnd() ? QString() : QString::number(*found);
}

}  // namespace

KnowledgeWebsiteForm KnowledgeWebsiteForm::withTextsTrimmed() const {
    KnowledgeWebsiteForm form = *this;
    // The pointers lead into the copy, so the form this is called on stays unchanged. A new text
    // field has to be added to this list to be trimmed.
    for (QString* text :
         {&form.name, &form.url, &form.pathPrefix, &form.maxPages, &form.maxDepth, &form.concurrency})
        *text = text->trimmed();
    return form;
}

KnowledgeWebsiteForm KnowledgeWebsiteForm::fromStatus(const QString& source,
                                                      const std::optional<KnowledgeWebsiteStatus>& status) {
    KnowledgeWebsiteForm form;
    form.name = source;
    // The form has room for one address, so only the first seed is taken over.
    if (status && status->seeds && !status->seeds->isEmpty()) form.url = status->seeds->first();
    // Only the mode "page" gives page scope; a missing status or any other mode gives section
    // scope.
    form.scope = status && status->mode == QStringLiteral("page") ? Scope::page : Scope::section;
    // The prefix is filled in for section scope only, from the first included path; further paths
    // are not carried into the form.
    if (form.scope == Scope::section && status && status->scope && status->scope->includePaths &&
        !status->scope->includePaths->isEmpty()) {
        form.pathPrefix = status->scope->includePaths->first();
    }
    form.maxPages = limitText(status, QStringLiteral("maxPages"));
    form.maxDepth = limitText(status, QStringLiteral("maxDepth"));
    form.concurrency = limitText(status, QStringLiteral("concurrency"));
    return form;
}

// Stops at the first problem, in the order name, address, path prefix, limits. The name is tested
// exactly as it stands, just as the add command sends it, so trimming has to happen before this
// call.
std::optional<QString> KnowledgeWebsiteForm::problem(bool needsName, bool needsAddress) const {
    if (needsName && !OperandName::isValid(name)) return OperandName::rule();
    if (needsAddress) {
        // A blank address is caught first so that it gets a request to type one, with an example,
        // before the address rules are applied.
        if (knowledge_form::isBlank(url)) {
            return QStringLiteral(
                "Type the address of the documentation, for example https://example.com/docs/.");
        }
        if (auto refused = knowledge_form::webAddressProblem(QStringLiteral("Address"), url,
                                                             QStringLiteral("an address that is public"),
                                                             QStringLiteral("https://example.com/docs/")))
            return refused;
    }
    if (auto refused = knowledge_form::wordProblem(QStringLiteral("The path prefix"), pathPrefix,
                                                   QStringLiteral("an address that is public")))
        return refused;
    for (const Limit& limit : limits) {
        if (auto refused = knowledge_form::wholeNumberProblem(limit.rule, this->*limit.field)) return refused;
    }
    return std::nullopt;
}

QStringList KnowledgeWebsiteForm::scopeAndLimitArguments() const {
    QStringList arguments{QStringLiteral("--mode"), rawValue(scope)};
    const QString prefix = trimSpaceSeparators(pathPrefix);
    // A prefix left in the field is not sent for a single page.
    if (scope == Scope::section && !prefix.isEmpty()) arguments << QStringLiteral("--path-prefix") << prefix;
    for (const Limit& limit : limits) {
        const QString value = knowledge_form::typed(this->*limit.field);
        // An empty field leaves out its flag together with its value, so no flag is ever sent
        // without a number behind it.
        if (!value.isEmpty()) arguments << limit.flag << value;
    }
    return arguments;
}

QStringList KnowledgeWebsiteForm::embeddingArguments() const {
    // Only the built-in choice is spelled out; any other adds no argument.
    if (embedding == Embedding::builtIn) return {QStringLiteral("--embedding"), rawValue(embedding)};
    return {};
}

QStringList KnowledgeWebsiteForm::previewArguments() const {
    return QStringList{knowledgeWord, QStringLiteral("website"), QStringLiteral("preview"),
                       QStringLiteral("--url"), trimSpaceSeparators(url)} +
           scopeAndLimitArguments() + embeddingArguments() + QStringList{jsonFlag};
}

// Sends the same address, scope, limit and embedding arguments as the preview, so an unchanged
// form adds what was previewed.
QStringList KnowledgeWebsiteForm::addArguments() const {
    return QStringList{knowledgeWord, QStringLiteral("add"), name, QStringLiteral("--url"),
                       trimSpaceSeparators(url)} +
           scopeAndLimitArguments() + embeddingArguments() + QStringList{jsonFlag};
}

// The source comes from the parameter, not from the form's name. Neither the address nor the
// embedding choice is sent, so changes to those fields have no effect here.
QStringList KnowledgeWebsiteForm::settingsArguments(const QString& source) const {
    return QStringList{knowledgeWord, QStringLiteral("website"), QStringLiteral("settings"), source} +
           scopeAndLimitArguments() + QStringList{jsonFlag};
}

// Of the form only the removal choice is used; scope and limits are not part of this command.
QStringList KnowledgeWebsiteForm::refreshArguments(const QString& source) const {
    QStringList arguments{knowledgeWord, QStringLiteral("import"), source};
    if (removeGone) arguments << QStringLiteral("--prune");
    return arguments << jsonFlag;
}

}  // namespace quenmar
