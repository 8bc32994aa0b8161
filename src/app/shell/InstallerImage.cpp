/*
 * Works out which mounted disk images carry the same build as the running application. The tool's
 * property list is narrowed to pairs of image file and mount point, then the build of the
 * application on each volume is looked up and compared with the running one. Values of an
 * unexpected type are skipped or give an empty result, without conversion. The context supplies
 * the inputs: the running build, provided it sits in an Applications folder, and the tool's
 * output.
 */
#include "app/shell/InstallerImage.h"

#include "app/shell/PropertyList.h"

#include <QFileInfo>

namespace quenmar {
namespace {

// A list of which every entry is a dictionary; anything else reads as no list at all.
bool isListOfDictionaries(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantList) return false;
    const QVariantList list = value.toList();
    // An empty list passes, since it has no entry that could fail.
    return std::all_of(list.begin(), list.end(),
                       [](const QVariant& entry) { return entry.typeId() == QMetaType::QVariantMap; });
}

}  // namespace

QString InstallerImage::inFolder(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString InstallerImage::explanation() const {
    return QStringLiteral("Quenmar is installed in Applications. The installer (") +
           QFileInfo(imagePath).fileName() + QStringLiteral(") is still open, and it is no longer needed. ") +
           QStringLiteral("Eject it and move the file to the Bin, or only eject it.");
}

std::optional<InstallerImage::Build> InstallerImage::Build::fromInfo(const std::optional<QVariantMap>& info) {
    if (!info) return std::nullopt;
    auto text = [&info](const QString& key) -> std::optional<QString> {
        const QVariant value = info->value(key);
        if (value.typeId() != QMetaType::QString) return std::nullopt;
        return value.toString();
    };
    const std::optional<QString> identifier = text(BuildInfo::identifierKey);
    const std::optional<QString> version = text(BuildInfo::versionKey);
    const std::optional<QString> number = text(BuildInfo::buildKey);
    // Identifier, version and build number are required; a missing commit alone becomes an empty
    // string.
    if (!identifier || !version || !number) return std::nullopt;
    return Build{*identifier, *version, *number, text(BuildInfo::commitKey).value_or(QString())};
}

std::optional<InstallerImage::Build> InstallerImage::Build::at(const QString& bundlePath) {
    return fromInfo(PropertyList::readDictionary(bundlePath + QStringLiteral("/Contents/Info.plist")));
}

QList<InstallerImage> InstallerImage::volumes(const QByteArray& hdiutilInfo) {
    const std::optional<QVariant> root = PropertyList::parse(hdiutilInfo);
    if (!root || root->typeId() != QMetaType::QVariantMap) return {};
    const QVariant images = root->toMap().value(QStringLiteral("images"));
    if (!isListOfDictionaries(images)) return {};
    QList<InstallerImage> found;
    for (const QVariant& image : images.toList()) {
        const QVariantMap entry = image.toMap();
        const QVariant path = entry.value(QStringLiteral("image-path"));
        if (path.typeId() != QMetaType::QString) continue;
        const QVariant entities = entry.value(QStringLiteral("system-entities"));
        // A bad entity list costs only this image; a bad image list above gives no volumes at all.
        if (!isListOfDictionaries(entities)) continue;
        for (const QVariant& entity : entities.toList()) {
            const QVariant mountPoint = entity.toMap().value(QStringLiteral("mount-point"));
            // Entities without a mount point are passed over, so an image with three entities, two
            // of them mounted under /Volumes/, gives two entries with the same image path.
            if (mountPoint.typeId() != QMetaType::QString) continue;
            if (!mountPoint.toString().startsWith(QStringLiteral("/Volumes/"))) continue;
            found.append({path.toString(), mountPoint.toString()});
        }
    }
    return found;
}

QList<InstallerImage> InstallerImage::find(
    const QByteArray& hdiutilInfo, const Build& running, const QString& runningFrom,
    const std::function<std::optional<Build>(const QString&)>& buildAt) {
    QList<InstallerImage> matching;
    for (const InstallerImage& image : volumes(hdiutilInfo)) {
        // Leaves out the volume the program runs from. The added slash keeps /Volumes/Quenmar from
        // matching a program in /Volumes/Quenmar 1/.
        if (runningFrom.startsWith(image.mountPoint + QLatin1Char('/'))) continue;
        // A volume without a readable build gives an empty optional, which never equals the
        // running build.
        if (buildAt(inFolder(image.mountPoint, applicationName)) == running) matching.append(image);
    }
    return matching;
}

bool InstallerImage::isInApplicationsFolder(const QString& bundlePath, const QString& home) {
    // The closing slash demands a whole folder name: /Applications/Tools/Quenmar.app counts,
    // /Applications2/Quenmar.app does not.
    return bundlePath.startsWith(QStringLiteral("/Applications/")) ||
           bundlePath.startsWith(home + QStringLiteral("/Applications/"));
}

std::optional<InstallerImage::Build> InstallerContext::runningInApplications() const {
    std::optional<InstallerImage::Build> running = InstallerImage::Build::fromInfo(buildInfo.table());
    if (!running || !InstallerImage::isInApplicationsFolder(bundlePath, home)) return std::nullopt;
    return running;
}

std::optional<QByteArray> InstallerContext::mountedImages() const {
    // The exit status is not looked at here; output whose root is no dictionary gives no volumes
    // later.
    return runTool(hdiutil, {QStringLiteral("info"), QStringLiteral("-plist")}).output;
}

}  // namespace quenmar
