/*
 * Builds the argument lists of the commands that change knowledge sources, and runs three of them:
 * adding a central store, removing a source and importing a manifest. Those three hand their list
 * to run and turn the reply, or its error, into one call of the completion; the keyring is touched
 * after the engine has succeeded, so a refused change leaves the secrets as they were. For refused
 * downloads, unverifiedFiles reads the engine's error and confirmedArguments extends the list of
 * the first attempt. postgresqlDocsOffer tells adding from updating, the same choice
 * postgresqlDocsArguments takes as its flag.
 */
#include "app/knowledge/core/KnowledgeChangeCommands.h"

#include "app/config/ConnectionSecretStoring.h"
#include "app/knowledge/core/KnowledgeCommandWords.h"
#include "common/JsonRules.h"
#include "common/Utf8.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace quenmar::KnowledgeExtension {

namespace {

using knowledge_words::jsonFlag;
using knowledge_words::knowledgeWord;

// The keyring account of a store password: "docs" gives "kb/docs". addStore saves under it and
// remove deletes under it, so a change of the prefix would strand passwords already kept.
QString storeAccount(const QString& name) {
    return QStringLiteral("kb/") + name;
}
// Has a prefix of its own, so that one source can hold a store password and a wiki sign-in side by
// side.
QString wikiAccount(const QString& name) {
    return QStringLiteral("kbwiki/") + name;
}

// Repeats the flag before each value: "--folder" with a and b gives "--folder a --folder b". An
// empty list adds nothing.
void appendPairs(QStringList& arguments, const QString& flag, const QStringList& values) {
    for (const QString& value : values) arguments << flag << value;
}

// The technologies a manifest import reports, when the reply is an object holding a list of texts there.
std::optional<QStringList> manifestTechnologies(const QString& reply) {
    // By now the import has succeeded, so a reply that cannot be read gives none instead of an
    // error, and importManifest falls back to its general sentence.
    const std::optional<QJsonValue> value = parseStrictJson(reply.toUtf8());
    if (!value || !value->isObject()) return std::nullopt;
    const QJsonValue technologies = value->toObject().value(QStringLiteral("technologies"));
    if (!technologies.isArray()) return std::nullopt;
    QStringList names;
    for (const QJsonValue& technology : technologies.toArray()) {
        // One element that is no text drops the whole list, so the sentence does not name a part
        // as if it were everything. An empty array is still a valid answer and gives an empty
        // list.
        if (!technology.isString()) return std::nullopt;
        names << technology.toString();
    }
    return names;
}

}  // namespace

StoreCommand addStoreCommand(const KnowledgeStoreForm& form) {
    StoreCommand command;
    command.arguments = {knowledgeWord,
                         QStringLiteral("add"),
                         form.name,
                         QStringLiteral("--store"),
                         QStringLiteral("postgres"),
                         QStringLiteral("--host"),
                         form.host,
                         QStringLiteral("--port"),
                         QString::number(form.port),
                         QStringLiteral("--database"),
                         form.database,
                         QStringLiteral("--user"),
                         form.user};
    if (!form.sslMode.isEmpty()) command.arguments << QStringLiteral("--ssl-mode") << form.sslMode;
    // The password goes through the command's input, because an argument list can be visible to
    // other processes. Flag and input are set together; without a password both are left out.
    if (!form.password.isEmpty()) {
        command.arguments << QStringLiteral("--password-stdin");
        command.input = encodeUtf8(form.password);
    }
    command.arguments << jsonFlag;
    return command;
}

