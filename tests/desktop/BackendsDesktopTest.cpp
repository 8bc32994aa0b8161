// The Linux backends through the platform interfaces, against real GTK 3 and Qt 6 programs.
#include "DesktopFixture.h"
#include "support/GTestQtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <signal.h>

using namespace quenmar;
using namespace quenmar::desktoptest;
using platform::AXElementRef;
using platform::AXError;
using platform::AXTextRange;
namespace ax = platform::ax;

namespace {

// Text with an accented letter and characters outside the basic plane before and inside the selection, so
// that code-point, UTF-16 and UTF-8 positions and lengths all differ.
const QString kBefore = QStringLiteral("Caf\u00e9 \U0001F600 na\u00efve: ");
const QString kSelected = QStringLiteral("select \U0001F389 me");
const QString kAfter = QStringLiteral(" please");
const QString kReplacement = QStringLiteral("r\u00e9sum\u00e9 \U0001F680 done");

AXElementRef focusedElement() {
    auto result = desktop().accessibility->systemWideElement()->copyAttributeValue(ax::FocusedUIElement);
    auto element = std::get_if<AXElementRef>(&result.value);
    return result.ok() && element ? *element : nullptr;
}

template <class T>
std::optional<T> read(const AXElementRef& element, const QString& attribute) {
    auto result = element->copyAttributeValue(attribute);
    if (!result.ok()) return std::nullopt;
    if (auto value = std::get_if<T>(&result.value)) return *value;
    return std::nullopt;
}

QList<AXElementRef> children(const AXElementRef& element) {
    return read<QList<AXElementRef>>(element, ax::Children).value_or(QList<AXElementRef>{});
}

struct Widget {
    Toolkit toolkit;
    const char* focus;
    const char* role;
};

void PrintTo(const Widget& w, std::ostream* os) {
    *os << (w.toolkit == Toolkit::gtk ? "GTK " : "Qt ") << w.focus;
}

class DesktopAccessibilityText : public ::testing::TestWithParam<Widget> {};

TEST_P(DesktopAccessibilityText, ReadsTheSelectionInUtf16UnitsAndReplacesIt) {
    const Widget w = GetParam();
    const QString text = kBefore + kSelected + kAfter;
    const bool inEditor = QLatin1String(w.focus) == QLatin1String("editor");
    Target target({w.toolkit, inEditor ? QString() : text,
                   inEditor ? QStringLiteral("first line\n") + text : QString(), QString::fromLatin1(w.focus),
                   kSelected});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());

    AXElementRef element = focusedElement();
    ASSERT_TRUE(element);
    const QString full = inEditor ? QStringLiteral("first line\n") + text : text;
    const std::int64_t location = full.indexOf(kSelected);
    EXPECT_EQ(read<QString>(element, ax::SelectedText), kSelected);
    EXPECT_EQ(read<AXTextRange>(element, ax::SelectedTextRange), (AXTextRange{location, kSelected.size()}));
    EXPECT_EQ(read<QString>(element, ax::Value), full);
    EXPECT_EQ(read<QString>(element, ax::Role), QLatin1String(w.role));
    EXPECT_EQ(read<bool>(element, ax::Focused), true);
    bool settable = false;
    EXPECT_EQ(element->isAttributeSettable(ax::SelectedText, settable), platform::kAXErrorSuccess);
    EXPECT_TRUE(settable);
    std::int32_t pid = 0;
    EXPECT_EQ(element->processIdentifier(pid), platform::kAXErrorSuccess);
    EXPECT_EQ(pid, target.pid());

    ASSERT_EQ(element->setAttributeValue(ax::SelectedText, kReplacement), platform::kAXErrorSuccess);
    const QString expected = QString(full).replace(kSelected, kReplacement);
    EXPECT_TRUE(target.waitForText(expected, inEditor));
    EXPECT_EQ(read<QString>(element, ax::Value), expected);
    // The caret stands after the inserted text, counted in UTF-16 units.
    EXPECT_EQ(read<AXTextRange>(element, ax::SelectedTextRange),
              (AXTextRange{location + kReplacement.size(), 0}));
    EXPECT_EQ(read<QString>(element, ax::SelectedText), QString());
}

