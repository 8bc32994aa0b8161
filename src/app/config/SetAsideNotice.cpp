/*
 * Turns the values that launch set aside into one message for the person, or reports a settings
 * file that could not be read. For set-aside values it writes a paragraph for each one, counts who
 * can change them, and ends with a closing paragraph worded by those counts. A short hash of the
 * text becomes the mark, which is compared with the note stored by an earlier markShown. Building
 * a notice stores nothing, so it comes back at the next call until markShown has been called with
 * it.
 */
#include "app/config/SetAsideNotice.h"

#include "app/config/AppSettingsTable.h"

#include <QCryptographicHash>
#include <QStringList>

namespace quenmar {
namespace {

// The environment variables a setting is read from, in the order they are read.
QStringList variablesOf(const QString& key) {
    if (const ValueSetting* row = valueSetting(key)) return row->variables;
    if (const SwitchSetting* row = switchSetting(key); row && !row->variable.isEmpty())
        return {row->variable};
    return {};
}

// Where the value in force under `key` came from, in words.
QString whereFrom(const AppConfigurationStore& store, const QString& key) {
    switch (store.sourceOf(key)) {
        case SettingSource::administrator:
            return QStringLiteral("set by your administrator");
        case SettingSource::settingsFile:
            return QStringLiteral("in your settings file");
        case SettingSource::environment:
            // The first listed variable that is present in the environment is the one named; when
            // none is, the wording falls through to "by default".
            for (const QString& variable : variablesOf(key)) {
                if (store.environment().contains(variable))
                    return QStringLiteral("from the environment variable ") + variable;
            }
            break;
        case SettingSource::builtIn:
            break;
    }
    return QStringLiteral("by default");
}

// “Endpoint”, “Endpoint” and “Model”, “Endpoint”, “Model” and “Timeout”.
QString titlesOf(const QStringList& keys) {
    QStringList titles;
    for (const QString& key : keys)
        titles << QStringLiteral("\u201C") + settingTitle(key) + QStringLiteral("\u201D");
    // The list must not be empty, which the caller checks. For three titles A, B and C, C is taken
    // off, A and B are joined with a comma, and " and " puts C back at the end.
    const QString last = titles.takeLast();
    return titles.isEmpty() ? last : titles.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

std::optional<SetAsideNotice> SetAsideNotice::values(const AppConfigurationStore& store,
                                                     const SettledConfiguration& settled, bool fileChanged) {
    const QList<SetAsideValue>& setAside = settled.setAside;
    if (setAside.isEmpty()) return std::nullopt;
    const QString providerKey = QStringLiteral("provider");
    QStringList lines;
    int persons = 0;  // the values the person can change that take their defaults
    int administrators = 0;
    for (const SetAsideValue& value : setAside) {
        // A reason given with the value wins over the general message of its error.
        const QString reason = value.reason.isEmpty() ? value.error.message() : value.reason;
        const QString title = settingTitle(value.key);
        // A key without a title cannot be named as a setting, so the line speaks of the connection
        // as a whole and skips the source. It still counts as something the person can change.
        if (title.isEmpty()) {
            lines << QStringLiteral("The connection: ") + reason;
            ++persons;
            continue;
        }
        QString line = title + QStringLiteral(", ") + whereFrom(store, value.key) + QStringLiteral(": ");
        if (!value.against.isEmpty()) {
            line += QStringLiteral("it does not work with what your administrator set for ") +
                    titlesOf(value.against) + QStringLiteral(". ");
        }
        line += reason;
        // The administrator test comes first, so a provider set by an administrator is counted
        // there. Only a provider from another source gets its own sentence, and it joins neither
        // count because that sentence already says what is used instead.
        if (store.sourceOf(value.key) == SettingSource::administrator) {
            ++administrators;
        } else if (value.key == providerKey) {
            // Another provider than the default may be the one that works: it is named.
            line += QStringLiteral(" Quenmar uses \u201C") + displayName(settled.configuration.provider) +
                    QStringLiteral("\u201D in its place until it is changed.");
        } else {
            ++persons;
        }
        lines << line;
    }
    QStringList closing;
    // The two counts are worded separately: one value from the person's file and two from the
    // administrator give the singular sentence here and the plural one below.
    if (persons == 1) closing << QStringLiteral("Quenmar uses the default in its place until it is changed.");
    if (persons > 1)
        closing << QStringLiteral("Quenmar uses the defaults in their place until they are changed.");
    // The person cannot change what an administrator set.
    if (administrators == 1)
        closing << QStringLiteral(
            "Quenmar uses the default in its place; only your administrator can change it.");
    if (administrators > 1) {
        closing << QStringLiteral(
            "Quenmar uses the defaults in their place; only your administrator can change them.");
    }
    // The mark stands for what was set aside and why, not for what this launch did to the file.
    const QString told = (lines + closing).join(QLatin1Char('\n'));
    // Added after the text for the mark was joined, so the same values give the same mark whether
    // or not the file was changed.
    closing
        << (fileChanged
                ? QStringLiteral("Every other setting is kept; your settings file was changed only to take a "
                                 "password out of the address you agreed to send text to.")
                : QStringLiteral("Every other setting is kept, and your settings file is left as it is."));
    lines << closing.join(QLatin1Char(' '));
    const bool one = setAside.size() == 1;
    SetAsideNotice notice;
    notice.title =
        one ? QStringLiteral("A setting was set aside") : QStringLiteral("Some settings were set aside");
    notice.text = lines.join(QStringLiteral("\n\n"));
    // The first 16 hexadecimal digits, 64 bits of the hash, are enough to tell one message from
    // another.
    notice.mark = QString::fromLatin1(
        QCryptographicHash::hash(told.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    // Only one mark is kept, so values told earlier are told again once a different set has been
    // marked in between.
    if (store.defaults().note(shownKey) == QJsonValue(notice.mark)) return std::nullopt;
    return notice;
}

std::optional<SetAsideNotice> SetAsideNotice::unreadableFile(const platform::Preferences& preferences) {
    const std::optional<QString> problem = preferences.unreadableUserValues();
    if (!problem) return std::nullopt;
    // The empty mark makes markShown do nothing, so this notice is never remembered.
    return SetAsideNotice{QStringLiteral("Your settings could not be read"), *problem, {}};
}

void SetAsideNotice::markShown(platform::Preferences& preferences) const {
    if (!mark.isEmpty()) preferences.setNote(shownKey, mark);
}

}  // namespace quenmar
