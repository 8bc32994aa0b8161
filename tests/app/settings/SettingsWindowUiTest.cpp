// The settings window's widgets under its controller: the General tab's grid and its labels, the records
// mirrored into the widgets, the keys, the scrolling of a tall tab, and the pictures of every tab.

#include "SettingsFixture.h"
#include "app/config/PlainAgentWebSettings.h"
#include "app/conversations/views/ConversationsPane.h"
#include "app/extensions/views/ExtensionTile.h"
#include "app/settings/SettingsTexts.h"
#include "app/settings/views/ExtensionPaneTable.h"
#include "app/settings/views/SettingsGeneralTab.h"
#include "app/settings/views/SettingsWindow.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/views/MenuWindowPresenter.h"
#include "support/LocalHttpServer.h"
#include "support/widgets/WidgetTesting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace quenmar::test {
namespace {

using enum SettingsTab;

class SettingsWindowUiTest : public ::testing::Test, protected SettingsFixture {
protected:
    ~SettingsWindowUiTest() override { MenuWindowPresenter::reset(); }

    SettingsWindow& build() {
        realDesktop = true;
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

const char* const kCatalogue = R"({"extensions":[
  {"command":"pg","label":"PostgreSQL","argument":"<c>","summary":"Ask your databases","sources":["orders"]},
  {"command":"mysql","label":"MySQL","argument":"<c>","summary":"s","sources":[]},
  {"command":"knowledge","label":"Knowledge","argument":"<source>","summary":"s","sources":[]},
  {"command":"security","label":"Security review","argument":"","summary":"s","sources":[]}]})";
const char* const kPostgresList =
    R"({"connections":[{"name":"orders","host":"db.example","port":5432,"database":"shop","user":"reader"}]})";

TEST_F(SettingsWindowUiTest, TheGridHas26RowsWithExtensionsAboveTheUpdateCheck) {
    build();
    const SettingsGeneralTab& tab = *window->generalTab();
    EXPECT_EQ(tab.grid()->rowCount(), 26);
    const auto extensionsRow = tab.row(widget<QCheckBox>(extensionsCheckbox));
    ASSERT_TRUE(extensionsRow);
    EXPECT_EQ(tab.row(widget<QCheckBox>(siteCheckCheckbox)), *extensionsRow + 1);
    EXPECT_EQ(tab.row(widget<QLineEdit>(apiKeyField)), 5);
    EXPECT_EQ(tab.row(widget<QLineEdit>(workspaceIDField)), 6);
    QWidget stranger;
    EXPECT_EQ(tab.row(&stranger), std::nullopt);
}

TEST_F(SettingsWindowUiTest, WithoutExtensionsTheGridHas25Rows) {
    extensionsPackaged = false;
    build();
    EXPECT_EQ(window->generalTab()->grid()->rowCount(), 25);
    EXPECT_EQ(window->generalTab()->row(widget<QCheckBox>(extensionsCheckbox)), std::nullopt);
    EXPECT_EQ(window->tabs(), (QList<SettingsTab>{general, conversations}));
}