INSTANTIATE_TEST_SUITE_P(Widgets, DesktopAccessibilityText,
                         ::testing::Values(Widget{Toolkit::gtk, "entry", "AXTextField"},
                                           Widget{Toolkit::gtk, "editor", "AXTextArea"},
                                           Widget{Toolkit::qt, "entry", "AXTextField"},
                                           Widget{Toolkit::qt, "editor", "AXTextArea"}),
                         [](const auto& info) {
                             return std::string(info.param.toolkit == Toolkit::gtk ? "Gtk" : "Qt") +
                                    (QLatin1String(info.param.focus) == QLatin1String("entry") ? "Field"
                                                                                               : "Editor");
                         });

// A toolkit may store a written text in its own form. What it stored in its own line-break form counts as
// written. A text a D-Bus string cannot carry whole (it ends at a NUL character) is not written at all, so
// the document stays as it was (a toolkit that takes less than it is given: RewriteEdgesDesktopTest).
TEST(DesktopAccessibility, WritesCountWhatTheToolkitStoredAndAFailedWriteLeavesTheTextAsItWas) {
    struct Case {
        Toolkit toolkit;
        const char* focus;
        QString replacement;
        AXError result;
        QString stored;  // the replaced part afterwards
    };
    // D-Bus strings end at a NUL character: the toolkit gets less than it was told to insert.
    const QString cut = QStringLiteral("cut") + QChar(0) + QStringLiteral("here");
    const QString crlf = QStringLiteral("two\r\nlines");
    const Case cases[] = {
        {Toolkit::qt, "editor", crlf, platform::kAXErrorSuccess, QStringLiteral("two\nlines")},
        {Toolkit::gtk, "editor", crlf, platform::kAXErrorSuccess, crlf},
        {Toolkit::gtk, "entry", cut, platform::kAXErrorIllegalArgument, kSelected},
        {Toolkit::qt, "entry", cut, platform::kAXErrorIllegalArgument, kSelected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.toolkit == Toolkit::gtk ? "GTK " : "Qt ") << c.focus << " "
                                          << c.replacement.toUtf8().toPercentEncoding(" ").constData());
        const bool inEditor = QLatin1String(c.focus) == QLatin1String("editor");
        const QString text = kBefore + kSelected + kAfter;
        Target target({c.toolkit, inEditor ? QString() : text, inEditor ? text : QString(),
                       QString::fromLatin1(c.focus), kSelected});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        AXElementRef element = focusedElement();
        ASSERT_TRUE(element);
        EXPECT_EQ(element->setAttributeValue(ax::SelectedText, c.replacement), c.result);
        EXPECT_TRUE(target.waitForText(kBefore + c.stored + kAfter, inEditor));
        EXPECT_EQ(read<QString>(element, ax::Value), kBefore + c.stored + kAfter);
    }
}

}  // namespace

namespace quenmar::desktoptest {
void PrintTo(Toolkit t, std::ostream* os) {
    *os << (t == Toolkit::gtk ? "GTK" : "Qt");
}
}  // namespace quenmar::desktoptest

