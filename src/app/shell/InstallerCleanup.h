#pragma once

// At launch, while the installer of this very build is still mounted and the application runs from an
// Applications folder: offers to eject it (and move the image file to the Bin), or to keep it and not be
// asked about it again.

#include "app/shell/InstallerImage.h"
#include "app/ui/Dialogs.h"
#include "platform/Preferences.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace quenmar {

class InstallerCleanup {
public:
    struct Context : InstallerContext {
        // The owner whose life bounds the offers (the application delegate).
        QObject* owner = nullptr;
        platform::Preferences* defaults = nullptr;
        ui::Dialogs* dialogs = nullptr;
        // Moves a file to the Bin; the failure's description, or none.
        std::function<std::optional<QString>(const QString&)> moveToTrash = moveFileToTrash;
    };

    static inline const QString keptKey = QStringLiteral("installerImagesKept");
    static constexpr int keptLimit = 20;

    // Returns at once: the image query runs in the background, the offers on the main thread.
    static void offerIfStillMounted(const Context& context);

    // One offer, waiting for the user.
    static void offer(const Context& context, const InstallerImage& image);
    // Detaches the image in the background (and moves its file to the Bin); a failure is shown.
    static void eject(const Context& context, const InstallerImage& image, bool trash);
    // Adds the image to the kept list, which holds the newest 20.
    static void keep(platform::Preferences& defaults, const QString& imagePath);
    static QStringList kept(const platform::Preferences& defaults);

    static std::optional<QString> moveFileToTrash(const QString& path);
};

}  // namespace quenmar
