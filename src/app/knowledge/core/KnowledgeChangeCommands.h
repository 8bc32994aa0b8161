#pragma once

// The "knowledge" commands that change sources: adding a source kept in a central PostgreSQL store,
// removing a source, importing an update manifest; the argument lists of the streamed loads (run through
// KnowledgeExtension::load); the rerun that accepts unverified downloads; the sentence shown when a load
// has finished; and what the pane may offer for the official PostgreSQL documentation.
//
// Every command here changes sources, so the gateway keeps list reads from joining across it. Local
// secrets change only after the engine accepted the change. Completions come as in KnowledgeExtension.h.

#include "app/knowledge/core/KnowledgeExtension.h"
#include "app/knowledge/core/KnowledgeSource.h"
#include "app/knowledge/core/UnverifiedFile.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

// The central-store form of the knowledge pane.
struct KnowledgeStoreForm {
    QString name;
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;  // empty: none given
    QString sslMode;   // passed on unchanged; empty: the engine's choice

    bool operator==(const KnowledgeStoreForm&) const = default;
};

namespace KnowledgeExtension {

// A bundle load the engine refused because the bundle was built with another embedding model: the pane
// offers to replace the whole source with that file.
struct ReplaceOffer {
    QString name;
    QString file;

    bool operator==(const ReplaceOffer&) const = default;
};

// What the pane may offer for the source "postgresql-docs".
class PostgresqlDocsOffer {
public:
    enum class Case {
        add,        // no such source: the documentation may be added
        update,     // the source exists: versions may be added to it
        included,   // it is the source that ships with the application: nothing to offer
        nameTaken,  // the name belongs to a central-store or documents source: nothing to offer
    };

    static PostgresqlDocsOffer add() { return PostgresqlDocsOffer(Case::add, {}); }
    static PostgresqlDocsOffer update(QStringList versions) {
        return PostgresqlDocsOffer(Case::update, std::move(versions));
    }
    static PostgresqlDocsOffer included() { return PostgresqlDocsOffer(Case::included, {}); }
    static PostgresqlDocsOffer nameTaken() { return PostgresqlDocsOffer(Case::nameTaken, {}); }

    Case kind() const { return kind_; }
    // For update: the versions the source already holds (may be empty).
    const QStringList& versions() const { return versions_; }

    bool operator==(const PostgresqlDocsOffer&) const = default;

private:
    PostgresqlDocsOffer(Case kind, QStringList versions) : kind_(kind), versions_(std::move(versions)) {}

    Case kind_;
    QStringList versions_;
};

struct StoreCommand {
    QStringList arguments;
    std::optional<QByteArray> input;  // the password, without a line break

    bool operator==(const StoreCommand&) const = default;
};

// "knowledge", "add", name, "--store", "postgres", host, port, database and user flags, "--ssl-mode" when
// one is given, "--password-stdin" before the final "--json" when there is a password.
StoreCommand addStoreCommand(const KnowledgeStoreForm& form);

// Adds the source; after the engine accepted it, keeps a non-empty password under "kb/" + name. A failed
// save fails the command, with the source left added in the engine.
void addStore(const KnowledgeStoreForm& form, const std::shared_ptr<ExtensionRuns>& runner,
              Completion<void> completion);

// What a removal the engine carried out left behind.
struct Removal {
    // Why the store password "kb/" + name could not be removed from the keyring; none when it was.
    std::optional<QString> secretLeft;

    bool operator==(const Removal&) const = default;
};

// Removes the source; after the engine removed it, forgets the secrets "kb/" + name and "kbwiki/" + name,
// always both: a secret left behind would keep reaching the engine with every run. Fails only when the
// engine did not remove the source; a "kb/" secret that stays is reported in the Removal (the source is
// gone all the same); an error removing "kbwiki/" is ignored.
void remove(const QString& name, const std::shared_ptr<ExtensionRuns>& runner,
            Completion<Removal> completion);

// Imports an update manifest and says which technologies it covered.
void importManifest(const QString& file, const std::shared_ptr<ExtensionRuns>& runner,
                    Completion<QString> completion);

// Argument lists of the streamed loads.
QStringList importArguments(const QString& name, const QString& file, bool replace);
QStringList addDocumentsArguments(const QString& name, const QStringList& folders, const QStringList& files);
// "--sync" (remove what is gone from the folders) only when folders are given.
QStringList importDocumentsArguments(const QString& name, const QStringList& folders,
                                     const QStringList& files, bool sync);
// The versions once each, by their value as whole numbers ("13,16,17"); a text that is no such number
// counts as 0, and versions of equal value keep their order.
QStringList postgresqlDocsArguments(const QStringList& versions, bool existing);

// The downloads an engine error names as having no published checksum, in text order.
QList<UnverifiedFile> unverifiedFiles(const QString& error);

// The load rerun after the user accepted the unverified downloads.
QStringList confirmedArguments(const QStringList& arguments, const QList<UnverifiedFile>& files);

// The sentence (possibly several lines) shown when a load has finished, from its result line. Counts are
// grouped for the locale.
QString loadedSentence(const QString& result, const QString& name, const QLocale& locale = QLocale());

PostgresqlDocsOffer postgresqlDocsOffer(const QList<KnowledgeSource>& sources);

// The PostgreSQL documentation versions the pane offers to build, in this order.
inline const QStringList postgresqlVersions = {QStringLiteral("14"), QStringLiteral("15"),
                                               QStringLiteral("16"), QStringLiteral("17"),
                                               QStringLiteral("18")};

}  // namespace KnowledgeExtension

}  // namespace quenmar