TEST_F(SettingsWindowUiTest, TheExtensionsTabHostsThePageWhoseTileOpensAPaneTheWindowFits) {
    runner->replies.insert_or_assign(QStringList{"extensions"}, QString::fromUtf8(kCatalogue));
    runner->replies.insert_or_assign(QStringList{"pg", "list", "--json"}, QString::fromUtf8(kPostgresList));
    build();
    ExtensionsPage* page = window->extensionsView();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(window->page(extensions)->isAncestorOf(page));
    EXPECT_EQ(window->tabs(), (QList<SettingsTab>{general, extensions, conversations}));
    const auto reads = [this](const QStringList& arguments) {
        return std::ranges::count_if(runner->runs,
                                     [&](const auto& run) { return run.arguments == arguments; });
    };
    EXPECT_EQ(reads({"extensions"}), 0) << "making the window reads nothing";

    controller().show(extensions);
    settle();
    EXPECT_EQ(reads({"extensions"}), 1);
    auto* tile = child<ExtensionTile>(page, "tile-pg");
    ASSERT_NE(tile, nullptr);
    const int tilesHeight = window->height();
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
    QWidget* pane = page->paneWidget("pg");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(reads({"pg", "list", "--json"}), 1);
    EXPECT_NE(window->height(), tilesHeight) << "the window follows the shown pane";
    saveScreenshots(*window, "settings-extensions-postgres");

    // Shown again, the catalogue read refreshes the pane whatever the age of its list.
    controller().show(extensions);
    settle();
    EXPECT_EQ(reads({"extensions"}), 2);
    EXPECT_EQ(reads({"pg", "list", "--json"}), 2);
    // Another tab and back reads the catalogue again; a pane read two seconds ago stays.
    controller().select(general);
    controller().select(extensions);
    settle();
    EXPECT_EQ(reads({"extensions"}), 3);
    EXPECT_EQ(reads({"pg", "list", "--json"}), 2);
}

TEST_F(SettingsWindowUiTest, WithoutExtensionsInTheBuildNoPageIsMadeAndNothingIsRead) {
    extensionsPackaged = false;
    build();
    EXPECT_EQ(controller().extensionsView(), nullptr);
    EXPECT_EQ(window->extensionsView(), nullptr);
    controller().show(general);
    settle();
    EXPECT_TRUE(runner->runs.empty());
}

TEST_F(SettingsWindowUiTest, OnlyTheLabelsWithExplanationsCarryTooltips) {
    using namespace SettingsTexts;
    build();
    EXPECT_EQ(label(trustedCALabel)->toolTip(), trustedCAHelp);
    EXPECT_EQ(label(temperatureLabel)->toolTip(), temperatureHelp);
    EXPECT_EQ(label(contextWindowLabel)->toolTip(), contextTokensHelp);
    EXPECT_EQ(label(searchServiceLabel)->toolTip(), PlainAgentWebSettings::urlHelp());
    for (const QString& plain :
         {aiProviderLabel, endpointLabel, modelLabel, timeoutLabel, globalShortcutLabel, accentColourLabel}) {
        EXPECT_EQ(label(plain)->toolTip(), QString()) << plain.toStdString();
    }
}

TEST_F(SettingsWindowUiTest, TheWidgetsMirrorTheControlsRecords) {
    defaults.force("model", "llama3.1:8b");
    build();
    controller().show(general);
    settle();
    EXPECT_EQ(window->windowTitle(), QString("Quenmar Settings"));
    EXPECT_EQ(widget<QCheckBox>(dockIconCheckbox)->text(), QString("Show Quenmar in the Dock while running"));
    auto* model = widget<QComboBox>(modelField);
    EXPECT_EQ(model->currentText(), QString("llama3.1:8b"));
    EXPECT_FALSE(model->isEnabled());
    EXPECT_EQ(model->toolTip(), QString("Managed by your administrator."));
    auto* accent = widget<QComboBox>(accentPopup);
    ASSERT_EQ(accent->count(), 7);
    EXPECT_EQ(accent->itemText(0), QString("System (default)"));
    EXPECT_EQ(accent->itemData(2).toString(), QString("teal"));
    EXPECT_EQ(widget<QComboBox>(hotKeyPopup)->itemText(0), QString("⌘⇧R"));
    EXPECT_EQ(widget<QLineEdit>(timeoutField)->placeholderText(), QString("30000"));
    EXPECT_TRUE(widget<QPushButton>(showLogButton)->isHidden());

    controller().showStatus("Enter a model name.", true);
    auto* status = widget<QLabel>(statusLabel);
    EXPECT_EQ(status->text(), QString("Enter a model name."));
    EXPECT_EQ(status->palette().color(status->foregroundRole()), ui::fixedRed(false));
    window->setPalette(darkPalette());
    EXPECT_EQ(status->palette().color(status->foregroundRole()), ui::fixedRed(true));

    // What the user changes reaches the controller: the accent is stored at once.
    accent->setCurrentIndex(2);
    emit accent->activated(2);
    EXPECT_EQ(defaults.userValue("assistAccentColour"), QJsonValue("teal"));
}

