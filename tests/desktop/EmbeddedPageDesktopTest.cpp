// A browser whose page another process draws and embeds in the browser's window (Epiphany): the bridge finds
// the page's focused field, reads its selection and writes over it through the guarded replacement, and the
// page process lives on. Skipped where Epiphany is not installed, but under the test command, which installs
// it.
#include "DesktopFixture.h"
#include "RealPrograms.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quenmar::test::embedded_page_desktop_test {
namespace {

using namespace quenmar::desktoptest;

const QString kText = QStringLiteral("teh cat sat on the mat");
const QString kSelected = QStringLiteral("teh cat");
const QString kRewritten = QStringLiteral("The cat sat on the mat");

TEST(EmbeddedPageDesktop, TheBridgeReadsAndRewritesTheSelectionInAPageField) {
    if (!realProgramInstalled(RealProgram::epiphanyTextarea)) {
        // scripts/install-deps installs it: under the test command its absence is a broken set-up, not a
        // test to leave out.
        if (qEnvironmentVariableIsSet("QUENMAR_PROGRAMS_INSTALLED")) FAIL() << "epiphany is not installed";
        GTEST_SKIP() << "epiphany is not installed";
    }
    WindowManager windowManager;
    ASSERT_TRUE(windowManager.running());
    RealProgramTarget browser(RealProgram::epiphanyTextarea);
    ASSERT_TRUE(browser.started()) << "Epiphany did not start, or its page's focused field was not found";
    ASSERT_TRUE(browser.prepare(RealProgram::epiphanyTextarea, kText, int(kSelected.size())))
        << "text: " << browser.text().value_or(QStringLiteral("(none)")).toStdString()
        << ", selected: " << browser.selectedText().value_or(QStringLiteral("(none)")).toStdString();

    const auto read =
        runProgram(bridgeProgram(), {QStringLiteral("read-selection"), QStringLiteral("--json")});
    ASSERT_TRUE(read);
    ASSERT_EQ(read->exitCode, 0) << read->err.toStdString();
    const QJsonObject selection = QJsonDocument::fromJson(read->out).object();
    EXPECT_EQ(selection.value(QStringLiteral("selectedText")).toString(), kSelected);
    // The page process still answers: reading the selection did not end it.
    EXPECT_EQ(browser.text(), kText);

    QJsonObject request{
        {QStringLiteral("expectedText"), selection.value(QStringLiteral("selectedText"))},
        {QStringLiteral("expectedProcessIdentifier"), selection.value(QStringLiteral("processIdentifier"))},
        {QStringLiteral("expectedInputActivity"), selection.value(QStringLiteral("inputActivity"))},
        {QStringLiteral("replacementText"), QStringLiteral("The cat")}};
    for (const char* key : {"bundleIdentifier", "selectedRange"}) {
        const QString name = QString::fromLatin1(key);
        if (selection.contains(name))
            request.insert(QStringLiteral("expected") + name.left(1).toUpper() + name.mid(1),
                           selection.value(name));
    }
    const auto replaced = runProgram(bridgeProgram(), {QStringLiteral("replace-selection-request")},
                                     QJsonDocument(request).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->exitCode, 0) << replaced->err.toStdString();
    EXPECT_TRUE(browser.waitForText(kRewritten)) << browser.text().value_or(QString()).toStdString();
}

}  // namespace
}  // namespace quenmar::test::embedded_page_desktop_test
