#pragma once

// Version arithmetic: the running version and the text About shows, the comparison of dotted versions, and
// whether a release manifest names a newer release.

#include "app/config/BuildInfo.h"
#include "app/shell/ReleaseManifest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quenmar {

struct UpdateCheck {
    // The version text of the build information, else "0".
    static QString runningVersion(const BuildInfo& info = BuildInfo::main());
    // "1.4.0 (build 57 · beta · 1a2b3c4)": the version, then build, flavour and commit where present.
    static QString displayVersion(const BuildInfo& info = BuildInfo::main());

    // Compared number by number, a missing number counting as 0: 1.2 is not newer than 1.2.0, 1.10 is
    // newer than 1.9, and what follows the digits of a piece is ignored (2.0-rc1 is not newer than 2.0).
    static bool isNewer(const QString& candidate, const QString& current);
    // The manifest in `data` when it decodes and names a plain version (see isPlainVersion) newer than
    // `running`. The version is shown in the menu as it is: anything but digits and dots is refused.
    static std::optional<ReleaseManifest> newerRelease(const QByteArray& data, const QString& running);

    static constexpr qsizetype kMaximumVersionLength = 32;
    // Numbers of ASCII digits joined by single dots ("1.5.0"), at most kMaximumVersionLength characters.
    static bool isPlainVersion(const QString& version);
    // The manifest's download page when it is an https address with a host; only that is ever opened.
    static std::optional<QUrl> downloadPage(const ReleaseManifest& manifest);

    // The numbers of a dotted version: each piece's leading digits, 0 when there are none or they do not
    // fit; empty pieces are dropped.
    static QList<qint64> components(const QString& version);
};

}  // namespace quenmar