TEST_F(SettingsWindowUiTest, ReturnSavesEscapeCancelsAndReturnInTheCAFieldStoresThePath) {
    build();
    controller().show(general);
    settle();
    auto* ca = widget<QLineEdit>(trustedCAField);
    ca->setFocus();
    QTest::keyClicks(ca, " /etc/ssl/corp.pem");
    QTest::keyClick(ca, Qt::Key_Return);
    EXPECT_EQ(defaults.userValue("tlsTrustedCA"), QJsonValue("/etc/ssl/corp.pem"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(applied.isEmpty());

    auto* timeout = widget<QLineEdit>(timeoutField);
    timeout->setFocus();
    QTest::keyClick(timeout, Qt::Key_Return);
    EXPECT_EQ(applied.size(), 1);
    EXPECT_FALSE(window->isVisible());

    controller().show(general);
    settle();
    QTest::keyClick(widget<QComboBox>(modelField), Qt::Key_Enter);
    EXPECT_EQ(applied.size(), 2);
    controller().show(general);
    settle();
    QTest::keyClick(widget<QCheckBox>(webSearchCheckbox), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(applied.size(), 2);
}

TEST_F(SettingsWindowUiTest, ATallTabScrollsVerticallyOnlyAndTheWindowIsTheScreensHeight) {
    build();
    controller().show(general);
    settle();
    const QRect screen = window->screen()->availableGeometry();
    auto* page = qobject_cast<QScrollArea*>(window->page(general));
    ASSERT_NE(page, nullptr);
    const int content = page->sizeHint().height();
    EXPECT_EQ(window->width(), 560);
    if (content > screen.height()) {
        EXPECT_EQ(window->frameGeometry().height(), screen.height());
        EXPECT_TRUE(page->verticalScrollBar()->isVisible());
    }
    EXPECT_FALSE(page->horizontalScrollBar()->isVisible());
    EXPECT_EQ(page->horizontalScrollBar()->maximum(), 0);
    // Conversations is shorter: the window follows the tab it shows.
    controller().select(conversations);
    settle();
    EXPECT_LT(window->height(), screen.height());
    EXPECT_EQ(window->tabWidget()->currentWidget(), window->page(conversations));
}

TEST_F(SettingsWindowUiTest, Pictures) {
    defaults.setValue("assistTabs", true);
    defaults.setValue("model", "llama3.1:8b");
    defaults.setValue("tlsTrustedCA", "/etc/ssl/certs/corp-root.pem");
    runner->replies.insert_or_assign(QStringList{"extensions"}, QString::fromUtf8(kCatalogue));
    build();
    controller().show(general);
    settle();
    saveScreenshots(*window, "settings-general");
    controller().select(extensions);
    settle();
    saveScreenshots(*window, "settings-extensions");
    controller().select(conversations);
    settle();
    saveScreenshots(*window, "settings-conversations");
    controller().select(general);

    widget<QToolButton>(streamAnswerInfoButton)->click();
    settle();
    auto* explanation = child<QWidget>(window, "explanation");
    saveScreenshots(*explanation, "settings-stream-info");
    explanation->close();
}

TEST_F(SettingsWindowUiTest, PictureOfManagedSettings) {
    defaults.force("provider", "ollama");
    defaults.force("ollamaURL", "http://10.0.0.2:11434/api/chat");
    defaults.force("model", "llama3.1:70b");
    defaults.force("tlsTrustedCA", "/etc/ssl/certs/corp-root.pem");
    defaults.force("hotKey", "controlShiftR");
    environmentVariable("QUENMAR_CHECK_FOR_UPDATES", "0");
    build();
    controller().show(general);
    controller().showStatus("Could not register ⌃⇧R (OSStatus -9878). Choose another shortcut.", true);
    settle();
    EXPECT_FALSE(widget<QLineEdit>(endpointField)->isEnabled());
    // The whole tab, down to the status line.
    saveScreenshots(*window->generalTab(), "settings-managed");
}

TEST_F(SettingsWindowUiTest, ProviderRowsLeaveTheGridAndTheNoticeTakesTheCautionColour) {
    defaults.setValue("provider", "anthropic");
    defaults.setValue("ollamaURL", "https://api.anthropic.com/v1/messages");
    defaults.setValue("authenticateWithAPIKey", true);
    defaults.setValue("anthropicWorkspaceID", "wrkspc_corp");
    build();
    controller().show(general);
    settle();
    QFormLayout* grid = window->generalTab()->grid();
    const auto rowShown = [&](SettingsControl control) {
        const std::optional<int> row = window->generalTab()->rowOf(control);
        return row && grid->isRowVisible(*row);
    };
    EXPECT_TRUE(rowShown(SettingsControl::apiKeyRow));
    EXPECT_TRUE(rowShown(SettingsControl::workspaceIDRow));
    auto* notice = widget<QLabel>(SettingsControl::privacyLabel);
    EXPECT_TRUE(notice->text().startsWith("External: "));
    EXPECT_EQ(notice->palette().color(QPalette::WindowText), QColor::fromRgbF(0.66f, 0.34f, 0.0f));
    saveScreenshots(*window->generalTab(), "settings-anthropic");
    window->setPalette(darkPalette());
    settle();
    EXPECT_EQ(notice->palette().color(QPalette::WindowText), QColor::fromRgbF(1.0f, 0.72f, 0.35f));

    auto* provider = widget<QComboBox>(SettingsControl::providerPopup);
    provider->setCurrentIndex(0);
    emit provider->activated(0);
    settle();
    EXPECT_FALSE(rowShown(SettingsControl::apiKeyRow));
    EXPECT_FALSE(rowShown(SettingsControl::workspaceIDRow));
    EXPECT_EQ(notice->palette().color(QPalette::WindowText),
              ui::ColorRoles(window->palette()).color(ui::ColorRole::secondaryLabel));
}

TEST_F(SettingsWindowUiTest, PictureOfALoadedModelList) {
    LocalHttpServer server;
    server.reply("/api/tags", 200,
                 R"({"models":[{"name":"gemma3"},{"name":"llama3.1:8b"},{"name":"qwen3"}]})");
    server.reply("/api/ps", 404, "");
    defaults.setValue("ollamaURL", server.url("/api/chat").toString());
    defaults.setValue("model", "llama3.1:8b");
    build();
    controller().show(general);
    settle();
    widget<QPushButton>(SettingsControl::testButton)->click();
    const QDeadlineTimer deadline(10000);
    while (controller().isTestingConnection() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    auto* model = widget<QComboBox>(SettingsControl::modelField);
    EXPECT_EQ(model->count(), 0) << "an unreadable in-memory list leaves the box alone";
    server.reply("/api/ps", 200, R"({"models":[{"name":"llama3.1:8b"},{"name":"qwen3"}]})");
    widget<QPushButton>(SettingsControl::testButton)->click();
    const QDeadlineTimer again(10000);
    while (controller().isTestingConnection() && !again.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    EXPECT_EQ(model->count(), 2);
    EXPECT_EQ(model->currentText(), QString("llama3.1:8b"));
    // Shown as written, not as a mnemonic.
    EXPECT_EQ(widget<QPushButton>(SettingsControl::testButton)->text(), QString("Test && Load Models"));
    EXPECT_TRUE(widget<QLineEdit>(SettingsControl::apiKeyField)->isHidden());
    EXPECT_TRUE(
        widget<QLabel>(SettingsControl::statusLabel)->text().startsWith("Connected. Loaded 2 models."));
    saveScreenshots(*window->generalTab(), "settings-models");
}

}  // namespace
}  // namespace quenmar::test
