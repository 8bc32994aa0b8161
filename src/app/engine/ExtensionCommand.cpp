#include "app/engine/ExtensionCommand.h"

#include <mutex>

namespace quenmar {
namespace {

struct Systems {
    std::mutex lock;
    QSet<QString> words;
};

Systems& systems() {
    static Systems shared;
    return shared;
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

void ExtensionCommand::useSystems(QSet<QString> words) {
    Systems& shared = systems();
    const std::lock_guard guard(shared.lock);
    shared.words = std::move(words);
}

bool ExtensionCommand::isSystem(const QString& word) {
    Systems& shared = systems();
    const std::lock_guard guard(shared.lock);
    return shared.words.contains(word);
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
