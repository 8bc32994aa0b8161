// The leak checker, with the suppressions every test runs under (scripts/lsan.supp), still sees what the
// desktop libraries hand us to free: a program that forgets an X property reply and an accessible's name read
// over AT-SPI is reported for both, and for nothing else. The system libraries keep no frame pointers, so a
// report's stack ends at the library function that allocated (XGetWindowProperty, GLib's g_malloc): a
// suppression naming such a library, or its allocator, would hide every reply of it we forget.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#define QUENMAR_LEAKS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENMAR_LEAKS_CHECKED 1
#endif
#endif

namespace quenmar::platform {
namespace {

TEST(LeakReports, ForgottenRepliesOfTheDesktopLibrariesAreReported) {
#ifndef QUENMAR_LEAKS_CHECKED
    GTEST_SKIP() << "built without the address sanitizer: no leak checker";
#endif
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The run's own sanitizer options (scripts/test sets them), with leaks checked, and the project's
    // suppressions whatever the run gives.
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (options.isEmpty() ? QString() : options + u':') + QStringLiteral("detect_leaks=1"));
    environment.insert(QStringLiteral("LSAN_OPTIONS"),
                       QStringLiteral("suppressions=" QUENMAR_LEAK_SUPPRESSIONS ":print_suppressions=0"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUENMAR_FORGOTTEN_REPLIES), {});
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        FAIL() << "the program did not end";
    }
    const QString report = QString::fromUtf8(program.readAllStandardError());
    ASSERT_NE(program.exitCode(), 2) << report.toStdString();
    EXPECT_NE(program.exitCode(), 0) << "no leak reported";

    // Each leak's paragraph: its size, then the stack it was allocated on, innermost first.
    QStringList leaks;
    for (const QString& paragraph : report.split(QStringLiteral("\n\n"))) {
        if (paragraph.startsWith(QStringLiteral("Direct leak")) ||
            paragraph.startsWith(QStringLiteral("Indirect leak")))
            leaks.append(paragraph);
    }
    const auto reported = [&leaks](const char* function) {
        const QString frame = QStringLiteral(" in %1 ").arg(QLatin1String(function));
        return std::count_if(leaks.begin(), leaks.end(), [&](const QString& l) { return l.contains(frame); });
    };
    EXPECT_EQ(leaks.size(), 2) << report.toStdString();
    EXPECT_EQ(reported("XGetWindowProperty"), 1) << report.toStdString();
    EXPECT_EQ(reported("g_malloc"), 1) << report.toStdString();
}

}  // namespace
}  // namespace quenmar::platform
