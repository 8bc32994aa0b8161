#include "app/rendering/AnswerLinks.h"

#include "app/rendering/AnswerLinkRoots.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>

namespace quenmar::AnswerLinks {

namespace {

Opener& installedOpener() {
    static Opener opener;
    return opener;
}

bool isPlainDocument(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.isSymLink()) return false;
    constexpr QFile::Permissions runnable =
        QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (info.permissions() & runnable) return false;
    if (info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    for (const char* running : {"application/x-executable", "application/x-shellscript",
                                "application/x-desktop", "application/x-ms-dos-executable"})
        if (type.inherits(QLatin1String(running))) return false;
    return true;
}

}  // namespace

std::optional<QUrl> target(const QUrl& link, const KnowledgeDocumentLinks::AppRoots& roots) {
    if (!link.isValid()) return std::nullopt;
    const QString scheme = link.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return link;
    if (scheme != QLatin1String("file")) return std::nullopt;
    const std::optional<QString> path =
        KnowledgeDocumentLinks::allowedTarget(link.toString(QUrl::FullyEncoded), roots);
    if (!path || !isPlainDocument(*path)) return std::nullopt;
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
