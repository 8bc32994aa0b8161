/*
 * Finds an application's desktop entry by trying possible names in the XDG application folders,
 * then reads a display name from it. A caller takes the folder list, gets an id from
 * findDesktopEntry, turns it into a path with desktopEntryPath and passes that to
 * desktopEntryName. Each lookup goes to the disk again.
 */
#include "platform/linux/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace quenmar::platform {

QStringList desktopEntryDirectories() {
    QStringList dirs;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    dirs << dataHome + QStringLiteral("/applications");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        dirs << d + QStringLiteral("/applications");
    }
    return dirs;
}

std::optional<QString> desktopEntryPath(const QString& id, const QStringList& directories) {
    // An id must be a bare file name: with a slash in it, the path built below could lead out of
    // the searched folders.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id.startsWith(QLatin1Char('.'))) return std::nullopt;
    for (const QString& dir : directories) {
        const QString path = dir + QLatin1Char('/') + id + QStringLiteral(".desktop");
        if (QFileInfo(path).isFile()) return path;
    }
    return std::nullopt;
}

std::optional<QString> findDesktopEntry(const QStringList& names, const QStringList& directories) {
    QStringList candidates;
    QSet<QString> seen;
    for (const QString& n : names) {
        for (const QString& c : {n, n.toLower()}) {
            if (!c.isEmpty() && !seen.contains(c)) {
                seen.insert(c);
                candidates << c;
            }
        }
    }
    // The order of names outweighs that of folders: the first name found in the last folder wins
    // over the second name in the first folder.
    for (const QString& c : candidates) {
        if (desktopEntryPath(c, directories)) return c;
    }
    return std::nullopt;
}

std::optional<QString> desktopEntryName(const QString& path, const QString& localeName) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray head = file.read(kDesktopEntryReadLimit);
    // A line the limit cuts is not read: its end, and what it says, are unknown.
    if (!file.atEnd()) head.truncate(head.lastIndexOf('\n') + 1);
    // Encoding and modifier are cut off: "de_DE.UTF-8" gives "de_DE" here and "de" below. For a
    // plain "de" both keys are the same, and the value lands in `full`.
    const QString lang = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QString shortLang = lang.section(QLatin1Char('_'), 0, 0);
    const QString fullKey = QStringLiteral("Name[%1]").arg(lang);
    const QString languageKey = QStringLiteral("Name[%1]").arg(shortLang);
    bool inGroup = false;
    std::optional<QString> plain, full, language;
    for (const QByteArray& raw : head.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The next group header ends the search, because later groups, such as those of
            // actions, have Name keys of their own.
            if (inGroup) break;
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        // An empty first value still takes the place, so a later line with the same key cannot
        // fill it.
        const auto take = [&](std::optional<QString>& name) {
            if (!name) name = line.mid(eq + 1).trimmed();
        };
        if (key == QLatin1String("Name"))
            take(plain);
        else if (!lang.isEmpty() && key == fullKey)
            take(full);
        else if (!shortLang.isEmpty() && key == languageKey)
            take(language);
    }
    // An empty translation counts as none and falls through to the next less specific name.
    if (full && !full->isEmpty()) return full;
    if (language && !language->isEmpty()) return language;
    if (plain && !plain->isEmpty()) return plain;
    return std::nullopt;
}

}  // namespace quenmar::platform
