#include "app/shell/CommandLineInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace quenmar {
namespace {

// The destination a symbolic link holds, as written; none when the path is not a link.
std::optional<QString> linkDestination(const QString& path) {
    std::error_code error;
    const std::filesystem::path target =
        std::filesystem::read_symlink(QFile::encodeName(path).toStdString(), error);
    if (error) return std::nullopt;
    return QFile::decodeName(QByteArray::fromStdString(target.string()));
}

// An item of any kind at the path, a dangling link included.
bool itemExists(const QString& path) {
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

bool isRunningProgram(const QString& path, const QString& runningProgram) {
    const QString item = QFileInfo(path).canonicalFilePath();
    return !item.isEmpty() && item == QFileInfo(runningProgram).canonicalFilePath();
}

QString standardized(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

}  // namespace

QString CommandLineInstaller::InstallError::message() const {
    switch (kind_) {
        case Case::noWritableDirectory:
            return QStringLiteral("Could not write to any of: ") + tried_.join(QStringLiteral(", ")) +
                   QLatin1Char('.');
        case Case::failed:
            return message_;
        case Case::toolMissing:
            break;
    }
    return QStringLiteral("This build of Quenmar does not contain the command line tool.");
}

QString CommandLineInstaller::toolBeside(const QString& programPath) {
    return QDir::cleanPath(QFileInfo(programPath).absolutePath() +
                           QStringLiteral("/../libexec/quenmar/quenmar"));
}

QStringList CommandLineInstaller::candidateFolders(const QString& home) {
    return {QStringLiteral("/usr/local/bin"), QDir(home).filePath(QStringLiteral(".local/bin"))};
}

Result<CommandLineInstaller::Installation, CommandLineInstaller::InstallError> CommandLineInstaller::install(
    const std::optional<QString>& toolPath, const QString& home, const std::optional<QString>& pathVariable,
    const QStringList& candidates, const QString& runningProgram) {
    if (!toolPath || !QFileInfo::exists(*toolPath)) return InstallError::toolMissing();
    QStringList tried;
    for (const QString& folder : candidates) {
        tried << folder;
        if (!QFileInfo::exists(folder)) {
            // Only a folder in the home folder is created; /usr/local/bin never is.
            if (!folder.startsWith(home)) continue;
            if (!QDir().mkpath(folder)) continue;
        }
        const QString link = QDir(folder).filePath(QStringLiteral("quenmar"));
        if (isRunningProgram(link, runningProgram)) continue;
        const std::optional<QString> destination = linkDestination(link);
        if (destination && destination->contains(ownLinkMarker)) {
            if (!QFile::remove(link)) continue;
        } else if (destination || itemExists(link)) {
            return InstallError::failed(link + QStringLiteral(" already exists and is not a Quenmar link."));
        }
        if (!QFile::link(*toolPath, link)) continue;
        return Installation{link, !isOnPath(folder, pathVariable)};
    }
    return InstallError::noWritableDirectory(tried);
}

bool CommandLineInstaller::isOnPath(const QString& directory, const std::optional<QString>& pathVariable) {
    const QString wanted = standardized(directory);
    const QStringList pieces = pathVariable.value_or(QString()).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        if (standardized(piece) == wanted) return true;
    }
    return false;
}

QString CommandLineInstaller::successMessage(const Installation& installation) {
    QString message = QStringLiteral("Installed at ") + installation.destination + QStringLiteral(".\n\n") +
                      QStringLiteral("Run `quenmar chat` in a terminal.");
    if (installation.pathAdviceNeeded) {
        message += QStringLiteral(
                       "\n\nThat folder is not on your PATH yet. Add this to your shell profile:\n\n    "
                       "export PATH=\"") +
                   QFileInfo(installation.destination).path() + QStringLiteral(":$PATH\"");
    }
    return message;
}

}  // namespace quenmar
