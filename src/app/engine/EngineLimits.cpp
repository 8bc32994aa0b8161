#include "app/engine/EngineLimits.h"

#include <QLocale>

namespace quenmar {
namespace {

QString durationText(std::chrono::milliseconds duration) {
    const qint64 milliseconds = duration.count();
    if (milliseconds >= 60000 && milliseconds % 60000 == 0) {
        const qint64 minutes = milliseconds / 60000;
        return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
    }
    const qint64 seconds = (milliseconds + 999) / 1000;
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

}  // namespace

QString engineTimeLimitMessage(std::chrono::milliseconds limit) {
    return QStringLiteral("The Quenmar engine did not finish within %1, so it was stopped.")
        .arg(durationText(limit));
}

QString engineOutputLimitMessage(qsizetype bytes) {
    return QStringLiteral("The Quenmar engine's answer was larger than %1, so it was stopped.")
        .arg(QLocale::c().formattedDataSize(bytes, 0, QLocale::DataSizeTraditionalFormat));
}

}  // namespace quenmar
