// The settings window's widgets under its controller: the General tab's grid and its labels, the records
// mirrored into the widgets, the keys, the scrolling of a tall tab, and the pictures of every tab.

#include "SettingsWindowRig.h"
#include "app/config/PlainAgentWebSettings.h"
#include "app/extensions/views/ExtensionTile.h"
#include "app/settings/SettingsTexts.h"
#include "app/settings/views/SettingsGeneralTab.h"
#include "app/ui/ColorRoles.h"
#include "app/ui/views/TonedLabel.h"
#include "support/LocalHttpServer.h"
#include "support/widgets/WindowChecks.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quenmar::test {
namespace {

using enum SettingsTab;

class SettingsWindowUiTest : public SettingsWindowRig {
protected:
    // One screen, its usable area the whole of it unless given.
    void screen(const QRect& frame, std::optional<QRect> available = std::nullopt) {
        screens.all = {{frame, available.value_or(frame)}};
        screens.at = frame.center();
    }
};

// The grid's rows besides the switches of the settings table, a row each. No row for a Dock switch: this
// desktop has no Dock.
const int kRowsBesidesSwitches = 19;

TEST_F(SettingsWindowUiTest, TheGridHasARowPerSwitchWithExtensionsAboveTheUpdateCheck) {
    build();
    const SettingsGeneralTab& tab = *window->generalTab();
    EXPECT_EQ(tab.grid()->rowCount(), kRowsBesidesSwitches + int(switchSettings().size()));
    const auto extensionsRow = tab.row(widget<QCheckBox>(extensionsCheckbox));
    ASSERT_TRUE(extensionsRow);
    EXPECT_EQ(tab.row(widget<QCheckBox>(siteCheckCheckbox)), *extensionsRow + 1);
    EXPECT_EQ(tab.row(widget<QLineEdit>(apiKeyField)), 5);
    EXPECT_EQ(tab.row(widget<QLineEdit>(workspaceIDField)), 6);
    QWidget stranger;
    EXPECT_EQ(tab.row(&stranger), std::nullopt);
}

TEST_F(SettingsWindowUiTest, WithoutExtensionsTheGridHasNoRowForTheirSwitch) {
    extensionsPackaged = false;
    build();
    EXPECT_EQ(window->generalTab()->grid()->rowCount(),
              kRowsBesidesSwitches + int(switchSettings().size()) - 1);
    EXPECT_EQ(window->generalTab()->row(widget<QCheckBox>(extensionsCheckbox)), std::nullopt);
    EXPECT_EQ(window->tabs(), (QList<SettingsTab>{general, conversations}));
}

// A switch of the settings table needs nothing but its row to be in the window: its checkbox, named and
// titled by the row, in the General grid in its place's part, in the table's order.
TEST_F(SettingsWindowUiTest, EverySwitchOfTheTableHasItsCheckboxInTheGrid) {
    build();
    controller().show(general);
    const SettingsGeneralTab& tab = *window->generalTab();
    // The grid row of a control, or of the row's box that holds it (the shortcut shares its row).
    const auto rowHolding = [&](const QWidget* control) {
        for (const QWidget* w = control; w; w = w->parentWidget()) {
            if (const std::optional<int> at = tab.row(w)) return at;
        }
        return std::optional<int>();
    };
    const std::optional<int> endpointRow = rowHolding(widget<QLineEdit>(endpointField));
    const std::optional<int> hotKeyRow = rowHolding(widget<QComboBox>(hotKeyPopup));
    ASSERT_TRUE(endpointRow && hotKeyRow);
    std::map<SwitchPlace, int> last{{SwitchPlace::connection, *endpointRow},
                                    {SwitchPlace::behaviour, *hotKeyRow}};
    for (const auto& [row, which] : switchControls()) {
        SCOPED_TRACE(row->key.toStdString());
        auto* box = widget<QCheckBox>(which);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), row->title);
        EXPECT_FALSE(box->isHidden());
        const std::optional<int> at = tab.row(box);
        ASSERT_TRUE(at);
        EXPECT_GT(*at, last[row->place]);
        last[row->place] = *at;
    }
    EXPECT_LT(last[SwitchPlace::connection], *tab.row(widget<QLineEdit>(apiKeyField)));
}

