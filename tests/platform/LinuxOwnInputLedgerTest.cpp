#include "platform/linux/DesktopEntry.h"
#include "platform/linux/OwnInputLedger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quenmar::platform;

namespace {

TEST(OwnInputLedger, LastForeignEventWalksBackOverOurSpans) {
    const QList<OwnInputSpan> spans = {{100, 110}, {110, 120}, {200, 205}};
    EXPECT_EQ(lastForeignEventTime(120, spans),
              100u);  // two posts back to back: the user's last key was at 100
    EXPECT_EQ(lastForeignEventTime(205, spans), 200u);
    EXPECT_EQ(lastForeignEventTime(150, spans), 150u);  // someone else's key between our posts counts
    EXPECT_EQ(lastForeignEventTime(100, spans), 100u);  // the span's start is not ours
    EXPECT_EQ(lastForeignEventTime(206, spans), 206u);
    EXPECT_EQ(lastForeignEventTime(5, {}), 5u);
}

TEST(OwnInputLedger, SpansRoundTripThroughTheirPropertyWords) {
    const OwnInputSpan span{0x1'0000'0002ULL, 0x3'0000'0004ULL};
    const QList<std::uint32_t> words = encodeOwnInputSpan(span);
    ASSERT_EQ(words.size(), 4);
    EXPECT_EQ(decodeOwnInputSpans(words), QList<OwnInputSpan>{span});
    // A torn record (fewer than four words at the end) is ignored.
    EXPECT_EQ(decodeOwnInputSpans(words + QList<std::uint32_t>{7, 8}), QList<OwnInputSpan>{span});
}

TEST(DesktopEntry, FindsEntriesByWindowClassAndReadsTheLocalizedName) {
    QTemporaryDir home, system;
    ASSERT_TRUE(home.isValid() && system.isValid());
    auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(system.filePath(QStringLiteral("org.example.Editor.desktop")),
          "[Desktop Entry]\nName=Editor\nName[de]=Bearbeiter\nName[de_AT]=Editierer\n[Desktop Action "
          "new]\nName=New\n");
    write(system.filePath(QStringLiteral("gimp.desktop")), "[Desktop Entry]\nName=GIMP\n");
    write(home.filePath(QStringLiteral("gimp.desktop")), "[Desktop Entry]\nType=Application\n");
    const QStringList dirs = {home.path(), system.path()};

    EXPECT_EQ(findDesktopEntry({QStringLiteral("Gimp"), QStringLiteral("gimp-2.10")}, dirs),
              QStringLiteral("gimp"));
    EXPECT_EQ(findDesktopEntry({QStringLiteral("org.example.Editor")}, dirs),
              QStringLiteral("org.example.Editor"));
    EXPECT_EQ(findDesktopEntry({QStringLiteral("Nothing")}, dirs), std::nullopt);
    EXPECT_EQ(findDesktopEntry({QStringLiteral("../etc/passwd")}, dirs), std::nullopt);
    // The user's own entry comes first, even when it has no name.
    EXPECT_EQ(desktopEntryPath(QStringLiteral("gimp"), dirs), home.filePath(QStringLiteral("gimp.desktop")));

    const QString editor = system.filePath(QStringLiteral("org.example.Editor.desktop"));
    EXPECT_EQ(desktopEntryName(editor, QStringLiteral("de_AT.UTF-8")), QStringLiteral("Editierer"));
    EXPECT_EQ(desktopEntryName(editor, QStringLiteral("de_CH")), QStringLiteral("Bearbeiter"));
    EXPECT_EQ(desktopEntryName(editor, QStringLiteral("fr_FR")), QStringLiteral("Editor"));
    EXPECT_EQ(desktopEntryName(home.filePath(QStringLiteral("gimp.desktop")), QStringLiteral("C")),
              std::nullopt);
}

}  // namespace
