#pragma once

// The real settings window under its controller, for widget tests: the window with its Conversations pane
// and the Extensions tab's panes over the fixture's fakes, lookups of its widgets, and waiting for what the
// event loop still has to do.

#include "SettingsFixture.h"
#include "app/conversations/views/ConversationsPane.h"
#include "app/extensions/views/ExtensionsPage.h"
#include "app/settings/views/ExtensionPaneTable.h"
#include "app/settings/views/SettingsWindow.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace quenmar::test {

// The engine's extension catalogue and the PostgreSQL pane's list of connections, for the Extensions tab.
inline const char* const kCatalogue = R"({"extensions":[
  {"command":"pg","label":"PostgreSQL","argument":"<c>","summary":"Ask your databases","sources":["orders"]},
  {"command":"mysql","label":"MySQL","argument":"<c>","summary":"s","sources":[]},
  {"command":"knowledge","label":"Knowledge","argument":"<source>","summary":"s","sources":[]},
  {"command":"security","label":"Security review","argument":"","summary":"s","sources":[]}]})";
inline const char* const kPostgresList =
    R"({"connections":[{"name":"orders","host":"db.example","port":5432,"database":"shop","user":"reader"},)"
    R"({"name":"reporting","host":"10.0.4.12","port":6432,"database":"warehouse","user":"reader"}]})";

// What of the widget the scroll area around it shows.
inline QRect seenOf(const QWidget* widget, const QScrollArea* scroll) {
    const QWidget* viewport = scroll->viewport();
    const QRect place(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    return place.intersected(viewport->rect());
}

class SettingsWindowRig : public ::testing::Test, protected SettingsFixture {
protected:
    ~SettingsWindowRig() override { MenuWindowPresenter::reset(); }

    // With `fakeScreens`, the window stands on the fixture's screens instead of the desktop's.
    SettingsWindow& build(bool fakeScreens = false) {
        realDesktop = true;
        useFakeScreens = fakeScreens;
        // Its questions go to the fixture's dialogs: one nobody scripted fails the test.
        auto* pane = new ConversationsPane(defaults, profileManaged, ConversationsRig::store,
                                           ConversationsAlerts::real(dialogs), queue);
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
    // Opens the Extensions tab with the catalogue and the PostgreSQL pane shown.
    QWidget* openPostgresPane() {
        runner->replies.insert_or_assign(QStringList{"extensions"}, QString::fromUtf8(kCatalogue));
        runner->replies.insert_or_assign(QStringList{"pg", "list", "--json"},
                                         QString::fromUtf8(kPostgresList));
        controller().show(SettingsTab::extensions);
        settle();
        QWidget* tile = child<QWidget>(window->extensionsView(), "tile-pg");
        if (!tile) return nullptr;
        QTest::mouseClick(tile, Qt::LeftButton);
        settle();
        return window->extensionsView()->paneWidget("pg");
    }

    SettingsWindow* window = nullptr;
    QList<QUrl> opened;
};

}  // namespace quenmar::test