namespace {

class DesktopAccessibilityMenu : public ::testing::TestWithParam<Toolkit> {};

TEST_P(DesktopAccessibilityMenu, EditMenuOffersCopyWithControlAsTheShortcutModifierAndPressingItCopies) {
    Target target({GetParam(),
                   QStringLiteral("alpha beta gamma"),
                   {},
                   QStringLiteral("entry"),
                   QStringLiteral("beta")});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    AXElementRef app = desktop().accessibility->applicationElement(target.pid());
    auto bar = read<AXElementRef>(app, ax::MenuBar);
    ASSERT_TRUE(bar && *bar);
    EXPECT_EQ(read<QString>(*bar, ax::Role), QStringLiteral("AXMenuBar"));

    AXElementRef copy, find;
    QStringList titles;
    for (const AXElementRef& barItem : children(*bar)) {
        titles << read<QString>(barItem, ax::Title).value_or(QString());
        EXPECT_EQ(read<QString>(barItem, ax::Role), QStringLiteral("AXMenuBarItem"));
        for (const AXElementRef& menu : children(barItem)) {
            EXPECT_EQ(read<QString>(menu, ax::Role), QStringLiteral("AXMenu"));
            for (const AXElementRef& item : children(menu)) {
                const auto title = read<QString>(item, ax::Title);
                if (title == QLatin1String("Copy")) copy = item;
                if (title == QLatin1String("Find")) find = item;
            }
        }
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("File"), QStringLiteral("Edit")}));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(find);
    EXPECT_EQ(read<QString>(copy, ax::MenuItemCmdChar), QStringLiteral("C"));
    EXPECT_EQ(read<std::int64_t>(copy, ax::MenuItemCmdModifiers), 0);
    EXPECT_EQ(read<bool>(copy, ax::Enabled), true);
    EXPECT_EQ(read<std::int64_t>(find, ax::MenuItemCmdModifiers), 1);  // Shift

    auto* pasteboard = desktop().pasteboard;
    const auto before = pasteboard->changeCount();
    ASSERT_EQ(copy->performAction(ax::PressAction), platform::kAXErrorSuccess);
    EXPECT_TRUE(waitUntil([&] { return pasteboard->changeCount() != before; }));
    EXPECT_EQ(pasteboard->string(), QStringLiteral("beta"));
}

INSTANTIATE_TEST_SUITE_P(Toolkits, DesktopAccessibilityMenu, ::testing::Values(Toolkit::gtk, Toolkit::qt),
                         [](const auto& info) {
                             return std::string(info.param == Toolkit::gtk ? "Gtk" : "Qt");
                         });

// Offsets come from another application: a selection it places outside its text is no selection, and
// nothing is written through it (the arithmetic on such numbers used to overflow while writing).
TEST(DesktopAccessibility, ASelectionOutsideTheTextIsNoSelectionAndNothingIsWrittenThroughIt) {
    const QString text = QStringLiteral("abc");
    for (const char* lie : {"huge", "extremes", "negative", "past-end", "caret-past-end"}) {
        SCOPED_TRACE(lie);
        TargetOptions options{Toolkit::gtk, text, {}, QStringLiteral("entry"), QStringLiteral("b")};
        options.lie = QString::fromLatin1(lie);
        Target target(options);
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        AXElementRef element = focusedElement();
        ASSERT_TRUE(element);

        EXPECT_EQ(element->copyAttributeValue(ax::SelectedTextRange).error, platform::kAXErrorNoValue);
        if (QLatin1String(lie) == QLatin1String("caret-past-end")) {
            EXPECT_EQ(read<QString>(element, ax::SelectedText), QString());  // nothing is selected
        } else {
            EXPECT_EQ(element->copyAttributeValue(ax::SelectedText).error, platform::kAXErrorNoValue);
        }
        EXPECT_EQ(read<QString>(element, ax::Value), text);

        EXPECT_EQ(element->setAttributeValue(ax::SelectedText, QStringLiteral("longer text")),
                  platform::kAXErrorNoValue);
        EXPECT_EQ(read<QString>(element, ax::Value), text);
        EXPECT_EQ(target.state()->first, text);
    }
}