void addStore(const KnowledgeStoreForm& form, const std::shared_ptr<ExtensionRuns>& runner,
              Completion<void> completion) {
    StoreCommand command = addStoreCommand(form);
    // The reply may come after this call has returned, so the callback holds its own copies of the
    // account, password and completion and does not refer to the form.
    run(command.arguments, std::move(command.input), false, runner,
        [secrets = runner->connectionSecrets(), account = storeAccount(form.name), password = form.password,
         completion = std::move(completion)](Result<QString, ExtensionRunError> reply) {
            if (!reply) {
                completion(reply.error());
                return;
            }
            // With no password, or a runner that has no secret store, nothing is saved and the
            // command succeeds.
            if (!password.isEmpty() && secrets) {
                // The keyring's error is wrapped as a run error, so the completion has one error
                // type to handle. The return keeps the completion from being called a second time
                // below.
                if (const Result<void, APIKeyStoreError> saved = secrets->save(password, account); !saved) {
                    completion(ExtensionRunError(saved.error()));
                    return;
                }
            }
            completion({});
        });
}

void remove(const QString& name, const std::shared_ptr<ExtensionRuns>& runner,
            Completion<Removal> completion) {
    run({knowledgeWord, QStringLiteral("remove"), name, jsonFlag}, std::nullopt, false, runner,
        // The store, not the runner: a runner that keeps its completions would keep itself alive.
        [secrets = runner->connectionSecrets(), name,
         completion = std::move(completion)](Result<QString, ExtensionRunError> reply) {
            if (!reply) {
                completion(reply.error());
                return;
            }
            // Without a secret store there is nothing to forget, so the removal reports no secret
            // left behind.
            if (!secrets) {
                completion(Removal{});
                return;
            }
            // The outcome is held back until the wiki sign-in is removed too: returning at once on
            // a failure would leave that second secret in place.
            const Result<void, APIKeyStoreError> removed = secrets->remove(storeAccount(name));
            // The source is gone from the engine either way; its wiki sign-in must not outlive it.
            (void)secrets->remove(wikiAccount(name));
            // Still a success for the caller, with the keyring's message inside: an error here
            // would suggest that the source still exists.
            if (!removed) {
                completion(Removal{removed.error().message()});
                return;
            }
            completion(Removal{});
        });
}

void importManifest(const QString& file, const std::shared_ptr<ExtensionRuns>& runner,
                    Completion<QString> completion) {
    run({knowledgeWord, QStringLiteral("manifest"), QStringLiteral("import"), file, jsonFlag}, std::nullopt,
        false, runner, [completion = std::move(completion)](Result<QString, ExtensionRunError> reply) {
            if (!reply) {
                completion(reply.error());
                return;
            }
            const std::optional<QStringList> technologies = manifestTechnologies(reply.value());
            if (!technologies) {
                completion(QStringLiteral("Imported the update manifest."));
                return;
            }
            // Technologies a and b read as "(a, b)"; an empty list reads as "(no technologies)",
            // unlike an unreadable reply, which was answered above.
            completion(QStringLiteral("Imported the update manifest (") +
                       (technologies->isEmpty() ? QStringLiteral("no technologies")
                                                : technologies->join(QStringLiteral(", "))) +
                       QStringLiteral("). Versions with a newer release now show an update marker."));
        });
}

// Loading the same bundle with and without replace differs by "--replace" alone.
QStringList importArguments(const QString& name, const QString& file, bool replace) {
    QStringList arguments{knowledgeWord, QStringLiteral("import"), name, QStringLiteral("--bundle"), file};
    if (replace) arguments << QStringLiteral("--replace");
    return arguments << jsonFlag;
}

// Folder a and file b for source docs give "knowledge add docs --folder a --file b --json".
QStringList addDocumentsArguments(const QString& name, const QStringList& folders, const QStringList& files) {
    QStringList arguments{knowledgeWord, QStringLiteral("add"), name};
    appendPairs(arguments, QStringLiteral("--folder"), folders);
    appendPairs(arguments, QStringLiteral("--file"), files);
    return arguments << jsonFlag;
}

