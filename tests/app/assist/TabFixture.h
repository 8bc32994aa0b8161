#pragma once

// The conversations over the tab host in memory: every window's page ("w1", "w2", ... in the order the
// windows were made) lives in `tabHost`, and showing, presenting and closing a window act on it there.

#include "AssistFixture.h"

#include "support/assistwindow/FakeAssistTabHost.h"

namespace quenmar::testing {

class TabFixture : public AssistFixture {
protected:
    TabFixture() {
        conversations->tabHost = &tabHost;
        conversations->sidebarLayout = [this] { return side; };
        const auto make = conversations->makeController;
        conversations->makeController = [this, make] {
            auto window = make();
            attach(static_cast<test::RecordingAssistWindow&>(window->window()));
            return window;
        };
        for (const auto& window : windows)
            attach(static_cast<test::RecordingAssistWindow&>(window->window()));
    }
    ~TabFixture() override {
        conversations->tabHost = nullptr;
        for (const auto& window : windows)
            static_cast<test::RecordingAssistWindow&>(window->window()).host = nullptr;
    }

    void attach(test::RecordingAssistWindow& window) {
        window.host = &tabHost;
        window.windowObject()->setObjectName(QStringLiteral("w%1").arg(++made_));
    }

    // An open chat with something in it, so that the next chat opens a new tab.
    std::shared_ptr<AssistConversation> openTab() {
        const auto conversation = conversations->conversationForNewWork();
        EXPECT_TRUE(conversation);
        if (!conversation) return nullptr;
        AssistSession session;
        session.logSessionKey = QStringLiteral("key");
        conversation->session = session;
        conversation->controller().showChat(QStringLiteral("model"), false, false, nullptr);
        conversations->opened(conversation);
        windowOf(*conversation).hasContent = true;
        return conversation;
    }
    QObject* page(const std::shared_ptr<AssistConversation>& conversation) {
        return conversation->controller().window().windowObject();
    }
    QStringList names(const std::vector<std::shared_ptr<AssistConversation>>& list) {
        QStringList result;
        for (const auto& conversation : list) result << page(conversation)->objectName();
        return result;
    }
    QStringList visiblePages() {
        QStringList result;
        for (const auto& conversation : conversations->all) {
            if (tabHost.isVisible(page(conversation))) result << page(conversation)->objectName();
        }
        return result;
    }
    // Turns the Tabs switch and the layout, then tells the conversations as the application does.
    void switchTo(bool tabsOn, bool sideOn) {
        tabs = tabsOn;
        side = sideOn;
        conversations->settingsChanged();
    }

    bool side = false;
    test::FakeAssistTabHost tabHost;

private:
    int made_ = 0;
};

}  // namespace quenmar::testing
