#pragma once

// The security review pane's decisions: the review of every saved connection, its evidence report and CSV
// export, and the access record's export and check, each one engine run in plain text. While a run is
// under way all five buttons are off; its result lands whenever it comes (nothing cancels it). No list, no
// generations, no help-panel protocol. Main thread only.

#include "app/engine/ExtensionRuns.h"
#include "app/extensions/ConnectionsPaneView.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace quenmar {

namespace platform {
class Clock;
}
namespace ui {
class Dialogs;
}

class SecurityReviewView {
public:
    virtual ~SecurityReviewView() = default;
    virtual void showOutput(const QString& text) = 0;
    virtual void showStatus(const ui::StatusText& status) = 0;
    virtual void setButtonsEnabled(bool enabled) = 0;
};

class SecurityReviewViewController final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        std::shared_ptr<ExtensionRuns> runs;
        platform::Clock& clock;  // today's date, in local time, for the suggested file names
        ui::Dialogs& dialogs;    // the save panels
        std::function<void(const QUrl&)> openURL;  // opens the written evidence report
    };

    SecurityReviewViewController(Dependencies dependencies, SecurityReviewView& view,
                                 QObject* parent = nullptr);

    static QString word() { return QStringLiteral("security"); }
    static QString title() { return QStringLiteral("Security review"); }
    static QString introduction();
    static QString initialOutput() { return QStringLiteral("Press Run Review to check every connection."); }

    void runReview();
    void saveReport();
    void saveCSV();
    void exportRecord();
    void verifyRecord();

    bool isBusy() const { return busy_; }

private:
    using Completion = std::function<void(Result<QString, ExtensionRunError>)>;

    // Asks for the file; none when the user cancelled.
    std::optional<QString> savePanel(const QString& name, const QString& extension);
    void save(const QString& format, const QString& name, const QString& extension);
    // Turns the buttons off, runs the arguments as they are, and on the main thread turns them on again
    // before `done` sees the result.
    void run(const QStringList& arguments, Completion done);
    void show(const QString& text, ui::Tone tone);
    QString today() const;

    Dependencies dependencies_;
    SecurityReviewView& view_;
    bool busy_ = false;
};

}  // namespace quenmar
