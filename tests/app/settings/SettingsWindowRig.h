#pragma once

// The real settings window under its controller, for widget tests: the window with its Conversations pane
// and the Extensions tab's panes over the fixture's fakes, lookups of its widgets, and waiting for what the
// event loop still has to do.

#include "SettingsFixture.h"
#include "app/conversations/views/ConversationsPane.h"
#include "app/settings/views/ExtensionPaneTable.h"
#include "app/settings/views/SettingsWindow.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QLabel>
#include <QUrl>

#include <gtest/gtest.h>

namespace quenmar::test {

class SettingsWindowRig : public ::testing::Test, protected SettingsFixture {
protected:
    ~SettingsWindowRig() override { MenuWindowPresenter::reset(); }

    // With `fakeScreens`, the window stands on the fixture's screens instead of the desktop's.
    SettingsWindow& build(bool fakeScreens = false) {
        realDesktop = true;
        useFakeScreens = fakeScreens;
        auto* pane = new ConversationsPane(defaults, profileManaged, ConversationsRig::store,
                                           ConversationsAlerts{}, queue);
        SettingsWindow::Parts parts;
        parts.extensionsPackaged = extensionsPackaged;
        parts.conversationsPane = pane;
        parts.registerPanes = [this](ExtensionsPage& page, const std::shared_ptr<ExtensionRuns>& runs) {
            registerExtensionPanes(page, {runs, clock, dialogs, [this](const QUrl& url) { opened << url; }},
                                   defaults);
        };
        auto made = std::make_unique<SettingsWindow>(std::move(parts));
        window = made.get();
        make(std::move(made));
        return *window;
    }
    template <typename T>
    T* widget(SettingsControl control) {
        return child<T>(window, rawValue(control));
    }
    QLabel* label(const QString& text) {
        for (QLabel* candidate : window->findChildren<QLabel*>()) {
            if (candidate->text() == text) return candidate;
        }
        ADD_FAILURE() << "no label " << text.toStdString();
        return nullptr;
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    SettingsWindow* window = nullptr;
    QList<QUrl> opened;
};

}  // namespace quenmar::test