// A field whose application answers its text length too late for a moment: the library reads that length
// as 0 without an error, which must count as an application too busy to answer, not as a selection
// outside an empty text, so that callers wait and try again instead of giving up on the field.
TEST(DesktopAccessibility, ATextLengthAnsweredTooLateIsABusyApplicationNotAnEmptyText) {
    TargetOptions options{
        Toolkit::gtk, QStringLiteral("abc"), {}, QStringLiteral("entry"), QStringLiteral("b")};
    options.lie = QStringLiteral("slow-count");
    Target target(options);
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    AXElementRef element = focusedElement();
    ASSERT_TRUE(element);
    const auto rangeReads = [&] {
        return read<AXTextRange>(element, ax::SelectedTextRange) == AXTextRange{1, 1};
    };
    ASSERT_TRUE(rangeReads());

    ASSERT_EQ(::kill(target.pid(), SIGUSR1), 0);
    EXPECT_EQ(element->copyAttributeValue(ax::SelectedTextRange).error, platform::kAXErrorCannotComplete);
    EXPECT_TRUE(waitUntil(rangeReads));

    ASSERT_EQ(::kill(target.pid(), SIGUSR1), 0);
    EXPECT_EQ(element->setAttributeValue(ax::SelectedText, QStringLiteral("X")),
              platform::kAXErrorCannotComplete);
    EXPECT_TRUE(waitUntil(rangeReads));
    EXPECT_EQ(element->setAttributeValue(ax::SelectedText, QStringLiteral("X")), platform::kAXErrorSuccess);
    EXPECT_TRUE(target.waitForText(QStringLiteral("aXc"), false));
}

TEST(DesktopAccessibility, WindowsAndFocusedWindowOfTheApplication) {
    Target target({Toolkit::gtk, QStringLiteral("x"), {}, QStringLiteral("entry"), {}});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    AXElementRef app = desktop().accessibility->applicationElement(target.pid());
    auto window = read<AXElementRef>(app, ax::FocusedWindow);
    ASSERT_TRUE(window && *window);
    EXPECT_EQ(read<QString>(*window, ax::Role), QStringLiteral("AXWindow"));
    EXPECT_EQ(read<QString>(*window, ax::Title), QStringLiteral("GTK target"));
    EXPECT_EQ(read<bool>(*window, ax::Main), true);
    EXPECT_EQ(read<QList<AXElementRef>>(app, ax::Windows).value_or(QList<AXElementRef>{}).size(), 1);
    EXPECT_EQ((*window)->performAction(ax::RaiseAction), platform::kAXErrorSuccess);
    EXPECT_EQ((*window)->performAction(QStringLiteral("AXShowMenu")), platform::kAXErrorActionUnsupported);
    EXPECT_EQ((*window)->copyAttributeValue(QStringLiteral("AXNoSuchAttribute")).error,
              platform::kAXErrorAttributeUnsupported);
}

TEST(DesktopAccessibility, FailuresReadAsResultCodes) {
    auto* accessibility = desktop().accessibility;
    EXPECT_TRUE(accessibility->isProcessTrusted(false));

    // A program that exposes nothing to accessibility.
    Target hidden({Toolkit::gtk, QStringLiteral("plain"), {}, QStringLiteral("entry"), {}, false});
    ASSERT_TRUE(hidden.started());
    EXPECT_EQ(accessibility->applicationElement(hidden.pid())->copyAttributeValue(ax::FocusedUIElement).error,
              platform::kAXErrorNotImplemented);

    // An application that stops answering: the call gives up after the short timeout, and the next one
    // does not wait again. Asked for its text or its states (which the library answers "defunct" when the
    // call runs out of time), it is busy, not gone.
    Target target({Toolkit::gtk, QStringLiteral("x"), {}, QStringLiteral("entry"), {}});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    AXElementRef element = focusedElement();
    ASSERT_TRUE(element);
    auto& clock = platform::systemClock();
    for (const QString& first : {ax::Value, ax::Focused}) {
        SCOPED_TRACE(first.toStdString());
        ASSERT_EQ(::kill(target.pid(), SIGSTOP), 0);
        double start = clock.now();
        EXPECT_EQ(element->copyAttributeValue(first).error, platform::kAXErrorCannotComplete);
        EXPECT_LT(clock.now() - start, 1.5);
        start = clock.now();
        EXPECT_EQ(element->copyAttributeValue(ax::SelectedText).error, platform::kAXErrorCannotComplete);
        EXPECT_LT(clock.now() - start, 0.1);
        ::kill(target.pid(), SIGCONT);
        EXPECT_TRUE(waitUntil(
            [&] { return element->copyAttributeValue(ax::Value).error == platform::kAXErrorSuccess; }));
    }

    // An element whose application has gone.
    target.stop();
    EXPECT_TRUE(waitUntil(
        [&] { return element->copyAttributeValue(ax::Value).error == platform::kAXErrorInvalidUIElement; }));
}

