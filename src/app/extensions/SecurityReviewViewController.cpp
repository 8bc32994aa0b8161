/*
 * Runs the security review and the access record's export and check as engine commands and puts
 * their outcome on the pane. Each action builds an argument list and passes it through `run()`,
 * which keeps the buttons off until the answer arrives and then calls the action's completion. The
 * actions that write a file ask for its path first and stop there if none was chosen. Review text
 * goes to the output area, while progress, confirmations and errors go to the status line, errors
 * in red.
 */
#include "app/extensions/SecurityReviewViewController.h"

#include "app/ui/Dialogs.h"
#include "common/DeliverOn.h"
#include "platform/Clock.h"

namespace quenmar {

// The view is held by reference and called already here, so it must be ready to show text before
// the controller is built and must outlive it.
SecurityReviewViewController::SecurityReviewViewController(Dependencies dependencies,
                                                           SecurityReviewView& view, QObject* parent)
    : QObject(parent), dependencies_(std::move(dependencies)), view_(view) {
    view_.showOutput(initialOutput());
}

QString SecurityReviewViewController::introduction() {
    return QStringLiteral(
        "Reviews every saved database and cluster connection: default logins, password policy, "
        "administrators, encryption, auditing, backups and supported versions. Each control passes, fails or "
        "is not checked, mapped to CIS Controls v8, ISO 27001 and SOC 2. It only reads, and every read is on "
        "the access record.");
}

// The output area is replaced on success alone. After a failure it keeps the earlier text and just
// the status line turns red.
void SecurityReviewViewController::runReview() {
    show(QStringLiteral("Reviewing every connection\u2026 this reads each one in turn."),
         ui::Tone::secondary);
    run({word(), QStringLiteral("review"), QStringLiteral("--format"), QStringLiteral("text"),
         QStringLiteral("--all")},
        [this](Result<QString, ExtensionRunError> result) {
            if (!result) {
                show(result.error().message(), ui::Tone::red);
                return;
            }
            view_.showOutput(result.value());
            show(QStringLiteral("Done. Save Evidence Report keeps it for an audit."), ui::Tone::secondary);
        });
}

void SecurityReviewViewController::saveReport() {
    save(QStringLiteral("html"), QStringLiteral("quenmar-security-review-"), QStringLiteral("html"));
}

void SecurityReviewViewController::saveCSV() {
    save(QStringLiteral("csv"), QStringLiteral("quenmar-security-review-"), QStringLiteral("csv"));
}

// Shared by the HTML report and the CSV. `format` is the word the engine gets, while `extension`
// names the file and limits the save panel. A cancelled panel returns before any status is shown,
// so the pane stays as it was.
void SecurityReviewViewController::save(const QString& format, const QString& name,
                                        const QString& extension) {
    const std::optional<QString> path = savePanel(name, extension);
    if (!path) return;
    show(QStringLiteral("Reviewing every connection for the report\u2026"), ui::Tone::secondary);
    // Worked out before the run and captured by value along with the path, because the locals are
    // gone when the answer arrives. The HTML report is opened afterwards, the CSV is not, and an
    // unset `openURL` means nothing is opened.
    const bool opens = format == QLatin1String("html");
    run({word(), QStringLiteral("review"), QStringLiteral("--format"), format, QStringLiteral("--output"),
         *path},
        [this, opens, file = *path](Result<QString, ExtensionRunError> result) {
            if (!result) {
                show(result.error().message(), ui::Tone::red);
                return;
            }
            show(result.value().trimmed(), ui::Tone::secondary);
            // The engine wrote the report; the pane never writes a file itself.
            if (opens && dependencies_.openURL) dependencies_.openURL(QUrl::fromLocalFile(file));
        });
}

// Goes to the engine's "audit" command, not to the one `word()` names, since the access record is
// not part of the review.
void SecurityReviewViewController::exportRecord() {
    const std::optional<QString> path =
        savePanel(QStringLiteral("quenmar-access-record-"), QStringLiteral("csv"));
    if (!path) return;
    run({QStringLiteral("audit"), QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
         QStringLiteral("--output"), *path},
        [this](Result<QString, ExtensionRunError> result) {
            if (!result) {
                show(result.error().message(), ui::Tone::red);
                return;
            }
            show(result.value().trimmed(), ui::Tone::secondary);
        });
}

void SecurityReviewViewController::verifyRecord() {
    run({QStringLiteral("audit"), QStringLiteral("verify")},
        [this](Result<QString, ExtensionRunError> result) {
            if (!result) {
                show(result.error().message(), ui::Tone::red);
                return;
            }
            // A tampered record is reported either way: by a failing check (the error above) or by a
            // reply that says "altered". A sound record reported in those words turns red too; a false
            // alarm costs a look, a missed tamper costs the record.
            const QString reply = result.value();
            show(reply.trimmed(), reply.contains(QLatin1String("altered"), Qt::CaseSensitive)
                                      ? ui::Tone::red
                                      : ui::Tone::secondary);
        });
}

// `name` must end in its own separator, because the date follows it directly:
// "quenmar-access-record-" and "csv" give "quenmar-access-record-yyyy-MM-dd.csv" with today's date
// filled in.
std::optional<QString> SecurityReviewViewController::savePanel(const QString& name,
                                                               const QString& extension) {
    ui::SavePanel panel;
    panel.suggestedName = name + today() + QLatin1Char('.') + extension;
    panel.allowedExtensions = {extension};
    return dependencies_.dialogs.runSavePanel(panel);
}

// The disabled buttons are what keeps runs from overlapping, so a new caller should start a run
// from a button they cover or look at `isBusy()` first.
void SecurityReviewViewController::run(const QStringList& arguments, Completion done) {
    // Set before the engine is started. Set afterwards, a very quick answer could be overwritten
    // and leave the buttons off for good.
    busy_ = true;
    view_.setButtonsEnabled(false);
    dependencies_.runs->runExtension(
        arguments, std::nullopt, {}, false,
        deliverOn(this, [this, done = std::move(done)](Result<QString, ExtensionRunError> result) {
            // The pane is released before `done` runs, on success and failure alike, so a
            // completion that returns early on an error cannot leave it busy, and one that starts
            // another run is not undone by these lines.
            busy_ = false;
            view_.setButtonsEnabled(true);
            done(std::move(result));
        }));
}

void SecurityReviewViewController::show(const QString& text, ui::Tone tone) {
    view_.showStatus({text, tone});
}

// Converted to local time first: close to midnight the UTC day can differ from the one on the
// user's calendar. Year first makes the files sort by date.
QString SecurityReviewViewController::today() const {
    return dependencies_.clock.currentDateTime().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace quenmar
