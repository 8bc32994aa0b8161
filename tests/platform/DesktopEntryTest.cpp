// A desktop entry's name as the front application's name: only the head of the file is read, and each key's
// first line counts, whatever the file holds after it.

#include "platform/linux/DesktopEntry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quenmar::platform {
namespace desktop_entry_test {
namespace {

TEST(DesktopEntryName, OnlyTheHeadIsReadAndEachKeysFirstLineCounts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray filler(kDesktopEntryReadLimit, 'x');
    struct Case {
        const char* name;
        QByteArray text;
        qint64 size;  // grown to this many bytes (with zeros) when larger than the text
        std::optional<QString> expected;
    };
    const Case cases[] = {
        // One line of 100 MB: it does not end within the head, so it is no name (it was one of 100 MB).
        {"a name line without end", "[Desktop Entry]\nName=", 100'000'000, std::nullopt},
        {"a name line cut by the limit", "[Desktop Entry]\nName=" + filler + "\n", 0, std::nullopt},
        {"a name before a long rest", "[Desktop Entry]\nName=Editor\nComment=" + filler + filler + "\n", 0,
         QString("Editor")},
        {"a name past the head", "[Desktop Entry]\nComment=" + filler + "\nName=Late\n", 0, std::nullopt},
        // 16 + 8 + (limit - 36) + 12 bytes: the name's line end is the head's last byte.
        {"a name ending the head exactly",
         "[Desktop Entry]\nComment=" + filler.left(kDesktopEntryReadLimit - 36) + "\nName=Exact\nX-More=1\n",
         0, QString("Exact")},
        {"the first of two names", "[Desktop Entry]\nName=First\nName=Second\n", 0, QString("First")},
        {"the first of two localised names",
         "[Desktop Entry]\nName=Editor\nName[de]=Bearbeiter\nName[de]=Other\n", 0, QString("Bearbeiter")},
        {"a last line without its line end", "[Desktop Entry]\nName=Editor", 0, QString("Editor")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath(QStringLiteral("entry.desktop")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.text), c.text.size());
        if (c.size > c.text.size()) {
            ASSERT_TRUE(file.resize(c.size));
        }
        file.close();
        EXPECT_EQ(desktopEntryName(file.fileName(), QStringLiteral("de_DE.UTF-8")), c.expected);
    }
}

}  // namespace
}  // namespace desktop_entry_test
}  // namespace quenmar::platform