// Reading leaves the environment of the programs this process starts as it was: a Qt program started with
// the accessibility bus's address in its environment does not offer itself to accessibility. A suite of its
// own, so that its process starts reading here.
TEST(DesktopAccessibilityStart, AQtProgramStartedAfterTheFirstReadIsReadable) {
    EXPECT_TRUE(desktop().accessibility->isProcessTrusted(false));
    EXPECT_FALSE(qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS"));
    Target later({Toolkit::qt, QStringLiteral("later"), {}, QStringLiteral("entry"), {}});
    ASSERT_TRUE(later.started());
    EXPECT_TRUE(later.bringToFront());
}

TEST(DesktopWorkspace, FrontApplicationFollowsActivationAndCarriesItsDesktopEntry) {
    // A desktop entry named after the Qt program's window class gives its identifier and display name.
    const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(apps));
    QFile entry(apps + QStringLiteral("/quenmar_qt_target.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Quenmar Qt Target\nExec=quenmar_qt_target\n");
    entry.close();

    Target gtk({Toolkit::gtk, QStringLiteral("g"), {}, QStringLiteral("entry"), {}});
    Target qt({Toolkit::qt, QStringLiteral("q"), {}, QStringLiteral("entry"), {}});
    ASSERT_TRUE(gtk.started() && qt.started());
    auto* workspace = desktop().workspace;

    ASSERT_TRUE(workspace->activate(gtk.pid()));
    auto front = workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, gtk.pid());
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("Quenmar_gtk_target"));  // the window class
    EXPECT_EQ(front->localizedName, QStringLiteral("Quenmar_gtk_target"));

    ASSERT_TRUE(workspace->activate(qt.pid()));
    front = workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, qt.pid());
    EXPECT_EQ(front->bundleIdentifier, QStringLiteral("quenmar_qt_target"));
    EXPECT_EQ(front->localizedName, QStringLiteral("Quenmar Qt Target"));

    EXPECT_EQ(workspace->runningApplication(gtk.pid())->bundleIdentifier,
              QStringLiteral("Quenmar_gtk_target"));
    const std::int32_t gone = gtk.pid();
    gtk.stop();
    EXPECT_EQ(workspace->runningApplication(gone), std::nullopt);
    EXPECT_FALSE(workspace->activate(gone));
    QFile::remove(entry.fileName());
}

TEST(DesktopKeys, PostedCopyReachesTheTargetAndIsNotCountedAsUserInput) {
    Target target({Toolkit::gtk,
                   QStringLiteral("one two three"),
                   {},
                   QStringLiteral("entry"),
                   QStringLiteral("two"),
                   false});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    auto d = desktop();
    ASSERT_TRUE(d.keyEvents->preflightPostEventAccess());
    auto counters = [&] {
        QList<std::uint32_t> v;
        for (auto t : {platform::InputEventType::keyDown, platform::InputEventType::leftMouseDown,
                       platform::InputEventType::rightMouseDown, platform::InputEventType::otherMouseDown}) {
            v << d.inputCounters->counter(t);
        }
        return v;
    };
    d.clock->sleep(0.02);  // outlive the counters' reuse window
    const auto before = counters();
    const auto elsewhere = countersFromAnotherProcess();
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(*elsewhere, before);  // comparable across processes of the session

    const auto changes = d.pasteboard->changeCount();
    ASSERT_TRUE(d.keyEvents->postKeyPress(platform::keycode::C, platform::keyflag::Command, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return d.pasteboard->changeCount() != changes; }));
    EXPECT_EQ(d.pasteboard->string(), QStringLiteral("two"));
    d.clock->sleep(0.02);
    EXPECT_EQ(counters(), before);
    EXPECT_EQ(countersFromAnotherProcess(), before);

    // Keys posted to a process that is not in front reach that process (its window comes to the front).
    Target front({Toolkit::qt, QStringLiteral("front"), {}, QStringLiteral("entry"), {}});
    ASSERT_TRUE(front.started());
    ASSERT_TRUE(front.bringToFront());
    ASSERT_TRUE(d.keyEvents->postKeyPress(platform::keycode::Delete, 0, target.pid()));
    EXPECT_TRUE(target.waitForText(QStringLiteral("one  three"), false));
    EXPECT_EQ(front.state()->first, QStringLiteral("front"));
}

