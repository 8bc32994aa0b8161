/*
 * Sets up the real window and its controller for a test, with fakes in place of preferences,
 * dialogs, delays, the pasteboard, the screens and the window hints. A test acts through the
 * controller, lets queued events run with settle(), and then reads the window, the fakes or the
 * calls recorded by the owner. The default locale and the window presenter are shared by the whole
 * process, so they are set on entry and reset on exit. The owner is attached after the controller
 * exists and is taken away before it goes.
 */
#pragma once

// The real Assist window with its controller, its owner and fakes of what it asks of the desktop.

#include "FakeAssistOwner.h"
#include "FakeAssistScreens.h"

#include "app/assistwindow/views/AssistActivityView.h"
#include "app/assistwindow/views/AssistComposer.h"
#include "app/assistwindow/views/AssistComposerArea.h"
#include "app/assistwindow/views/AssistDraftView.h"
#include "app/assistwindow/views/AssistEvidenceView.h"
#include "app/assistwindow/views/AssistTranscriptView.h"
#include "app/assistwindow/views/AssistWebApprovalView.h"
#include "app/assistwindow/views/AssistWindow.h"
#include "app/rendering/views/AssistMessageView.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "platform/WindowHints.h"
#include "support/FakePasteboard.h"
#include "support/FakePreferences.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

#include <memory>

namespace quenmar::test {

// Keeps each window id in the order of the calls, so a test can tell one request from a repeated
// one.
class FakeWindowHints final : public platform::WindowHints {
public:
    QList<quintptr> allDesktops;
    void showOnAllDesktops(quintptr windowId) override { allDesktops.append(windowId); }
};

struct AssistWindowUiFixture {
    // The locale comes first, so that texts made while the window is built already use English
    // grouping. The presenter is reset before the controller is made, so that windows counted by
    // an earlier test do not show up in this one.
    AssistWindowUiFixture() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        MenuWindowPresenter::reset();
        controller =
            AssistWindow::makeController({defaults, dialogs, &hints, delay.delay(), &pasteboard, &screens});
        // The cast is unchecked and relies on makeController having made an AssistWindow.
        window = &static_cast<AssistWindow&>(controller->window());
        owner = std::make_unique<FakeAssistOwner>(*controller);
    }
    // Runs against the order of construction: the owner was built on a reference to the controller
    // and must go while that is still alive.
    ~AssistWindowUiFixture() {
        owner.reset();
        controller.reset();
        MenuWindowPresenter::reset();
        QLocale::setDefault(QLocale::c());
    }

    AssistWindowController& c() { return *controller; }
    // Four rounds, because handling one event can queue another, such as a layout after a change
    // of text.
    static void settle() {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    }

    // The transcript's views in order: "you:Why?", "quenmar:...", "activity", "draft:...", "evidence",
    // "approval", "logo".
    QStringList outline() const {
        QStringList lines;
        for (QWidget* view : window->transcriptView()->views()) {
            if (auto* message = qobject_cast<AssistMessageView*>(view)) {
                // Indexed by the number of the role, so the order must match the enumeration, and
                // a further role needs an entry here before its messages can be outlined.
                static const char* roles[] = {"you", "quenmar", "note", "output"};
                lines.append(QString(roles[int(message->role())]) + ':' + message->rawText());
            } else if (qobject_cast<AssistActivityView*>(view)) {
                lines.append("activity");
            } else if (auto* draft = qobject_cast<AssistDraftView*>(view)) {
                lines.append("draft:" + draft->draft());
            } else if (qobject_cast<AssistEvidenceView*>(view)) {
                lines.append("evidence");
            } else if (qobject_cast<AssistWebApprovalView*>(view)) {
                lines.append("approval");
            } else if (view->objectName() == "emptyStateLogo") {
                lines.append("logo");
            } else {
                // A view of an unexpected kind is listed by its class name, so it makes a
                // comparison fail instead of being left out unnoticed.
                lines.append(view->metaObject()->className());
            }
        }
        return lines;
    }
    // Searches from the end, so the newest view of the type is found; the result is null when
    // there is none. T needs Q_OBJECT for qobject_cast to work.
    template <typename T>
    T* last() const {
        const QList<QWidget*> views = window->transcriptView()->views();
        for (auto it = views.rbegin(); it != views.rend(); ++it)
            if (auto* found = qobject_cast<T*>(*it)) return found;
        return nullptr;
    }

    // The fakes are declared before the controller that is given them, and so are destroyed after
    // it.
    FakePreferences defaults;
    FakeDialogs dialogs;
    ManualDelay delay;
    FakeWindowHints hints;
    FakePasteboard pasteboard;
    FakeAssistScreens screens;
    std::unique_ptr<AssistWindowController> controller;
    // A typed shortcut to the controller's window, not an owner of it; it is of no use once the
    // controller has been reset.
    AssistWindow* window = nullptr;
    std::unique_ptr<FakeAssistOwner> owner;
};

}  // namespace quenmar::test