TEST_F(SettingsWindowUiTest, TheExtensionsTabHostsThePageWhoseTileOpensAPaneInTheWindowAsItStands) {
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
    const QRect tilesFrame = window->geometry();
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
    QWidget* pane = page->paneWidget("pg");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(reads({"pg", "list", "--json"}), 1);
    EXPECT_EQ(window->geometry(), tilesFrame) << "the window keeps its size and place for the pane";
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

// Five hundred knowledge sources whose rows are wider than the list: the list takes the height the window
// leaves the pane, down to the pane's own margin, and a row cut at the right is whole in its tool tip and
// to a screen reader.
TEST_F(SettingsWindowUiTest, ALongSourceListTakesTheHeightThePaneHasAndEachRowIsWholeWhereItIsCut) {
    QJsonArray sources;
    for (int i = 1; i <= 500; ++i) {
        sources.append(QJsonObject{
            {"name", QStringLiteral("runbooks-%1").arg(i, 3, 10, QLatin1Char('0'))},
            {"kind", "documents"},
            {"label", QStringLiteral("Runbooks and postmortems of the platform team, part %1").arg(i)},
            {"documents", 40 + i},
            {"chunks", 900 + i}});
    }
    runner->replies.insert_or_assign(QStringList{"extensions"}, QString::fromUtf8(kCatalogue));
    runner->replies.insert_or_assign(
        QStringList{"knowledge", "list", "--json"},
        QString::fromUtf8(QJsonDocument(QJsonObject{{"sources", sources}}).toJson()));
    runner->replies.insert_or_assign(QStringList{"knowledge", "status", "--json"},
                                     QStringLiteral(R"({"sources":[]})"));
    runner->replies.insert_or_assign(QStringList{"knowledge", "embedding", "show", "--json"},
                                     QStringLiteral(R"({"mode":"bundled"})"));
    build();
    controller().show(extensions);
    settle();
    auto* tile = child<ExtensionTile>(window->extensionsView(), "tile-knowledge");
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
    QWidget* pane = window->extensionsView()->paneWidget("knowledge");
    ASSERT_NE(pane, nullptr);
    auto* list = child<QListWidget>(pane, "sourceList");
    ASSERT_EQ(list->count(), 500);
    saveScreenshots(*window, "settings-knowledge-500-sources");

    const auto* scroll = qobject_cast<const QScrollArea*>(window->page(extensions));
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the screen is tall enough for the pane";
    int lowest = 0;
    for (const QWidget* part : pane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (part->isVisible()) lowest = std::max(lowest, seenOf(part, scroll).bottom());
    }
    EXPECT_LE(scroll->viewport()->height() - 1 - lowest, 40)
        << "empty below the pane's last line; the list is " << list->height() << " high";

    const QFontMetrics metrics(list->font());
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(reader, nullptr);
    for (const int row : {0, 499}) {
        const QListWidgetItem* item = list->item(row);
        SCOPED_TRACE(item->text().toStdString());
        EXPECT_GT(metrics.horizontalAdvance(item->text()), list->viewport()->width()) << "the row is cut";
        EXPECT_EQ(item->toolTip(), item->text());
        QAccessibleInterface* cell = reader->child(row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), item->text());
    }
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
    auto* model = widget<QComboBox>(modelField);
    EXPECT_EQ(model->currentText(), QString("llama3.1:8b"));
    EXPECT_FALSE(model->isEnabled());
    EXPECT_EQ(model->toolTip(), QString("Managed by your administrator."));
    auto* accent = widget<QComboBox>(accentPopup);
    ASSERT_EQ(accent->count(), 7);
    EXPECT_EQ(accent->itemText(0), QString("System (default)"));
    EXPECT_EQ(accent->itemData(2).toString(), QString("teal"));
    EXPECT_EQ(widget<QComboBox>(hotKeyPopup)->itemText(0), QString("Super+Shift+R"));
    EXPECT_EQ(widget<QLineEdit>(timeoutField)->placeholderText(), QString("30000"));
    EXPECT_TRUE(widget<QPushButton>(showLogButton)->isHidden());

    controller().showStatus(ui::StatusText::failure("Enter a model name."));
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
    QTemporaryFile certificate;
    ASSERT_TRUE(certificate.open());
    auto* ca = widget<QLineEdit>(trustedCAField);
    ca->setFocus();
    QTest::keyClicks(ca, " " + certificate.fileName());
    QTest::keyClick(ca, Qt::Key_Return);
    EXPECT_EQ(defaults.userValue("tlsTrustedCA"), QJsonValue(certificate.fileName()));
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

    // Return on a button that has the focus presses that button: Cancel cancels, the info button explains.
    controller().show(general);
    settle();
    auto* cancel = widget<QPushButton>(cancelButton);
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(applied.size(), 2);
    controller().show(general);
    settle();
    auto* info = widget<QToolButton>(streamAnswerInfoButton);
    info->setFocus();
    QTest::keyClick(info, Qt::Key_Return);
    settle();
    auto* explanation = child<QWidget>(window, "explanation");
    EXPECT_TRUE(explanation->isVisible());
    explanation->close();
    EXPECT_TRUE(window->isVisible());
    // On a switch, Return is Save.
    auto* box = widget<QCheckBox>(notifyCheckbox);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(applied.size(), 3);
}

