#pragma once

// The settings of saved conversations and parallel questions. Every read goes to the preferences afresh;
// a value the administrator forces always wins, and writes to a forced key are skipped.

#include "app/config/ProfileManaged.h"
#include "common/RawValues.h"
#include "platform/Preferences.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar::ConversationsSettings {

inline const QString kKeepKey = QStringLiteral("conversationsKeep");
inline const QString kKeepFilesKey = QStringLiteral("conversationsKeepFiles");
inline const QString kRetentionKey = QStringLiteral("conversationsRetention");
inline const QString kParallelQuestionsKey = QStringLiteral("assistParallelQuestions");

// How long the store keeps a saved conversation. Kept until deleted is stored as "forever" (Qt reserves
// that word as a macro, so the case has another name).
enum class Retention { days7, days30, days90, untilDeleted };

constexpr RawValueTable<Retention, 4> rawValueTable(Retention) {
    return {{{Retention::days7, "7"},
             {Retention::days30, "30"},
             {Retention::days90, "90"},
             {Retention::untilDeleted, "forever"}}};
}

// None for untilDeleted.
std::optional<int> days(Retention retention);
QString title(Retention retention);

// Whether conversations are saved, and with the texts of their added files. A missing or non-Boolean
// value reads as off.
bool keep(const platform::Preferences& defaults);
bool keepFiles(const platform::Preferences& defaults);

// The retention in force: the forced one, else the stored one, else 30 days.
Retention retention(const platform::Preferences& defaults, const ManagedTest& managed);
// The retention the administrator forces, when it is a bounded one.
std::optional<Retention> retentionCap(const platform::Preferences& defaults, const ManagedTest& managed);
void setRetention(Retention retention, platform::Preferences& defaults, const ManagedTest& managed);

// How many questions may run at the same time: 1 to 4, or the forced value.
int parallelQuestions(const platform::Preferences& defaults, const ManagedTest& managed);
// The forced number of parallel questions, when it is 1 to 4.
std::optional<int> parallelCap(const platform::Preferences& defaults, const ManagedTest& managed);
// The choices to offer: only the forced one, or 1 to 4.
QList<int> parallelOffered(const platform::Preferences& defaults, const ManagedTest& managed);

}  // namespace quenmar::ConversationsSettings
