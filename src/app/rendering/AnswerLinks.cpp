#include "app/rendering/AnswerLinks.h"

#include "app/rendering/AnswerLinkRoots.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>

namespace quenmar::AnswerLinks {

using namespace Qt::StringLiterals;

namespace {

Opener& installedOpener() {
    static Opener opener;
    return opener;
}

// The types a link may open: documents that their usual programs show rather than run. Matched on the
// type's name or one of its aliases, never on what it inherits: a macro-enabled Word file inherits Word's
// type, and shell scripts and desktop entries inherit plain text.
bool isDocumentType(const QMimeType& type) {
    static const QSet<QString> documents = [] {
        const QString text =
            u"text/plain text/markdown text/x-log text/csv text/tab-separated-values text/x-rst text/org "
            "text/x-readme text/x-tex text/x-patch text/x-changelog"_s;
        const QString sourceCode =
            u"text/x-csrc text/x-chdr text/x-c++src text/x-c++hdr text/x-java text/x-python text/x-python3 "
            "text/x-go text/rust text/x-kotlin text/x-csharp text/x-scala text/x-haskell text/x-lua "
            "text/x-objcsrc text/css text/x-cmake text/x-makefile application/json application/x-yaml "
            "application/toml application/sql application/javascript application/x-ruby"_s;
        const QString documents =
            u"application/pdf application/rtf application/vnd.oasis.opendocument.text "
            "application/vnd.oasis.opendocument.spreadsheet application/vnd.oasis.opendocument.presentation "
            "application/vnd.oasis.opendocument.graphics "
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document "
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet "
            "application/vnd.openxmlformats-officedocument.presentationml.presentation"_s;
        const QStringList names = (text + u' ' + sourceCode + u' ' + documents).split(u' ');
        return QSet<QString>(names.cbegin(), names.cend());
    }();
    const auto listed = [&](const QString& name) {
        if (documents.contains(name)) return true;
        // Images, but not SVG: a drawing that carries script, opened by a browser on many desktops.
        return name.startsWith(u"image/"_s) && !name.startsWith(u"image/svg"_s);
    };
    if (listed(type.name())) return true;
    const QStringList aliases = type.aliases();
    return std::any_of(aliases.cbegin(), aliases.cend(), listed);
}

}  // namespace

bool isOpenableDocument(const QString& resolvedPath) {
    // Checked before the type: reading the content of a pipe or device to guess its type would block.
    const QFileInfo info(resolvedPath);
    if (!info.isFile() || info.isSymLink()) return false;
    constexpr QFile::Permissions runnable =
        QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (info.permissions() & runnable) return false;
    return isDocumentType(QMimeDatabase().mimeTypeForFile(info));
}

std::optional<QString> openableFile(const QString& link, const KnowledgeDocumentLinks::ResolvedRoots& roots) {
    std::optional<QString> path = KnowledgeDocumentLinks::allowedTarget(link, roots);
    if (!path || !isOpenableDocument(*path)) return std::nullopt;
    return path;
}

std::optional<QUrl> target(const QUrl& link, const KnowledgeDocumentLinks::AppRoots& roots) {
    if (!link.isValid()) return std::nullopt;
    const QString scheme = link.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return link;
    if (scheme != QLatin1String("file")) return std::nullopt;
    const std::optional<QString> path =
        openableFile(link.toString(QUrl::FullyEncoded), KnowledgeDocumentLinks::ResolvedRoots(roots));
    if (!path) return std::nullopt;
    return QUrl::fromLocalFile(*path);
}

bool open(const QUrl& link) {
    const std::optional<QUrl> url = target(link, AnswerLinkRoots::installed().current());
    if (!url) return false;
    const Opener& opener = installedOpener();
    return opener ? opener(*url) : QDesktopServices::openUrl(*url);
}

void setOpener(Opener opener) {
    installedOpener() = std::move(opener);
}

}  // namespace quenmar::AnswerLinks