TEST_F(SettingsWindowUiTest, ATallTabScrollsVerticallyOnlyAndTheWindowIsTheScreensHeight) {
    build();
    controller().show(general);
    settle();
    const QRect screen = window->screen()->availableGeometry();
    auto* scroll = window->page(general)->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const int content = window->page(general)->sizeHint().height();
    EXPECT_EQ(window->width(), 560);
    if (content > screen.height()) {
        EXPECT_EQ(window->frameGeometry().height(), screen.height());
        EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    }
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    // The status line and the buttons stay under the scrolled grid, in sight.
    for (SettingsControl control : {statusLabel, cancelButton, saveButton}) {
        QWidget* shown = widget<QWidget>(control);
        EXPECT_FALSE(scroll->isAncestorOf(shown));
        EXPECT_TRUE(window->rect().contains(QRect(shown->mapTo(window, QPoint(0, 0)), shown->size())))
            << rawValue(control).toStdString();
    }
    // Conversations is shorter: the window keeps its size.
    const QRect opened = window->frameGeometry();
    controller().select(conversations);
    settle();
    EXPECT_EQ(window->frameGeometry(), opened);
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
    // A screen tall enough for the whole tab, down to the status line.
    screen(QRect(0, 0, 1440, 1400));
    build(true);
    controller().show(general);
    controller().showStatus(ui::StatusText::failure(
        "Could not register Ctrl+Shift+R (OSStatus -9878). Choose another shortcut."));
    settle();
    EXPECT_FALSE(widget<QLineEdit>(endpointField)->isEnabled());
    saveScreenshots(*window, "settings-managed");
}

TEST_F(SettingsWindowUiTest, ProviderRowsLeaveTheGridAndTheNoticeTakesItsCautionColour) {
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
    // The notice's own caution colour, not the warning orange: brown on the light palette, a light orange
    // on the dark one.
    EXPECT_EQ(notice->palette().color(QPalette::WindowText).name(), QString("#a85700"));
    saveScreenshots(*window->generalTab(), "settings-anthropic");
    window->setPalette(darkPalette());
    settle();
    EXPECT_EQ(notice->palette().color(QPalette::WindowText).name(), QString("#ffb859"));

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
    const QDeadlineTimer deadline(kConnectionTestWaitMilliseconds);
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
        widget<QLabel>(SettingsControl::testResultLabel)->text().startsWith("Connected. Loaded 2 models."));
    saveScreenshots(*window->generalTab(), "settings-models");
}

