// What acts at once, without Save: the trusted CA file, the accent (tried out until Save keeps it), the
// diagnostic log and Show Log; the explanation of streamed answers; and the status line's words and
// colours.

#include "SettingsFixture.h"
#include "app/assistwindow/core/AssistAccent.h"
#include "app/config/TrustedCAFile.h"
#include "app/settings/SettingsTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quenmar::test {
namespace {

using namespace SettingsTexts;

class SettingsImmediateTest : public ::testing::Test, protected SettingsFixture {
protected:
    SettingsImmediateTest() { make().show(SettingsTab::general); }

    bool markerExists() const { return QFile::exists(logFolder.filePath(DiagnosticLog::markerName)); }
    // A small certificate file; its full path.
    QString certificate(const QString& name) {
        QFile file(logFolder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("-----BEGIN CERTIFICATE-----\n");
        return file.fileName();
    }
};

TEST_F(SettingsImmediateTest, TheTrustedCAPathIsStoredTrimmedOnReturnAndClearStoresItEmpty) {
    const QString corp = certificate("corp.pem");
    view->edit(trustedCAField, "  " + corp + " \t");
    EXPECT_EQ(defaults.userValue("tlsTrustedCA"), std::nullopt) << "typing alone stores nothing";
    view->pressReturn(trustedCAField);
    EXPECT_EQ(defaults.userValue("tlsTrustedCA"), QJsonValue(corp));
    EXPECT_EQ((*this)[trustedCAField].text, "  " + corp + " \t") << "the field keeps what was typed";

    view->click(trustedCAClear);
    EXPECT_EQ(defaults.userValue("tlsTrustedCA"), QJsonValue(""));
    EXPECT_EQ((*this)[trustedCAField].text, QString());
}

TEST_F(SettingsImmediateTest, ChooseAsksForOneFileHiddenOnesIncludedAndStoresIt) {
    const QString chosen = certificate(".certs-corp.crt");
    dialogs.answerNextOpenPanel(QStringList{chosen});
    view->click(trustedCAChoose);
    ASSERT_EQ(dialogs.asked.size(), 1);
    const ui::OpenPanel& panel = dialogs.asked.first().openPanel;
    EXPECT_EQ(panel.message, QString("Choose your organization's certificate authority file"));
    EXPECT_TRUE(panel.canChooseFiles);
    EXPECT_FALSE(panel.canChooseDirectories);
    EXPECT_FALSE(panel.allowsMultipleSelection);
    EXPECT_TRUE(panel.showsHiddenFiles);
    EXPECT_TRUE(panel.allowedExtensions.isEmpty());
    EXPECT_EQ((*this)[trustedCAField].text, chosen);
    EXPECT_EQ(defaults.userValue("tlsTrustedCA"), QJsonValue(chosen));

    dialogs.answerNextOpenPanel(std::nullopt);
    view->click(trustedCAChoose);
    EXPECT_EQ((*this)[trustedCAField].text, chosen);
}

// Every engine run opens the file the stored path names: a pipe there would hold them all. No route that
// stores the path stores one that names no usable file.
TEST_F(SettingsImmediateTest, EveryRouteStoresOnlyACAPathThatNamesAUsableFile) {
    const QString kept = certificate("kept.pem");
    const QString pipe = logFolder.filePath("ca-pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile large(logFolder.filePath("large.pem"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    ASSERT_TRUE(large.resize(TrustedCAFile::kLargestFile + 1));
    large.close();
    const QString hostile[] = {
        pipe, logFolder.path(), "corp.pem", logFolder.filePath("missing.pem"), large.fileName(), "/dev/zero"};
    const std::pair<const char*, std::function<void(const QString&)>> routes[] = {
        {"Return",
         [&](const QString& path) {
             view->edit(trustedCAField, path);
             view->pressReturn(trustedCAField);
         }},
        {"Choose",
         [&](const QString& path) {
             dialogs.answerNextOpenPanel(QStringList{path});
             view->click(trustedCAChoose);
         }},
        {"Save",
         [&](const QString& path) {
             view->edit(trustedCAField, path);
             view->click(saveButton);
         }},
        {"Test",
         [&](const QString& path) {
             view->edit(trustedCAField, path);
             view->click(testButton);
         }},
    };
    const QString refusal("Trusted CA must be the full path of an existing file of at most 1 MB.");
    for (const auto& [route, take] : routes) {
        for (const QString& path : hostile) {
            SCOPED_TRACE(std::string(route) + " " + path.toStdString());
            defaults.setValue("tlsTrustedCA", kept);
            controller().show(SettingsTab::general);
            take(path);
            EXPECT_EQ(defaults.userValue("tlsTrustedCA"), QJsonValue(kept));
            EXPECT_EQ(controller().markedControl(), std::optional(trustedCAField));
            EXPECT_EQ((*this)[trustedCAField].problem, refusal);
        }
    }
    // Clear stores no file at all, which is always usable, and the refusal goes with the path.
    view->click(trustedCAClear);
    EXPECT_EQ(defaults.userValue("tlsTrustedCA"), QJsonValue(""));
    EXPECT_EQ(controller().markedControl(), std::nullopt);
    EXPECT_EQ((*this)[statusLabel].text, QString());
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_TRUE(checks.isEmpty());
}

TEST_F(SettingsImmediateTest, AForcedCAPathIsNeverWritten) {
    defaults.force("tlsTrustedCA", "/etc/ssl/managed.pem");
    view->edit(trustedCAField, "/tmp/mine.pem");
    view->pressReturn(trustedCAField);
    view->events->controlClicked(SettingsControl::trustedCAClear);
    EXPECT_EQ(defaults.userValue("tlsTrustedCA"), std::nullopt);
}

TEST_F(SettingsImmediateTest, TheAccentIsStoredAndAnnouncedAndAForcedOneOnlyAnnounced) {
    int announced = 0;
    QObject receiver;
    QObject::connect(&AssistAccentSettings::center(), &AssistAccentSettings::changed, &receiver,
                     [&] { ++announced; });
    view->chooseValue(accentPopup, "teal");
    EXPECT_EQ(defaults.userValue("assistAccentColour"), QJsonValue("teal"));
    EXPECT_EQ(announced, 1);

    defaults.force("assistAccentColour", "graphite");
    controller().show(SettingsTab::general);
    EXPECT_EQ((*this)[accentPopup].selected, 6);
    EXPECT_FALSE((*this)[accentPopup].look.enabled);
    EXPECT_EQ((*this)[accentPopup].look.toolTip, setByAdministrator);
    view->chooseValue(accentPopup, "blue");
    EXPECT_EQ(defaults.userValue("assistAccentColour"), QJsonValue("teal"));
    EXPECT_EQ(announced, 2);
}

// The accent is tried out at once, in every window that shows it; only Save keeps it. Cancel, Escape's
// Cancel and closing the window put back the accent stored when the window opened (or none), and tell the
// windows again; opening the window again meanwhile does not make the tried accent the one to go back to.
TEST(SettingsAccentTest, AnAccentTriedOutIsPutBackUnlessSaveKeepsIt) {
    using enum SettingsControl;
    struct Case {
        const char* name;
        std::optional<QString> stored;
        std::function<void(SettingsFixture&)> leave;
        std::optional<QString> after;
    };
    const Case cases[] = {
        {"Cancel, none stored", std::nullopt, [](SettingsFixture& f) { f.view->click(cancelButton); },
         std::nullopt},
        {"Cancel", "green", [](SettingsFixture& f) { f.view->click(cancelButton); }, "green"},
        {"closed from the title bar without the changes", "green",
         [](SettingsFixture& f) {
             f.dialogs.answerNextAlert(SettingsTexts::discardChanges);
             f.view->closeFromTitleBar();
             QCoreApplication::processEvents();
         },
         "green"},
        {"opened again, then Cancel", "green",
         [](SettingsFixture& f) {
             f.controller().show(SettingsTab::general);
             f.view->click(cancelButton);
         },
         "green"},
        {"Save", "green", [](SettingsFixture& f) { f.pressSave(); }, "teal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture f;
        if (c.stored) f.defaults.setValue("assistAccentColour", *c.stored);
        f.make().show(SettingsTab::general);
        int announced = 0;
        QObject receiver;
        QObject::connect(&AssistAccentSettings::center(), &AssistAccentSettings::changed, &receiver,
                         [&] { ++announced; });
        f.view->chooseValue(accentPopup, "teal");
        ASSERT_EQ(f.defaults.userValue("assistAccentColour"), QJsonValue("teal"));
        c.leave(f);
        EXPECT_FALSE(f.view->visible);
        const std::optional<QJsonValue> kept = f.defaults.userValue("assistAccentColour");
        EXPECT_EQ(kept ? std::optional<QString>(kept->toString()) : std::nullopt, c.after);
        // Told once for the choice, and once more for what was put back.
        const int told = c.after == QString("teal") ? 1 : 2;
        EXPECT_EQ(announced, told);
        EXPECT_EQ(f[accentPopup].selected, int(AssistAccentSettings::accent(f.defaults)));
        // Nothing is put back later, when the window goes again.
        f.controller().show(SettingsTab::general);
        f.view->click(cancelButton);
        EXPECT_EQ(announced, told);
    }
}

TEST_F(SettingsImmediateTest, TheDiagnosticLogSwitchesAtOnce) {
    EXPECT_FALSE((*this)[showLogButton].look.shown);
    view->toggle(diagnosticsCheckbox);
    EXPECT_TRUE(markerExists());
    EXPECT_TRUE((*this)[showLogButton].look.shown);
    EXPECT_EQ((*this)[statusLabel].text, diagnosticsOn);
    EXPECT_EQ((*this)[statusLabel].tone, ui::Tone::secondary);

    view->toggle(diagnosticsCheckbox);
    EXPECT_FALSE(markerExists());
    EXPECT_FALSE((*this)[showLogButton].look.shown);
    EXPECT_EQ((*this)[statusLabel].text, diagnosticsOff);
}

TEST_F(SettingsImmediateTest, AFolderThatCannotBeWrittenLeavesTheLogOffAndSaysWhere) {
    QFile blocker(logFolder.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const QString unwritable = logFolder.filePath("blocker/Quenmar");
    DiagnosticLog::setContext({unwritable, [](const QString&) { return std::nullopt; }, &clock});
    view->toggle(diagnosticsCheckbox);
    EXPECT_FALSE((*this)[diagnosticsCheckbox].on);
    EXPECT_FALSE((*this)[showLogButton].look.shown);
    EXPECT_EQ(
        (*this)[statusLabel].text,
        QString("Could not switch on the diagnostic log. Quenmar could not write to ") + unwritable + ".");
    EXPECT_EQ((*this)[statusLabel].tone, ui::Tone::red);
}

TEST_F(SettingsImmediateTest, TheEnvironmentKeepsTheLogOnAndTheSwitchSaysSo) {
    diagnosticsVariable(QStringLiteral("1"));
    controller().show(SettingsTab::general);
    EXPECT_TRUE((*this)[diagnosticsCheckbox].on);
    EXPECT_TRUE((*this)[showLogButton].look.shown);
    QFile marker(logFolder.filePath(DiagnosticLog::markerName));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    view->toggle(diagnosticsCheckbox);
    EXPECT_TRUE((*this)[diagnosticsCheckbox].on) << "logging goes on, so the switch does too";
    EXPECT_TRUE((*this)[showLogButton].look.shown);
    EXPECT_EQ((*this)[statusLabel].text, diagnosticsStaysOn);
    EXPECT_EQ((*this)[statusLabel].tone, ui::Tone::red);
    EXPECT_FALSE(markerExists()) << "the marker stays deleted";
}

// Before anything was logged, Show Log says so and opens nothing; then it shows the log.
TEST_F(SettingsImmediateTest, ShowLogSaysNothingIsLoggedYetOrRevealsTheLog) {
    controller().show(SettingsTab::general);
    view->click(showLogButton);
    EXPECT_EQ(shownLogs, QStringList());
    EXPECT_EQ((*this)[statusLabel].text,
              QString("Nothing logged yet. Reproduce the problem, then press Show Log."));
    EXPECT_EQ((*this)[statusLabel].tone, ui::Tone::secondary);
    QFile log(logFolder.filePath(DiagnosticLog::logName));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    view->click(showLogButton);
    EXPECT_EQ(shownLogs, QStringList{log.fileName()});
}

TEST_F(SettingsImmediateTest, TheStatusLineIsRedForErrorsAndItsTooltipIsTheMessage) {
    controller().showStatus(ui::StatusText::failure("Enter a model name."));
    EXPECT_EQ((*this)[statusLabel].tone, ui::Tone::red);
    EXPECT_EQ((*this)[statusLabel].look.toolTip, QString("Enter a model name."));
    controller().showStatus({"Connected."});
    EXPECT_EQ((*this)[statusLabel].tone, ui::Tone::secondary);
    controller().showStatus({});
    EXPECT_EQ((*this)[statusLabel].text, QString());
    EXPECT_EQ((*this)[statusLabel].look.toolTip, QString());
}

TEST_F(SettingsImmediateTest, TheInfoButtonExplainsStreamedAnswers) {
    view->click(streamAnswerInfoButton);
    EXPECT_EQ(view->calls.last(), "explain");
    EXPECT_EQ(view->explanation, streamAnswerHelp);
}

}  // namespace
}  // namespace quenmar::test