// Terminals copy and paste with Shift added to the shortcut; in the xterm family a Control chord on C
// interrupts the running program and there is no clipboard chord at all, so nothing is sent there.
TEST(DesktopKeys, ShortcutChordsFollowTheWindowClassOfTerminals) {
    struct Case {
        QStringList windowClass;
        bool posted;
        QStringList received;
    };
    const Case cases[] = {
        {{}, true, {"control+c", "control+v"}},
        {{"gnome-terminal-server", "Gnome-terminal"}, true, {"control+shift+c", "control+shift+v"}},
        {{"xterm", "XTerm"}, false, {}},
    };
    auto d = desktop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass.join(QLatin1Char(',')).toStdString());
        const QString text = QStringLiteral("one two"), entry = QStringLiteral("entry");
        Target target({Toolkit::gtk, text, {}, entry, QStringLiteral("two"), false, c.windowClass});
        ASSERT_TRUE(target.started());
        ASSERT_TRUE(target.bringToFront());
        for (const std::uint16_t key : {platform::keycode::C, platform::keycode::V}) {
            EXPECT_EQ(d.keyEvents->postKeyPress(key, platform::keyflag::Command, std::nullopt), c.posted);
        }
        // A plain key afterwards marks the end of what the window got.
        ASSERT_TRUE(d.keyEvents->postKeyPress(platform::keycode::Delete, 0, std::nullopt));
        ASSERT_TRUE(waitUntil([&] { return target.keysPressed().contains(QStringLiteral("BackSpace")); }));
        EXPECT_EQ(target.keysPressed(), c.received + QStringList{QStringLiteral("BackSpace")});
    }
}

TEST(DesktopKeys, UserKeysAndClicksChangeTheCountersEveryProcessReads) {
    auto d = desktop();
    auto counters = [&] {
        d.clock->sleep(0.02);
        return QList<std::uint32_t>{d.inputCounters->counter(platform::InputEventType::keyDown),
                                    d.inputCounters->counter(platform::InputEventType::leftMouseDown),
                                    d.inputCounters->counter(platform::InputEventType::rightMouseDown),
                                    d.inputCounters->counter(platform::InputEventType::otherMouseDown)};
    };
    const auto start = counters();
    ASSERT_TRUE(simulateUserKey());
    const auto afterKey = counters();
    EXPECT_NE(afterKey[0], start[0]);
    EXPECT_EQ(countersFromAnotherProcess(), afterKey);
    ASSERT_TRUE(simulateUserClick(3));
    const auto afterClick = counters();
    EXPECT_EQ(afterClick[0], afterKey[0]);
    EXPECT_NE(afterClick[2], afterKey[2]);
    EXPECT_EQ(countersFromAnotherProcess(), afterClick);
}

