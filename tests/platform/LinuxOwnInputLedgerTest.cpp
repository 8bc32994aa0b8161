#include "platform/linux/DesktopEntry.h"
#include "platform/linux/InputClockBounds.h"
#include "platform/linux/OwnInputLedger.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quenmar::platform;

namespace {

TEST(OwnInputLedger, LastForeignEventWalksBackOverOurSpans) {
    const std::vector<OwnInputSpan> spans = {{100, 110}, {110, 120}, {200, 205}, {300, 0}};
    EXPECT_EQ(lastForeignEventTime(120, spans),
              100u);  // two posts back to back: the user's last key was at 100
    EXPECT_EQ(lastForeignEventTime(205, spans), 200u);
    EXPECT_EQ(lastForeignEventTime(150, spans), 150u);  // someone else's key between our posts counts
    EXPECT_EQ(lastForeignEventTime(100, spans), 100u);  // the span's start is not ours
    EXPECT_EQ(lastForeignEventTime(206, spans), 206u);
    EXPECT_EQ(lastForeignEventTime(301, spans), 301u);  // an open span moves no counter
    EXPECT_EQ(lastForeignEventTime(5, {}), 5u);
}

// A key event of the synthetic keyboard is ours where a span of ours holds it: a closed one, or one opened
// before we posted and not closed yet (for a second at most); the person's own, through an assistive tool or
// a test's XTest, falls outside.
TEST(OwnInputLedger, EventsInsideOurSpansAreOurs) {
    const std::vector<OwnInputSpan> spans = {{100, 110}, {200, 0}, {200, 204}, {300, 0}};
    const struct {
        std::uint64_t time;
        bool ours;
    } cases[] = {{100, false}, {101, true},  {110, true},  {111, false},
                 {203, true},  {205, false},  // closed at 204: after it, not ours however near the open start
                 {301, true},  {1300, true}, {1301, false}};
    for (const auto& c : cases) EXPECT_EQ(postedByUs(c.time, spans), c.ours) << c.time;
}

TEST(OwnInputLedger, SpansRoundTripThroughTheirPropertyWords) {
    const OwnInputSpan span{0x1'0000'0002ULL, 0x3'0000'0004ULL};
    std::vector<std::uint32_t> words = encodeOwnInputSpan(span);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(decodeOwnInputSpans(words), std::vector<OwnInputSpan>{span});
    // A torn record (fewer than four words at the end) is ignored.
    words.insert(words.end(), {7, 8});
    EXPECT_EQ(decodeOwnInputSpans(words), std::vector<OwnInputSpan>{span});
}

// A device whose last event was at 1000: readings of a busy server's clock tick during the idle query, each
// bounding the event differently; together they find it, as a reading where the clock stood still does.
TEST(InputClockBounds, ReadingsOfAnUnchangedDeviceNarrowToItsLastEvent) {
    EventTimeBounds known = eventTimeBounds(1040, 41, 1042);  // the idle counter read in millisecond 1041
    EXPECT_EQ(known, (EventTimeBounds{999, 1001}));
    EXPECT_FALSE(known.exact());
    known = narrowedEventTime(known, eventTimeBounds(1050, 50, 1051));  // read in 1050
    EXPECT_EQ(known, (EventTimeBounds{1000, 1001}));
    known = narrowedEventTime(known, eventTimeBounds(1059, 60, 1060));  // read in 1060
    EXPECT_EQ(known, (EventTimeBounds{1000, 1000}));
    EXPECT_TRUE(known.exact());
    EXPECT_EQ(eventTimeBounds(1070, 70, 1070), (EventTimeBounds{1000, 1000}));

    // A key in between moves the event past what was known: the newer reading holds.
    EXPECT_EQ(narrowedEventTime(known, eventTimeBounds(1080, 5, 1082)), (EventTimeBounds{1075, 1077}));
    // A device never used has been idle longer than the server has run.
    EXPECT_EQ(eventTimeBounds(30, 90, 31), (EventTimeBounds{0, 0}));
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
