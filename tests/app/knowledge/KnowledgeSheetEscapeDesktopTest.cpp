// Escape over a knowledge sheet holding what was typed, on the desktop with its accessibility bridge: the
// line saying why the sheet stays is told to a reader at every press, the same words again too.

#include "app/knowledge/views/KnowledgeConfluenceSheet.h"
#include "app/knowledge/views/KnowledgeSheetWindow.h"
#include "app/knowledge/views/KnowledgeWebsiteSheet.h"

#include "support/FakeExtensionRuns.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace quenmar::test {
namespace knowledge_sheet_escape_desktop_test {
namespace {

// The objects readers are told show (ObjectShow), while it lives.
class ShownToReaders {
public:
    // The list is shared and outlives each object, so it is emptied before the handler goes in;
    // otherwise objects noted for an earlier sheet would still be there.
    ShownToReaders() {
        seen().clear();
        // The handler is a plain function pointer, so the lambda can capture nothing and has to
        // reach the list through the static seen(). It does not pass events on to the previous
        // handler.
        previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::ObjectShow) seen().append(event->object());
        });
    }
    // Puts the earlier handler back, so the recording ends with the scope even when an ASSERT
    // leaves the test early.
    ~ShownToReaders() { QAccessible::installUpdateHandler(previous_); }
    // Holds bare pointers that may outlive their objects: compare them, but do not dereference
    // them.
    static QList<QObject*>& seen() {
        static QList<QObject*> objects;
        return objects;
    }

private:
    QAccessible::UpdateHandler previous_ = nullptr;
};

// Handling one event can post another, so a single pass may not be enough; three rounds let such
// follow-ups run as well.
void settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

TEST(KnowledgeSheetEscapeDesktopTest, EveryEscapeOverWhatWasTypedIsToldToAReader) {
    // The desktop's accessibility is asked for over the bus as the application starts.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "accessibility is off in this session";
    auto runs = std::make_shared<testing::FakeExtensionRuns>();
    FakeDialogs dialogs;
    struct Sheet {
        const char* name;
        // Opening is put off until the loop reaches the sheet, so only one sheet is opened at a
        // time.
        std::function<KnowledgeSheetWindow*()> open;
        QString why;
    };
    const Sheet sheets[] = {
        {"Confluence",
         [&] {
             auto session = std::make_shared<KnowledgeConfluenceSession>(
                 KnowledgeConfluenceSession::Kind::add(), runs, KnowledgeConfluenceForm{});
             return KnowledgeConfluenceSheet::present(session, nullptr, dialogs, {});
         },
         QStringLiteral("The wiki typed here is not added yet: Add and Index adds it, Close discards it.")},
        {"website",
         [&] {
             auto session = std::make_shared<KnowledgeWebsiteSession>(KnowledgeWebsiteSession::Kind::add(),
                                                                      runs, KnowledgeWebsiteForm{}, false);
             return KnowledgeWebsiteSheet::present(session, nullptr, dialogs, {});
         },
         QStringLiteral(
             "The website typed here is not added yet: Add and Index adds it, Close discards it.")},
    };
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        // The pointer turns null if the window is destroyed, which lets the checks after Escape
        // and Close run without touching a dead object.
        QPointer<KnowledgeSheetWindow> window = sheet.open();
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
        auto* name = child<QLineEdit>(window.data(), QStringLiteral("nameField"));
        // The typed name is what makes the sheet hold something; Escape is then pressed in the
        // same field.
        name->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(name, "docs");
        auto* message = child<QLabel>(window.data(), QStringLiteral("messageLabel"));
        // Installed after the typing, so that only what the Escape presses cause is recorded.
        const ShownToReaders told;
        // The second press finds the same words already in the label. Clearing the list first
        // means that its count of 1 must come from a new announcement, not from the first press.
        for (const char* press : {"first", "again"}) {
            SCOPED_TRACE(press);
            told.seen().clear();
            QTest::keyClick(name, Qt::Key_Escape);
            settle();
            ASSERT_TRUE(window && window->isVisible()) << "Escape closed the sheet";
            EXPECT_EQ(message->text(), sheet.why);
            EXPECT_EQ(told.seen().count(message), 1);
        }
        // The answer has to be queued before the click, because the click is what raises the
        // question.
        dialogs.answerNextAlert(QStringLiteral("Discard"));
        child<QPushButton>(window.data(), QStringLiteral("closeButton"))->click();
        settle();
        // Hidden and destroyed both count as closed.
        EXPECT_FALSE(window && window->isVisible()) << "Close left the sheet";
    }
}

}  // namespace
}  // namespace knowledge_sheet_escape_desktop_test
}  // namespace quenmar::test
