#pragma once

// Every bound the gateway puts on an engine process, in one place. An engine is an outside program: it
// may hang, ignore signals, leave children holding its output open or print without end, and none of
// that may keep a request (or the runner, or the queue) waiting for ever.

#include <QString>
#include <QtGlobal>

#include <chrono>

namespace quenmar {

// The bounds that the runner applies per request; tests make them small.
struct EngineLimits {
    // A run that nobody can stop from the user interface (the rewrite written back into the document,
    // extension runs, the small queries) is stopped after this long. Far above the longest model
    // time-out the settings allow (300 s).
    std::chrono::milliseconds unattendedRun = std::chrono::minutes(10);
    // The standard output one request may hold: the whole output, or for a run read line by line the
    // longest line. Far above any real answer.
    qsizetype standardOutputBytes = qsizetype(64) * 1024 * 1024;
};

// An engine asked to stop (cancel, time limit, output limit, quitting) is killed when it is still there
// after this long.
inline constexpr std::chrono::milliseconds kEngineKillDelay{2000};

// Once the engine has ended, whatever still holds its output open is read for this long at most.
inline constexpr std::chrono::milliseconds kEngineReadAfterExit{500};

// Only the end of standard error makes a message: at most this many bytes, cut at a character boundary.
inline constexpr qsizetype kEngineErrorTailBytes = 4096;

// The failure texts of a stopped engine.
QString engineTimeLimitMessage(std::chrono::milliseconds limit);
QString engineOutputLimitMessage(qsizetype bytes);

}  // namespace quenmar
