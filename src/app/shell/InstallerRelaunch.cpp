/*
 * Decides at quit whether a mounted installer holds a different build and, if so, leaves a shell
 * script waiting for that build to be copied into place. startIfUpdating filters the listed
 * volumes through updates, turns what remains into mount points and hands the result of arguments
 * to the context's startShell. The order of values in arguments and the script's numbered
 * parameters form one contract, so a change on one side must be made on the other.
 */
#include "app/shell/InstallerRelaunch.h"

#include <QProcess>

namespace quenmar {

// Positional parameters: application path, rounds, pause, running pattern, verify tool, opener, then the
// mount points. Sums are cksum lines (checksum and size) of the installers' Info.plist files, collected
// while they are mounted; the copy in place matches when its own line is one of them.
const QString& InstallerRelaunch::script() {
    // Checksums are taken before the background subshell begins, so they are in hand even if the
    // installer is ejected right after the foreground shell exits. Each sum in `known` has a
    // newline on both sides, which makes the case pattern match whole lines: "12 900" is not found
    // inside "312 900". A copy whose Info.plist arrives before its other files matches early,
    // fails the signature check and is tried again in the next round.
    static const QString text = QStringLiteral(R"sh(nl='
'
app=$1
limit=$2
pause=$3
pattern=$4
verify=$5
opener=$6
shift 6
known=$nl
for mount in "$@"; do
    plist="$mount/Quenmar.app/Contents/Info.plist"
    if [ -f "$plist" ]; then
        sum=$(/usr/bin/cksum < "$plist" 2>/dev/null)
        if [ -n "$sum" ]; then known="$known$sum$nl"; fi
    fi
done
(
    installed="$app/Contents/Info.plist"
    round=0
    matched=0
    while [ "$round" -lt "$limit" ]; do
        sleep "$pause"
        round=$((round + 1))
        if /usr/bin/pgrep -f "$pattern" >/dev/null 2>&1; then exit 0; fi
        if [ "$matched" -eq 0 ]; then
            if [ -f "$installed" ]; then
                sum=$(/usr/bin/cksum < "$installed" 2>/dev/null)
                if [ -n "$sum" ]; then
                    case "$known" in
                        *"$nl$sum$nl"*) matched=1 ;;
                    esac
                fi
            fi
            if [ "$matched" -eq 0 ]; then
                mounted=0
                for mount in "$@"; do
                    if [ -f "$mount/Quenmar.app/Contents/Info.plist" ]; then mounted=1; fi
                done
                if [ "$mounted" -eq 0 ]; then exit 0; fi
            fi
        fi
        if [ "$matched" -eq 1 ] && "$verify" --verify --deep --strict "$app" >/dev/null 2>&1; then
            "$opener" "$app" >/dev/null 2>&1
            exit 0
        fi
    done
) </dev/null >/dev/null 2>&1 &
exit 0
)sh");
    return text;
}

// The anchor keeps the watcher's own command line, which also contains the path, from counting as
// the running application. "/Applications/Quenmar.app" gives
// "^/Applications/Quenmar\.app/Contents/MacOS/".
QString InstallerRelaunch::runningPattern(const QString& bundlePath) {
    static const QString special = QStringLiteral(".[]()*+?{}|^$\\");
    QString escaped;
    for (const QChar c : bundlePath + QStringLiteral("/Contents/MacOS/")) {
        if (special.contains(c)) escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('^') + escaped;
}

QStringList InstallerRelaunch::arguments(const QString& bundlePath, const QStringList& mountPoints) {
    // After -c and the script, the next string becomes $0, so bundlePath is $1 and the opener is
    // $6. 600 rounds with a pause of 1 second last ten minutes or a little more.
    QStringList list{QStringLiteral("-c"),
                     script(),
                     QStringLiteral("quenmar-installer-watch"),
                     bundlePath,
                     QStringLiteral("600"),
                     QStringLiteral("1"),
                     runningPattern(bundlePath),
                     QStringLiteral("/usr/bin/codesign"),
                     QStringLiteral("/usr/bin/open")};
    list << mountPoints;
    return list;
}

QList<InstallerImage> InstallerRelaunch::updates(
    const QByteArray& hdiutilInfo, const InstallerImage::Build& running,
    const std::function<std::optional<InstallerImage::Build>(const QString&)>& buildAt) {
    QList<InstallerImage> kept;
    for (const InstallerImage& image : InstallerImage::volumes(hdiutilInfo)) {
        const std::optional<InstallerImage::Build> build =
            buildAt(InstallerImage::inFolder(image.mountPoint, InstallerImage::applicationName));
        if (!build || build->identifier != running.identifier) continue;
        // One differing field is enough: the same version and number with another commit is kept,
        // and so is an older version.
        if (build->version != running.version || build->number != running.number ||
            build->commit != running.commit) {
            kept.append(image);
        }
    }
    return kept;
}

void InstallerRelaunch::startIfUpdating(const Context& context) {
    const std::optional<InstallerImage::Build> running = context.runningInApplications();
    // Returning here spares the quit a run of the disk-image tool.
    if (!running) return;
    const std::optional<QByteArray> images = context.mountedImages();
    if (!images || images->isEmpty()) return;
    const QList<InstallerImage> kept = updates(*images, *running, context.buildAt);
    if (kept.isEmpty()) return;
    QStringList mountPoints;
    for (const InstallerImage& image : kept) mountPoints << image.mountPoint;
    context.startShell(arguments(context.bundlePath, mountPoints));
}

void InstallerRelaunch::start(const QStringList& arguments) {
    QProcess shell;
    shell.setProgram(QStringLiteral("/bin/sh"));
    shell.setArguments(arguments);
    shell.setStandardInputFile(QProcess::nullDevice());
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.setStandardErrorFile(QProcess::nullDevice());
    shell.start();
    if (!shell.waitForStarted(-1)) return;
    // The wait is short because the script puts its loop in the background. Without it, the
    // QProcess destructor would kill the shell while it may still be taking checksums.
    shell.waitForFinished(-1);
}

}  // namespace quenmar