// Where a widget stands in the window, as the person sees it.
QRect inWindow(const QWidget* widget, const QWidget* window) {
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

TEST_F(SettingsWindowUiTest, ARefusedSaveByReturnMarksTheFieldItNamesAndKeepsTheWindowOpen) {
    screen(QRect(0, 0, 1366, 768));
    build(true);
    controller().show(general);
    settle();
    auto* timeout = widget<QLineEdit>(timeoutField);
    timeout->setFocus();
    QTest::keyClick(timeout, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(timeout, "0");
    window->focusWidget()->clearFocus();
    // Return from another field: the refusal takes the person to the field it names.
    auto* temperature = widget<QLineEdit>(temperatureField);
    temperature->setFocus();
    QTest::keyClick(temperature, Qt::Key_Return);
    settle();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_EQ(window->focusWidget(), timeout);

    const QString reason("Timeout must be between 1,000 and 300,000 milliseconds.");
    auto* problem = child<QLabel>(window, "problemLabel");
    auto* frame = child<QWidget>(window, "problemFrame");
    EXPECT_EQ(problem->text(), reason);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(problem->palette().color(QPalette::WindowText), ui::fixedRed(false));
    // Under the field, in the field's column, and both in sight.
    const QRect field = inWindow(timeout, window);
    const QRect under = inWindow(problem, window);
    EXPECT_GE(under.top(), field.bottom());
    EXPECT_LT(under.top() - field.bottom(), 2 * field.height());
    EXPECT_EQ(under.left(), field.left());
    EXPECT_TRUE(inWindow(frame, window).contains(field));
    auto* scroll = window->page(general)->findChild<QScrollArea*>();
    EXPECT_EQ(seenOf(timeout, scroll).size(), timeout->size());
    EXPECT_EQ(seenOf(problem, scroll).size(), problem->size());
    // The status line says it too, in sight, and a reader hears the field's trouble on it.
    auto* status = widget<QLabel>(statusLabel);
    EXPECT_EQ(status->accessibleName(), reason);
    EXPECT_TRUE(window->rect().contains(inWindow(status, window)));
    EXPECT_EQ(timeout->accessibleDescription(), reason);
    EXPECT_TRUE(window->frameGeometry().height() <= 768);
    saveScreenshots(*window, "settings-refused-save");

    // Mended, the mark goes; Return then saves and closes.
    QTest::keyClick(timeout, Qt::Key_Home);
    QTest::keyClicks(timeout, "1000");
    settle();
    EXPECT_FALSE(problem->isVisible());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(timeout->accessibleDescription(), QString());
    QTest::keyClick(timeout, Qt::Key_Return);
    EXPECT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first().timeoutMilliseconds, 10000);
    EXPECT_FALSE(window->isVisible());
}

// The test's result stands beside its button, where the person who pressed it looks: a status line that
// readers hear, scrolled wholly into sight once it has its height, also on a page scrolled so that the
// button stood at its foot (a short screen, 1.5 times the font: the result is taller than the button).
// The Model box stands for the selected provider's default model while it is blank: what it shows and what
// a reader hears of it follow the provider.
TEST_F(SettingsWindowUiTest, TheBlankModelBoxSpeaksOfTheSelectedProvidersDefault) {
    build();
    controller().show(general);
    settle();
    auto* provider = widget<QComboBox>(SettingsControl::providerPopup);
    auto* model = widget<QComboBox>(SettingsControl::modelField);
    for (const AIProvider chosen : {AIProvider::openAI, AIProvider::anthropic, AIProvider::ollama}) {
        SCOPED_TRACE(rawValue(chosen).toStdString());
        const int index = provider->findData(rawValue(chosen));
        ASSERT_GE(index, 0);
        provider->setCurrentIndex(index);
        emit provider->activated(index);
        settle();
        model->setEditText({});
        settle();
        EXPECT_EQ(model->lineEdit()->placeholderText(), defaultModel(chosen));
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(model->lineEdit());
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->text(QAccessible::Description), defaultModel(chosen));
    }
}

// Escape with a change not saved: the window stays open, and the line saying how to go on is shown in full,
// in sight and named for a reader, whichever control has the keyboard, and at each press (that a reader is
// told each time is SettingsEscapeDesktopTest's).
TEST_F(SettingsWindowUiTest, EscapeWithAnUnsavedChangeKeepsTheWindowAndSaysSoInSight) {
    build();
    for (const SettingsControl focused : {SettingsControl::timeoutField, SettingsControl::modelField,
                                          SettingsControl::providerPopup, SettingsControl::notifyCheckbox}) {
        SCOPED_TRACE(rawValue(focused).toStdString());
        controller().show(general);
        settle();
        QApplication::setActiveWindow(window);
        auto* timeout = widget<QLineEdit>(timeoutField);
        timeout->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(timeout, "7");
        auto* control = widget<QWidget>(focused);
        control->setFocus(Qt::TabFocusReason);
        settle();
        auto* status = widget<QLabel>(statusLabel);
        for (const char* press : {"first", "again"}) {
            SCOPED_TRACE(press);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            settle();
            ASSERT_TRUE(window->isVisible());
            EXPECT_TRUE(status->isVisible());
            EXPECT_EQ(status->text(), SettingsTexts::escapeKeepsEdits);
            EXPECT_EQ(status->accessibleName(), SettingsTexts::escapeKeepsEdits);
            EXPECT_TRUE(window->rect().contains(inWindow(status, window)));
            EXPECT_GE(status->height(), status->fontMetrics().height());
        }
    }
    saveScreenshots(*window, "settings-escape-unsaved");
}

