#pragma once

// Helpers of the rendering tests: roots of local file links for the length of one test, and the processor
// time of the calling thread (time bounds on renderings hold on a busy machine).

#include "app/rendering/AnswerLinkRoots.h"

#include <QString>

#include <functional>

namespace quenmar::test {

class InstalledLinkRoots final {
public:
    explicit InstalledLinkRoots(const QString& folder);
    ~InstalledLinkRoots();
    InstalledLinkRoots(const InstalledLinkRoots&) = delete;
    InstalledLinkRoots& operator=(const InstalledLinkRoots&) = delete;

    // The roots change as they would when a source is removed or updated.
    void setFolders(const QStringList& folders);
    // How often the roots were read.
    int reads() const;

private:
    class Source;
    std::shared_ptr<Source> source_;
};

// The processor time the calling thread has used, in milliseconds.
double processorMilliseconds();

// The least processor time, in milliseconds, that `work` took in `runs` runs on the calling thread: a run
// slowed by what else the machine does counts for nothing.
double leastProcessorMilliseconds(const std::function<void()>& work, int runs = 3);

}  // namespace quenmar::test
