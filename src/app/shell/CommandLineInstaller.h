#pragma once

// Makes the command-line tool reachable from a terminal: a symbolic link named quenmar in /usr/local/bin or,
// failing that, in .local/bin under the home folder, and the advice to show when that folder is not on the
// PATH. Nothing asks for administrator rights: a folder the user cannot write to is skipped.

#include "common/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct CommandLineInstaller {
    struct Installation {
        QString destination;            // the link that was made
        bool pathAdviceNeeded = false;  // its folder is not on the PATH given

        bool operator==(const Installation&) const = default;
    };

    class InstallError {
    public:
        enum class Case { noWritableDirectory, failed, toolMissing };

        static InstallError noWritableDirectory(QStringList tried) {
            return InstallError(Case::noWritableDirectory, std::move(tried), {});
        }
        static InstallError failed(QString message) {
            return InstallError(Case::failed, {}, std::move(message));
        }
        static InstallError toolMissing() { return InstallError(Case::toolMissing, {}, {}); }

        Case kind() const { return kind_; }
        const QStringList& tried() const { return tried_; }
        QString message() const;

        bool operator==(const InstallError&) const = default;

    private:
        InstallError(Case kind, QStringList tried, QString message)
            : kind_(kind), tried_(std::move(tried)), message_(std::move(message)) {}

        Case kind_;
        QStringList tried_;
        QString message_;
    };

    // A link whose destination holds this is one of ours (an installed tool lives under libexec/quenmar).
    static inline const QString ownLinkMarker = QStringLiteral("/libexec/quenmar/");

    // The tool shipped beside the program: ../libexec/quenmar/quenmar from the program's folder.
    static QString toolBeside(const QString& programPath);
    // /usr/local/bin, then .local/bin under the home folder.
    static QStringList candidateFolders(const QString& home);

    // Links `toolPath` into the first usable candidate folder. A candidate whose quenmar is the running
    // program itself (the application installed under that prefix) is passed over like a folder that
    // cannot be written.
    static Result<Installation, InstallError> install(const std::optional<QString>& toolPath,
                                                      const QString& home,
                                                      const std::optional<QString>& pathVariable,
                                                      const QStringList& candidates,
                                                      const QString& runningProgram);

    // Whether the folder is one of the PATH's folders, compared as cleaned paths (no link or ~ resolution).
    static bool isOnPath(const QString& directory, const std::optional<QString>& pathVariable);

    static QString successMessage(const Installation& installation);
};

}  // namespace quenmar
