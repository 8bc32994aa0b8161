// The bridge program in LibreOffice Writer with the GTK 3 toolkit: a sentence read and replaced, the document
// holding the replacement afterwards (read back through accessibility), and Writer still taking keys.
#include "DesktopFixture.h"
#include "RealPrograms.h"

#include <gtest/gtest.h>

#include <iostream>

namespace quenmar::desktoptest::libreoffice_bridge_desktop_test {
namespace {

const QString kText = QStringLiteral("Old words stay here");
const QString kSelected = QStringLiteral("Old words");
const QString kRewritten = QStringLiteral("New words stay here");
// A bound for a failure on a loaded machine (the bridge is a sanitizer build), not the time of a good run.
constexpr double kLoadedBound = 90.0;

TEST(LibreOfficeBridgeDesktop, TheBridgeReadsAndReplacesASentenceInWriter) {
    ASSERT_TRUE(LibreOfficeTarget::installed()) << "LibreOffice is not installed (scripts/install-deps)";
    WindowManager windowManager;
    ASSERT_TRUE(windowManager.running());
    LibreOfficeTarget writer(OfficeDocument::writer, kText);
    ASSERT_TRUE(writer.started()) << "LibreOffice did not start";
    std::cout << "LibreOffice started in " << writer.startSeconds() << " s\n";
    ASSERT_TRUE(writer.prepareText(kText, int(kSelected.size())))
        << writer.text().value_or(QStringLiteral("(none)")).toStdString();

    const auto read = runProgram(bridgeProgram(), {QStringLiteral("read-selection")}, {}, kLoadedBound);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->exitCode, 0) << read->err.toStdString();
    EXPECT_EQ(QString::fromUtf8(read->out), kSelected + QLatin1Char('\n'));

    const auto replaced = runProgram(
        bridgeProgram(),
        {QStringLiteral("replace-selection"), QStringLiteral("--replacement"), QStringLiteral("New words")},
        {}, kLoadedBound);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->exitCode, 0) << replaced->err.toStdString();
    EXPECT_TRUE(writer.waitForText(kRewritten)) << writer.text().value_or(QString()).toStdString();
    EXPECT_TRUE(writer.answersKeys());
}

}  // namespace
}  // namespace quenmar::desktoptest::libreoffice_bridge_desktop_test
