#pragma once

// What launch set aside, told to the person: loaded values that failed their check and run on other values
// instead (the settings file keeps them as they are), or a settings file that could not be read. Values
// set aside are told once for what was set aside and why; an unreadable file whenever it is met.

#include "app/config/AppConfiguration.h"
#include "app/config/AppConfigurationStore.h"
#include "platform/Preferences.h"

#include <QString>

#include <optional>

namespace quenmar {

struct SetAsideNotice {
    // The note of the last values told, so that the same ones are told once.
    static inline const QString shownKey = QStringLiteral("setAsideNoticeShown");

    QString title;
    QString text;
    // Stands for what is told; empty for a notice that is not remembered.
    QString mark;

    bool operator==(const SetAsideNotice&) const = default;

    // The notice for what `settled` set aside (found over `store`'s values), naming each setting, where
    // its value came from and why it gave way; none when nothing was set aside or these were told before.
    // `fileChanged`: launch took a password out of the person's file, which the notice then says.
    static std::optional<SetAsideNotice> values(const AppConfigurationStore& store,
                                                const SettledConfiguration& settled,
                                                bool fileChanged = false);
    // The notice for a settings file `preferences` could not read; none when it was read.
    static std::optional<SetAsideNotice> unreadableFile(const platform::Preferences& preferences);

    // Noted among the program's own notes, never in the person's file.
    void markShown(platform::Preferences& preferences) const;
};

}  // namespace quenmar
