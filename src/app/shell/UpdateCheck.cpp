#include "app/shell/UpdateCheck.h"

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

}  // namespace quenmar