TEST_F(SettingsWindowUiTest, ATestFailureIsShownBesideTheTestButtonAnnouncedAndWhollyInSight) {
    // Nothing listens on the discard port: the connection is refused.
    defaults.setValue("ollamaURL", "http://127.0.0.1:9/api/chat");
    screen(QRect(0, 0, 1366, 380));
    const ScaledApplicationFont font(1.5);
    build(true);
    controller().show(general);
    settle();
    auto* test = widget<QPushButton>(testButton);
    auto* result = widget<QLabel>(testResultLabel);
    EXPECT_FALSE(result->isVisible()) << "nothing beside the button before a test";
    test->setFocus();
    settle();
    auto* scroll = window->page(general)->findChild<QScrollArea*>();
    scroll->verticalScrollBar()->setValue(test->mapTo(scroll->widget(), QPoint(0, test->height())).y() -
                                          scroll->viewport()->height());
    QTest::keyClick(test, Qt::Key_Space);
    const QDeadlineTimer deadline(kConnectionTestWaitMilliseconds);
    while (controller().isTestingConnection() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    EXPECT_TRUE(result->text().startsWith("Connection failed: ")) << result->text().toStdString();
    EXPECT_TRUE(result->isVisible());
    EXPECT_EQ(seenOf(result, scroll).size(), result->size());
    EXPECT_EQ(seenOf(test, scroll).size(), test->size());
    EXPECT_EQ(window->focusWidget(), test);
    // On the button's line, right of it.
    const QRect button = inWindow(test, window);
    const QRect beside = inWindow(result, window);
    EXPECT_GT(beside.left(), button.right());
    EXPECT_LE(beside.top(), button.center().y());
    EXPECT_GE(beside.bottom(), button.center().y());
    EXPECT_EQ(widget<QLabel>(statusLabel)->text(), QString());
    // A notification, which a reader speaks as it shows, named by what it says; red.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(result);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Notification);
    EXPECT_EQ(accessible->text(QAccessible::Name), result->text());
    auto* line = qobject_cast<ui::StatusLine*>(result);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->toneColour(), ui::fixedRed(false));
    saveScreenshots(*window, "settings-test-failure");
}

// The width a line edit has for its text: its contents less its text margins and the two pixels Qt keeps
// clear either side of the text.
int textRoom(QLineEdit* field) {
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    option.lineWidth =
        field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    return contents.marginsRemoved(field->textMargins()).width() - 4;
}

// At the default font and at one and a half times it, on a 1366 × 768 screen, every placeholder of the
// General and Conversations tabs is shown whole, the API key's and the workspace's too: no field is
// narrower than its hint, which Qt would otherwise cut with "…" (the trusted CA field's, beside its two
// buttons, was).
class SettingsPlaceholdersUiTest : public SettingsWindowRig, public ::testing::WithParamInterface<double> {};

TEST_P(SettingsPlaceholdersUiTest, EveryPlaceholderIsShownWhole) {
    screens.all = {{QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 740)}};
    screens.at = QPoint(683, 370);
    const ScaledApplicationFont font(GetParam());
    defaults.setValue("assistTabs", true);
    defaults.setValue("provider", "anthropic");
    defaults.setValue("authenticateWithAPIKey", true);
    build(true);
    QStringList cut;
    int fields = 0;
    for (const SettingsTab tab : {general, conversations}) {
        controller().show(tab);
        settle();
        for (QLineEdit* field : window->page(tab)->findChildren<QLineEdit*>()) {
            if (!field->isVisibleTo(window) || field->placeholderText().isEmpty()) continue;
            ++fields;
            const int needed = field->fontMetrics().horizontalAdvance(field->placeholderText());
            if (needed > textRoom(field)) {
                const QWidget* named =
                    qobject_cast<QComboBox*>(field->parentWidget()) ? field->parentWidget() : field;
                cut << QStringLiteral("%1: \"%2\" needs %3, has %4")
                           .arg(named->objectName(), field->placeholderText())
                           .arg(needed)
                           .arg(textRoom(field));
            }
        }
    }
    EXPECT_GE(fields, 9);
    EXPECT_EQ(cut, QStringList{});
    EXPECT_TRUE(QRect(0, 0, 1366, 740).contains(window->frameGeometry()));
    if (GetParam() == 1.0) {
        EXPECT_EQ(window->width(), 560);
    }
    controller().show(general);
    settle();
    if (GetParam() > 1.0) saveScreenshots(*window, "settings-placeholders-large");
}

INSTANTIATE_TEST_SUITE_P(FontScales, SettingsPlaceholdersUiTest, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param == 1.0 ? std::string("default") : std::string("larger");
                         });

