/*
 * Finds mounted installer images of the running build and asks about those not kept earlier. The
 * tool runs on the global thread pool, while alerts and the kept list are handled in callbacks
 * delivered for the owner. From an offer, control goes either to the background detach or to the
 * stored list that silences later offers.
 */
#include "app/shell/InstallerCleanup.h"

#include "common/DeliverOn.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QThreadPool>

namespace quenmar {
namespace {

void showMessage(const InstallerCleanup::Context& context, const QString& message) {
    if (!context.dialogs) return;
    ui::Alert alert;
    alert.title = message;
    context.dialogs->runAlert(alert);
}

}  // namespace

std::optional<QString> InstallerCleanup::moveFileToTrash(const QString& path) {
    QFile file(path);
    if (file.moveToTrash()) return std::nullopt;
    return file.errorString();
}

QStringList InstallerCleanup::kept(const platform::Preferences& defaults) {
    QStringList paths;
    const std::optional<QJsonValue> stored = defaults.value(keptKey);
    // A missing value or one that is no array reads as an empty list, and entries that are not
    // strings are dropped, so the next keep() writes back strings only.
    if (!stored || !stored->isArray()) return paths;
    for (const QJsonValue& entry : stored->toArray()) {
        if (entry.isString()) paths << entry.toString();
    }
    return paths;
}

void InstallerCleanup::keep(platform::Preferences& defaults, const QString& imagePath) {
    QStringList paths = kept(defaults);
    // Appended last, so the front holds the oldest: with 20 stored, the new path makes 21 and the
    // first is dropped.
    paths << imagePath;
    while (paths.size() > keptLimit) paths.removeFirst();
    defaults.setValue(keptKey, QJsonArray::fromStringList(paths));
}

void InstallerCleanup::offerIfStillMounted(const Context& context) {
    const std::optional<InstallerImage::Build> running = context.runningInApplications();
    if (!running) return;
    auto offerFound = deliverOn(context.owner, [context](QList<InstallerImage> found) {
        const QStringList keptPaths = context.defaults ? kept(*context.defaults) : QStringList();
        for (const InstallerImage& image : found) {
            if (!keptPaths.contains(image.imagePath)) offer(context, image);
        }
    });
    // The context is captured by value, because the worker can outlast the caller's reference.
    QThreadPool::globalInstance()->start([context, running = *running, offerFound]() mutable {
        const std::optional<QByteArray> images = context.mountedImages();
        if (!images) return;
        offerFound(InstallerImage::find(*images, running, context.bundlePath, context.buildAt));
    });
}

void InstallerCleanup::offer(const Context& context, const InstallerImage& image) {
    if (!context.dialogs) return;
    ui::Alert alert;
    alert.style = ui::AlertStyle::warning;
    alert.title = QStringLiteral("Eject the Quenmar installer?");
    alert.text = image.explanation();
    alert.buttons = {
        {QStringLiteral("Eject and Move to Bin"), true}, {QStringLiteral("Eject")}, {QStringLiteral("Keep")}};
    const ui::AlertAnswer answer = context.dialogs->runAlert(alert);
    // Answer 0 ejects and moves the file, 1 only ejects, and any other answer counts as keeping
    // the image.
    if (answer == 0 || answer == 1) {
        eject(context, image, answer == 0);
    } else if (context.defaults) {
        keep(*context.defaults, image.imagePath);
    }
}

void InstallerCleanup::eject(const Context& context, const InstallerImage& image, bool trash) {
    auto report = deliverOn(context.owner, [context](QString message) { showMessage(context, message); });
    QThreadPool::globalInstance()->start([context, image, trash, report]() mutable {
        const InstallerToolRun detach =
            context.runTool(InstallerContext::hdiutil, {QStringLiteral("detach"), image.mountPoint});
        // A volume that would not detach ends the work here, so the file of a still mounted image
        // is not moved to the Bin.
        if (detach.status != 0) {
            const QString reason =
                detach.error.isEmpty() ? QStringLiteral("hdiutil detach failed") : detach.error;
            report(QStringLiteral("The installer could not be ejected (") + reason +
                   QStringLiteral("). Eject it in Finder."));
            return;
        }
        // The image file may have gone since the query; that is not reported, since the eject
        // itself worked.
        if (!trash || !QFileInfo::exists(image.imagePath)) return;
        if (const std::optional<QString> failure = context.moveToTrash(image.imagePath)) {
            report(QStringLiteral("The installer was ejected, but ") + QFileInfo(image.imagePath).fileName() +
                   QStringLiteral(" could not be moved to the Bin: ") + *failure);
        }
    });
}

}  // namespace quenmar
