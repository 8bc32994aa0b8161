#pragma once

// What launch set aside, told to the person: loaded values that failed their check and run on their
// defaults instead (the settings file keeps them as they are), or a settings file that could not be read.
// Values set aside are told once for what was set aside and why; an unreadable file whenever it is met.

#include "app/config/AppConfiguration.h"
#include "app/config/AppConfigurationStore.h"
#include "platform/Preferences.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

struct SetAsideNotice {
    // The mark of the last values told, so that the same ones are told once.
    static inline const QString shownKey = QStringLiteral("setAsideNoticeShown");

    QString title;
    QString text;
    // Stands for what is told; empty for a notice that is not remembered.
    QString mark;

    bool operator==(const SetAsideNotice&) const = default;

    // The notice for `setAside` (found over `store`'s values), naming each setting, where its value came
    // from and why it failed; none when nothing was set aside or these were told before.
    static std::optional<SetAsideNotice> values(const AppConfigurationStore& store,
                                                const QList<SetAsideValue>& setAside);
    // The notice for a settings file `preferences` could not read; none when it was read.
    static std::optional<SetAsideNotice> unreadableFile(const platform::Preferences& preferences);

    void markShown(platform::Preferences& preferences) const;
};

}  // namespace quenmar
