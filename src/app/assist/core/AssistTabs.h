#pragma once

// The fixed texts of the Assist tabs: the automatic title made from a question, typed names, the note
// of a question that may not start yet, and the tab limit.

#include <QString>

#include <cstddef>
#include <optional>

namespace quenmar {

namespace AssistTabs {

// White space collapsed; at most 40 characters (grapheme clusters), a longer text cut and ended with "…";
// "New conversation" when nothing is left.
QString title(const QString& question);

// A typed tab title (limit 80) or group name (limit 40): white space collapsed, at most `limit`
// characters, trimmed; none when nothing is left.
inline constexpr int kTabNameLimit = 80;
inline constexpr int kGroupNameLimit = 40;
std::optional<QString> name(const QString& input, int limit = kTabNameLimit);
// The line of detail of the prompt that asks for a group's name.
QString groupNameDetail();

// With tabs on, no new tab is handed out while this many conversations are open; the note that says so.
inline constexpr std::size_t kTabLimit = 8;
QString tabLimitNote();

// Why a question waits: the one-at-a-time note for a limit of 1, else the running count.
QString blockedSendNotice(int running, int limit);

}  // namespace AssistTabs

}  // namespace quenmar
