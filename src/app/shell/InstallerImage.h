#pragma once

// A mounted volume of an installer disk image, and the identity of the application copies involved, read
// from their Info.plist.

#include "app/config/BuildInfo.h"
#include "app/shell/InstallerTool.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace quenmar {

struct InstallerImage {
    QString imagePath;   // the disk image file
    QString mountPoint;  // where one of its volumes is mounted, under /Volumes/

    bool operator==(const InstallerImage&) const = default;

    // The informative text of the offer to eject it.
    QString explanation() const;

    // The identity of one copy of the application.
    struct Build {
        QString identifier;
        QString version;
        QString number;
        QString commit;  // empty when the copy records none

        bool operator==(const Build&) const = default;

        // None without a table or when the identifier, version or build number is missing or not a text.
        static std::optional<Build> fromInfo(const std::optional<QVariantMap>& info);
        // The build of the application at `bundlePath`, from its Contents/Info.plist.
        static std::optional<Build> at(const QString& bundlePath);
    };

    // The application copy a mounted installer carries.
    static inline const QString applicationName = QStringLiteral("Quenmar.app");

    // Every mounted volume under /Volumes/ of every image the disk-image tool lists ("info -plist"), in its
    // order; an image with two such volumes gives two entries.
    static QList<InstallerImage> volumes(const QByteArray& hdiutilInfo);

    // The volumes, not the one the application runs from, whose application is exactly the running build.
    static QList<InstallerImage> find(const QByteArray& hdiutilInfo, const Build& running,
                                      const QString& runningFrom,
                                      const std::function<std::optional<Build>(const QString&)>& buildAt);

    // A path component joined to a folder's path.
    static QString inFolder(const QString& folder, const QString& name);

    // Whether the application at `bundlePath` sits in an Applications folder (the system's or the user's).
    static bool isInApplicationsFolder(const QString& bundlePath, const QString& home);
};

// What both installer moments (the offer at launch, the relaunch at quit) read: this build, where the
// application is, and the tools they use.
struct InstallerContext {
    BuildInfo buildInfo;
    QString bundlePath;  // the application's place (the install prefix)
    QString home;
    std::function<InstallerToolRun(const QString&, const QStringList&)> runTool = runInstallerTool;
    std::function<std::optional<InstallerImage::Build>(const QString&)> buildAt = InstallerImage::Build::at;

    static inline const QString hdiutil = QStringLiteral("/usr/bin/hdiutil");

    // This build, when it has an identity and runs from an Applications folder; otherwise neither moment
    // has anything to do.
    std::optional<InstallerImage::Build> runningInApplications() const;
    // The disk-image tool's listing of mounted images; none when it could not be run.
    std::optional<QByteArray> mountedImages() const;
};

}  // namespace quenmar
