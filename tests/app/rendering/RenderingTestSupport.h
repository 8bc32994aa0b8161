#pragma once

// Roots of local file links for the length of one test: installed on construction, the empty source put
// back on destruction.

#include "app/rendering/AnswerLinkRoots.h"

#include <QString>

namespace quenmar::test {

class InstalledLinkRoots final {
public:
    explicit InstalledLinkRoots(const QString& folder);
    ~InstalledLinkRoots();
    InstalledLinkRoots(const InstalledLinkRoots&) = delete;
    InstalledLinkRoots& operator=(const InstalledLinkRoots&) = delete;

    // The roots change as they would when a source is removed or updated.
    void setFolders(const QStringList& folders);

private:
    class Source;
    std::shared_ptr<Source> source_;
};

}  // namespace quenmar::test
