#include "app/shell/UpdateCheck.h"

#include <QRegularExpression>
#include <QStringList>

namespace quenmar {

QString UpdateCheck::runningVersion(const BuildInfo& info) {
    return info.text(BuildInfo::versionKey).value_or(QStringLiteral("0"));
}

QString UpdateCheck::displayVersion(const BuildInfo& info) {
    QStringList parts;
    if (const auto build = info.text(BuildInfo::buildKey)) parts << QStringLiteral("build ") + *build;
    if (const auto flavor = info.text(BuildInfo::flavorKey)) parts << *flavor;
    if (const auto commit = info.text(BuildInfo::commitKey)) parts << *commit;
    parts.removeAll(QString());
    const QString version = runningVersion(info);
    if (parts.isEmpty()) return version;
    return version + QStringLiteral(" (") + parts.join(QStringLiteral(" \u00B7 ")) + QLatin1Char(')');
}

QList<qint64> UpdateCheck::components(const QString& version) {
    QList<qint64> numbers;
    for (const QString& piece : version.trimmed().split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        // The leading run of characters that are numbers of any script; only plain digits give a value.
        QString run;
        for (const char32_t codePoint : QStringView(piece).toUcs4()) {
            if (!QChar::isNumber(codePoint)) break;
            run += QString::fromUcs4(&codePoint, 1);
        }
        bool plainDigits = !run.isEmpty();
        for (const QChar c : run) plainDigits = plainDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool fits = false;
        const qint64 value = plainDigits ? run.toLongLong(&fits) : 0;
        numbers << (fits ? value : 0);
    }
    return numbers;
}

bool UpdateCheck::isNewer(const QString& candidate, const QString& current) {
    const QList<qint64> offered = components(candidate);
    const QList<qint64> running = components(current);
    const qsizetype length = std::max(offered.size(), running.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 a = offered.value(i, 0);
        const qint64 b = running.value(i, 0);
        if (a != b) return a > b;
    }
    return false;
}

std::optional<ReleaseManifest> UpdateCheck::newerRelease(const QByteArray& data, const QString& running) {
    std::optional<ReleaseManifest> manifest = decodeJsonDocument<ReleaseManifest>(data);
    if (!manifest || !isPlainVersion(manifest->version) || !isNewer(manifest->version, running))
        return std::nullopt;
    return manifest;
}

bool UpdateCheck::isPlainVersion(const QString& version) {
    static const QRegularExpression plain(QStringLiteral("\\A[0-9]+(\\.[0-9]+)*\\z"));
    return version.size() <= kMaximumVersionLength && plain.match(version).hasMatch();
}

std::optional<QUrl> UpdateCheck::downloadPage(const ReleaseManifest& manifest) {
    // Another scheme could start any handler on the machine, and a plain web address can be changed on
    // its way.
    const QUrl url(manifest.download, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return url;
}

}  // namespace quenmar
