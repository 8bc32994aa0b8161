#include "app/config/SetAsideNotice.h"

#include "app/config/AppSettingsTable.h"

#include <QCryptographicHash>
#include <QStringList>

namespace quenmar {
namespace {

// The environment variables a setting is read from, in the order they are read.
QStringList variablesOf(const QString& key) {
    for (const ValueSetting& row : valueSettings()) {
        if (row.key == key) return row.variables;
    }
    if (const SwitchSetting* row = switchSetting(key); row && !row->variable.isEmpty())
        return {row->variable};
    return {};
}

// Where the value in force under `key` came from, as the store reads it: an administrator's value, the
// person's own, the environment's, else the default.
QString whereFrom(const AppConfigurationStore& store, const QString& key) {
    const platform::Preferences& preferences = store.defaults();
    if (preferences.objectIsForced(key)) return QStringLiteral("set by your administrator");
    if (preferences.contains(key)) return QStringLiteral("in your settings file");
    for (const QString& variable : variablesOf(key)) {
        if (store.environment().contains(variable))
            return QStringLiteral("from the environment variable ") + variable;
    }
    return QStringLiteral("by default");
}

}  // namespace

std::optional<SetAsideNotice> SetAsideNotice::values(const AppConfigurationStore& store,
                                                     const QList<SetAsideValue>& setAside) {
    if (setAside.isEmpty()) return std::nullopt;
    QStringList lines;
    for (const SetAsideValue& value : setAside) {
        const QString title = settingTitle(value.key);
        lines << (title.isEmpty() ? QStringLiteral("The connection: ") + value.error.message()
                                  : title + QStringLiteral(", ") + whereFrom(store, value.key) +
                                        QStringLiteral(": ") + value.error.message());
    }
    const bool one = setAside.size() == 1;
    lines << (one ? QStringLiteral("Quenmar uses the default in its place until it is changed. ")
                  : QStringLiteral("Quenmar uses the defaults in their place until they are changed. ")) +
                 QStringLiteral("Every other setting is kept, and your settings file is left as it is.");
    SetAsideNotice notice;
    notice.title =
        one ? QStringLiteral("A setting was set aside") : QStringLiteral("Some settings were set aside");
    notice.text = lines.join(QStringLiteral("\n\n"));
    notice.mark = QString::fromLatin1(
        QCryptographicHash::hash(notice.text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    if (store.defaults().stringValue(shownKey) == notice.mark) return std::nullopt;
    return notice;
}

std::optional<SetAsideNotice> SetAsideNotice::unreadableFile(const platform::Preferences& preferences) {
    const std::optional<QString> problem = preferences.unreadableUserValues();
    if (!problem) return std::nullopt;
    return SetAsideNotice{QStringLiteral("Your settings could not be read"), *problem, {}};
}

void SetAsideNotice::markShown(platform::Preferences& preferences) const {
    if (!mark.isEmpty()) preferences.setValue(shownKey, mark);
}

}  // namespace quenmar
