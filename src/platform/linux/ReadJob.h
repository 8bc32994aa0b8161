#pragma once

// One read handed to the thread of a ForeignSelectionReader, and the wait for it to end.

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <functional>

namespace quenmar::platform {

// One read handed to the reader's thread, and the descriptor that tells its caller it ended.
struct ReadJob {
    std::function<void()> work;
    std::atomic<bool> done = false;
    int ended = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~ReadJob() {
        if (ended >= 0) ::close(ended);
    }
};

// Waits for a job to end. The application's thread keeps processing its events meanwhile: another program
// may take seconds to hand its contents over (a piece at a time, or not at all), and the person must not see
// the program stand still; a read asked from one of those events waits for its own job the same way. Any
// other thread just waits.
void awaitJob(ReadJob& job);

}  // namespace quenmar::platform
