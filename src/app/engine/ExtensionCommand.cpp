#include "app/engine/ExtensionCommand.h"

#include <QSet>

namespace quenmar {
namespace {

// Built once on first use (thread-safe static initialisation) and never changed.
const QSet<QString>& systems() {
    static const QSet<QString> words{
        QStringLiteral("pg"),     QStringLiteral("mysql"), QStringLiteral("mssql"),
        QStringLiteral("redis"),  QStringLiteral("es"),    QStringLiteral("prom"),
        QStringLiteral("splunk"), QStringLiteral("k8s"),   QStringLiteral("knowledge"),
    };
    return words;
}

const QSet<QString>& changeVerbs() {
    static const QSet<QString> verbs{
        QStringLiteral("add"),     QStringLiteral("remove"),   QStringLiteral("import"),
        QStringLiteral("rebuild"), QStringLiteral("rollback"), QStringLiteral("replace"),
        QStringLiteral("update"),  QStringLiteral("manifest"), QStringLiteral("login"),
        QStringLiteral("logout"),  QStringLiteral("edit"),     QStringLiteral("rename"),
    };
    return verbs;
}

}  // namespace

bool ExtensionCommand::isSystem(const QString& word) {
    return systems().contains(word);
}

bool ExtensionCommand::isMetadataOnly(const QStringList& arguments) {
    static const QStringList catalogue{QStringLiteral("extensions")};
    static const QStringList embeddingShow{QStringLiteral("knowledge"), QStringLiteral("embedding"),
                                           QStringLiteral("show"), QStringLiteral("--json")};
    if (arguments == catalogue || arguments == embeddingShow) return true;
    if (arguments.size() < 2 || !isSystem(arguments[0]) || arguments[1] != QLatin1String("list"))
        return false;
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        if (arguments[i] != QLatin1String("--json")) return false;
    }
    return true;
}

std::optional<QString> ExtensionCommand::changedSystem(const QStringList& arguments) {
    if (arguments.size() < 2 || !isSystem(arguments[0])) return std::nullopt;
    if (changeVerbs().contains(arguments[1])) return arguments[0];
    if (arguments[0] == QLatin1String("knowledge") && arguments.size() >= 3) {
        const QString& second = arguments[1];
        const QString& third = arguments[2];
        if ((second == QLatin1String("embedding") && third == QLatin1String("set")) ||
            (second == QLatin1String("website") && third == QLatin1String("settings"))) {
            return arguments[0];
        }
    }
    return std::nullopt;
}

}  // namespace quenmar