TEST(DesktopPasteboard, PromisedTextIsProducedWhenPastedAndCarriesTheConcealmentMarkers) {
    Target target({Toolkit::gtk,
                   QStringLiteral("paste here: X"),
                   {},
                   QStringLiteral("entry"),
                   QStringLiteral("X"),
                   false});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(target.bringToFront());
    auto d = desktop();
    const auto before = d.pasteboard->changeCount();
    d.pasteboard->clearContents();
    EXPECT_GT(d.pasteboard->changeCount(), before);
    int provided = 0;
    platform::PasteboardItem item;
    item.data = {{platform::pasteboard::ConcealedType, {}}, {platform::pasteboard::TransientType, {}}};
    item.promisedTypes = {platform::pasteboard::StringType};
    item.provider = [&](const QString& type) {
        ++provided;
        return type == platform::pasteboard::StringType ? kReplacement.toUtf8() : QByteArray();
    };
    ASSERT_TRUE(d.pasteboard->writeItems({item}));
    EXPECT_EQ(provided, 0);

    auto probe =
        runProgram(testBinary(QStringLiteral("quenmar_desktop_probe")), {QStringLiteral("clipboard")});
    ASSERT_TRUE(probe);
    const QString out = QString::fromUtf8(probe->out);
    EXPECT_TRUE(out.contains(QStringLiteral("x-kde-passwordManagerHint\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("application/x-copyq-hidden\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(platform::pasteboard::ConcealedType)) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("text=") + kReplacement)) << out.toStdString();
    EXPECT_EQ(provided, 1);

    ASSERT_TRUE(d.keyEvents->postKeyPress(platform::keycode::V, platform::keyflag::Command, std::nullopt));
    EXPECT_TRUE(target.waitForText(QStringLiteral("paste here: ") + kReplacement, false));
    EXPECT_EQ(provided, 1);  // produced once, kept for later readers
}

TEST(DesktopPasteboard, ContentsOfAnOwnerThatExitedStayOnTheClipboardWhileNoOneElseTakesIt) {
    auto d = desktop();
    int previousKeeper = 0;
    for (const QString& text : {QStringLiteral("kept \u00e9 text"), QStringLiteral("kept again")}) {
        const auto before = d.pasteboard->changeCount();
        const QString probe = testBinary(QStringLiteral("quenmar_desktop_probe"));
        auto run = runProgram(probe, {QStringLiteral("own-clipboard"), text});
        ASSERT_TRUE(run);
        EXPECT_EQ(run->exitCode, 0);
        EXPECT_TRUE(waitUntil([&] { return d.pasteboard->changeCount() != before; }));
        EXPECT_EQ(d.pasteboard->string(), text);
        const auto types = d.pasteboard->itemTypes();
        ASSERT_EQ(types.size(), 1);
        EXPECT_TRUE(types[0].contains(platform::pasteboard::StringType));
        EXPECT_EQ(d.pasteboard->data(0, platform::pasteboard::StringType), text.toUtf8());
        // A busy program pasting late asks with the time of a key pressed before the keeper took over.
        const auto early = runProgram(probe, {QStringLiteral("clipboard-asked-early")});
        ASSERT_TRUE(early);
        EXPECT_EQ(early->exitCode, 0) << "the keeper refused a request stamped before it took the clipboard";
        EXPECT_EQ(QString::fromUtf8(early->out).trimmed(), QStringLiteral("text=") + text);

        // One keeper at a time (the one before ended when the new owner took the clipboard), holding
        // nothing of the process it came from: its own display connection and its signals only.
        QList<int> keepers;
        ASSERT_TRUE(waitUntil([&] {
            keepers = clipboardKeepers();
            return keepers.size() == 1;
        }));
        const int keeper = keepers.first();
        EXPECT_NE(keeper, previousKeeper);
        previousKeeper = keeper;
        EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(keeper)).symLinkTarget(), QStringLiteral("/"));
        QStringList open;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(keeper);
        const auto kinds = QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System;
        for (const QString& fd : QDir(fds).entryList(kinds)) {
            const QString target = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
            open << fd + QLatin1Char('=') + target.section(QLatin1Char('/'), -1);
        }
        open.sort();
        // Standard input, output and error, its ending signals, and the display.
        ASSERT_EQ(open.size(), 5) << open.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(open.mid(0, 3), (QStringList{"0=null", "1=null", "2=null"}));
        EXPECT_EQ(open[3], QStringLiteral("3=anon_inode:[signalfd]"));
        EXPECT_TRUE(open[4].startsWith(QLatin1String("4=socket:"))) << open[4].toStdString();
    }
    // Taking the clipboard ends the keeper.
    d.pasteboard->clearContents();
    EXPECT_TRUE(waitUntil([&] { return clipboardKeepers().isEmpty(); }));
}

}  // namespace