// One size for every tab, kept while the window is open, so that the tab bar never moves under the pointer;
// a window that cannot grow offers no maximise button.
TEST_F(SettingsWindowUiTest, EveryTabShowsInTheSameFrameAndTheTallestOneFitsWhole) {
    defaults.setValue("assistTabs", true);
    screens.all = {{QRect(0, 0, 1920, 1200), QRect(0, 0, 1920, 1200)}};
    screens.at = QPoint(960, 600);
    build(true);
    EXPECT_TRUE(window->windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    controller().show(conversations);
    settle();
    const QRect opened = window->frameGeometry();
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    for (const SettingsTab tab : {general, extensions, conversations, general}) {
        SCOPED_TRACE(rawValue(tab).toStdString());
        controller().select(tab);
        settle();
        EXPECT_EQ(window->frameGeometry(), opened);
        // A screen this tall shows every tab whole: none scrolls.
        for (const QScrollArea* scroll : window->page(tab)->findChildren<QScrollArea*>())
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    }
    // Not simply the screen's height.
    EXPECT_LT(window->frameGeometry().height(), 1200);
}

// The window on small screens and with larger fonts: it stays in the usable area, the status line and the
// buttons stay in sight, and nothing that cannot wrap is cut.
struct Fit {
    const char* name;
    QRect screen;
    QRect available;
    double fontScale;
    const char* picture;
};

class SettingsWindowFitUiTest : public SettingsWindowRig, public ::testing::WithParamInterface<Fit> {
protected:
    ~SettingsWindowFitUiTest() override { QApplication::setFont(normal); }

    QFont normal = QApplication::font();
};

TEST_P(SettingsWindowFitUiTest, TheWindowStaysInTheUsableAreaWithNothingCut) {
    const Fit& fit = GetParam();
    QFont font = normal;
    font.setPixelSize(qRound(normal.pixelSize() * fit.fontScale));
    QApplication::setFont(font);
    defaults.setValue("assistTabs", true);
    screens.all = {{fit.screen, fit.available}};
    screens.at = fit.available.center();
    build(true);
    for (const SettingsTab tab : {general, conversations}) {
        SCOPED_TRACE(rawValue(tab).toStdString());
        controller().show(tab);
        settle();
        EXPECT_TRUE(fit.available.contains(window->frameGeometry())) << "past the usable area";
        if (fit.fontScale == 1.0) {
            EXPECT_EQ(window->width(), 560);
        }
        // Nothing that cannot wrap is narrower than its text, nor runs out of the window; what wraps is as
        // tall as its lines.
        for (QWidget* text : window->page(tab)->findChildren<QWidget*>()) {
            if (!text->isVisibleTo(window)) continue;
            const std::string name = text->objectName().toStdString() + " " + text->metaObject()->className();
            const auto* label = qobject_cast<QLabel*>(text);
            const auto* box = qobject_cast<QComboBox*>(text);
            if (label && label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
                continue;
            }
            const bool cannotWrap =
                label || qobject_cast<QAbstractButton*>(text) || (box && !box->isEditable());
            // The status line cuts its message itself, the whole of it in its tooltip.
            if (!cannotWrap || text->objectName() == rawValue(statusLabel)) continue;
            EXPECT_GE(text->width(), text->minimumSizeHint().width()) << name;
            EXPECT_LE(inWindow(text, window).right(), window->width() - 1) << name;
        }
        for (const QScrollArea* scroll : window->page(tab)->findChildren<QScrollArea*>())
            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
    }
    controller().show(general);
    settle();
    for (SettingsControl control : {statusLabel, cancelButton, saveButton})
        EXPECT_TRUE(window->rect().contains(inWindow(widget<QWidget>(control), window)))
            << rawValue(control).toStdString();
    if (fit.picture) saveScreenshots(*window, fit.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, SettingsWindowFitUiTest,
    ::testing::Values(
        Fit{"1366x768", QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 740), 1.0, "settings-1366x768"},
        Fit{"1280x720", QRect(0, 0, 1280, 720), QRect(0, 27, 1280, 693), 1.0, nullptr},
        Fit{"1366x768font150", QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 740), 1.5, "settings-font-150"},
        Fit{"1280x720font150", QRect(0, 0, 1280, 720), QRect(0, 27, 1280, 693), 1.5, nullptr}),
    [](const ::testing::TestParamInfo<Fit>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quenmar::test