QStringList importDocumentsArguments(const QString& name, const QStringList& folders,
                                     const QStringList& files, bool sync) {
    QStringList arguments{knowledgeWord, QStringLiteral("import"), name};
    appendPairs(arguments, QStringLiteral("--folder"), folders);
    appendPairs(arguments, QStringLiteral("--file"), files);
    // A sync asked for with single files alone is dropped without an error, and the load goes on
    // as a plain import.
    if (sync && !folders.isEmpty()) arguments << QStringLiteral("--sync");
    return arguments << jsonFlag;
}

// The versions 16, 13, 16 and 17 become the single argument "13,16,17".
QStringList postgresqlDocsArguments(const QStringList& versions, bool existing) {
    QStringList unique;
    QSet<QString> seen;
    for (const QString& version : versions) {
        // Repeats are found by their text, before any conversion to a number, and the first one
        // stays.
        if (!seen.contains(version)) {
            seen.insert(version);
            unique << version;
        }
    }
    // Compares by number, since text order would put "10" before "9". The sort is stable, so texts
    // that all count as 0 stay in the order given.
    std::stable_sort(unique.begin(), unique.end(), [](const QString& a, const QString& b) {
        return decimalInteger(a).value_or(0) < decimalInteger(b).value_or(0);
    });
    return {knowledgeWord,
            existing ? QStringLiteral("import") : QStringLiteral("add"),
            QStringLiteral("postgresql-docs"),
            QStringLiteral("--postgresql"),
            unique.join(QLatin1Char(',')),
            jsonFlag};
}

// Depends on the engine's exact wording: if that sentence changes, the list comes back empty and
// there is no file to confirm. The name is the unbroken text before "has no published sha256", and
// the checksum must be 64 lowercase hexadecimal digits. The part between them may cross neither a
// semicolon nor a line break, so a match cannot run from one file's line into the next.
QList<UnverifiedFile> unverifiedFiles(const QString& error) {
    // Unicode properties, so that \S also stops at blanks outside ASCII.
    static const QRegularExpression pattern(
        QStringLiteral(
            "(\\S+) has no published sha256 on [^;\\n]+; downloaded over https, sha256 ([0-9a-f]{64})"),
        QRegularExpression::UseUnicodePropertiesOption);
    QList<UnverifiedFile> files;
    if (!pattern.isValid()) return files;
    for (auto matches = pattern.globalMatch(error); matches.hasNext();) {
        const QRegularExpressionMatch match = matches.next();
        files.append(UnverifiedFile{match.captured(1), match.captured(2)});
    }
    return files;
}

// Extends the arguments of the refused load, which keep their order, with one general flag and
// then a name=checksum pair for each file. The checksum is the one from the error, so the
// acceptance names particular contents and not just a file name.
QStringList confirmedArguments(const QStringList& arguments, const QList<UnverifiedFile>& files) {
    QStringList confirmed = arguments;
    confirmed << QStringLiteral("--allow-unverified-docs-tarball");
    for (const UnverifiedFile& file : files) {
        confirmed << QStringLiteral("--unverified-sha256") << file.name + QLatin1Char('=') + file.sha256;
    }
    return confirmed;
}

// The order of the checks matters: the shipped source is recognised first, whatever its store or
// kind, and a source of another type is ruled out before an update is offered. A source with no
// version list still gets an update, with an empty list.
PostgresqlDocsOffer postgresqlDocsOffer(const QList<KnowledgeSource>& sources) {
    const auto found = std::find_if(sources.begin(), sources.end(), [](const KnowledgeSource& source) {
        return source.name == QStringLiteral("postgresql-docs");
    });
    if (found == sources.end()) return PostgresqlDocsOffer::add();
    if (found->shipped == true) return PostgresqlDocsOffer::included();
    if (found->store == QStringLiteral("postgres") || found->kind == QStringLiteral("documents")) {
        return PostgresqlDocsOffer::nameTaken();
    }
    return PostgresqlDocsOffer::update(found->versions.value_or(QStringList()));
}

}  // namespace quenmar::KnowledgeExtension
