#include "app/config/TrustedCAFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quenmar;

namespace {

QString fileOfSize(const QTemporaryDir& dir, const QString& name, qint64 size) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(QByteArray(size, 'c'));
    return file.fileName();
}

}  // namespace

TEST(TrustedCAFile, OnlyAnExistingRegularFileOfAtMostOneMebibyte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString largest = fileOfSize(dir, "largest.pem", TrustedCAFile::kLargestFile);
    const QString tooLarge = fileOfSize(dir, "too-large.pem", TrustedCAFile::kLargestFile + 1);
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath("link.pem");
    ASSERT_TRUE(QFile::link(largest, link));
    const QString dangling = dir.filePath("dangling.pem");
    ASSERT_TRUE(QFile::link(dir.filePath("gone.pem"), dangling));

    const struct {
        const char* name;
        QString path;
        bool usable;
    } cases[] = {
        {"blank: no file", " \t", true},
        {"a file of 1 MiB, with blanks around", " " + largest + "\n", true},
        {"a link to a file", link, true},
        {"one byte more", tooLarge, false},
        // Looked at, never opened: the check itself must not wait on the pipe.
        {"a pipe", fifo, false},
        {"a device", "/dev/zero", false},
        {"a folder", dir.path(), false},
        {"missing", dir.filePath("missing.pem"), false},
        {"a dangling link", dangling, false},
        {"relative, though it is there from here", QDir::current().relativeFilePath(largest), false},
        {"a NUL inside", largest + QChar(u'\0') + "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<AppConfigurationError> refused = TrustedCAFile::check(c.path);
        if (c.usable) {
            EXPECT_EQ(refused, std::nullopt);
        } else {
            EXPECT_EQ(refused, AppConfigurationError::invalidTrustedCA);
        }
    }
}
