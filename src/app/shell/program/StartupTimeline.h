#pragma once

// The moments of a program's start, for startup_bench. With QUENMAR_STARTUP_TIMELINE naming a file, each
// mark appends a line to it: the step, the monotonic clock and the processor time of the calling thread,
// both in nanoseconds, tab-separated. Without it a mark costs one test. A program marks its first static
// initialiser with QUENMAR_MARK_LIBRARIES_READY, once every library is loaded, relocated and initialised.

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quenmar::StartupTimeline {

inline long long nanoseconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

inline void mark(const char* step) {
    static const int timeline = [] {
        const char* path = std::getenv("QUENMAR_STARTUP_TIMELINE");
        return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    }();
    if (timeline < 0) return;
    char line[200];
    const int length = std::snprintf(line, sizeof(line), "%s\t%lld\t%lld\n", step,
                                     nanoseconds(CLOCK_MONOTONIC), nanoseconds(CLOCK_THREAD_CPUTIME_ID));
    if (length > 0) {
        [[maybe_unused]] const ssize_t written =
            ::write(timeline, line, size_t(std::min<int>(length, int(sizeof(line)) - 1)));
    }
}

}  // namespace quenmar::StartupTimeline

// Defines the program's first static initialiser (it runs before those of lower priority), which marks
// the moment every library is ready. Once per program, in its main file.
#define QUENMAR_MARK_LIBRARIES_READY                                        \
    __attribute__((constructor(101))) static void quenmarLibrariesReady() { \
        quenmar::StartupTimeline::mark("libraries loaded and initialised"); \
    }
