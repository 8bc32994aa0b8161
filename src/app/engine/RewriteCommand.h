#pragma once

// One engine launch: the program, its arguments and its working directory.

#include <QString>
#include <QStringList>

namespace quenmar {

struct RewriteCommand {
    QString executableURL;  // absolute path of the program to start
    QStringList arguments;
    QString workingDirectoryURL;  // always the runner's project root

    bool operator==(const RewriteCommand&) const = default;
};

}  // namespace quenmar
