// What the General tab shows is what Save keeps: every control driven through its real widget (typed,
// pasted, chosen from a list's popup, completed, toggled by click or Space, stepped with the arrow keys),
// then Save, then what was stored compared with what the screen showed, then the window opened again
// showing the same.

#include "SettingsWindowRig.h"
#include "app/config/DiagnosticLog.h"
#include "support/LocalHttpServer.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>

#include <ostream>

// Values in failures as JSON, not as bytes.
inline void PrintTo(const QJsonValue& value, std::ostream* os) {
    *os << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

namespace quenmar::test {
namespace {

using enum SettingsControl;

// What a control shows: a switch's state, a pop-up's chosen value, a field's or a typed box's text.
QJsonValue shown(QWidget* widget) {
    if (auto* box = qobject_cast<QCheckBox*>(widget)) return box->isChecked();
    if (auto* popup = qobject_cast<QComboBox*>(widget))
        return popup->isEditable() ? popup->currentText() : popup->currentData().toString();
    if (auto* field = qobject_cast<QLineEdit*>(widget)) return field->text();
    ADD_FAILURE() << "no value shown by " << widget->objectName().toStdString();
    return {};
}

class SettingsFormUiTest : public SettingsWindowRig {
protected:
    // One control: how the user changes it, what it then shows, and what Save kept of it.
    struct Step {
        SettingsControl control;
        std::function<void(QWidget*)> drive;
        QJsonValue expected;
        std::function<QJsonValue()> kept;
        // The API key is never shown again once stored.
        bool blankWhenReopened = false;
    };

    QJsonValue stored(const QString& key) const { return defaults.userValue(key).value_or(QJsonValue()); }
    QJsonValue storedText(const QString& key) const {
        const QJsonValue value = stored(key);
        return value.isDouble() ? QJsonValue(QString::number(value.toDouble())) : value;
    }

    // Selects what the field holds and types over it, as a person would.
    static void type(QWidget* widget, const QString& text) {
        QLineEdit* field = qobject_cast<QLineEdit*>(widget);
        if (auto* box = qobject_cast<QComboBox*>(widget)) field = box->lineEdit();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    static void paste(QWidget* widget, const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    }
    static void click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
    }
    // Opens the box's list and clicks the item with this title.
    static void chooseFromList(QWidget* widget, const QString& title) {
        auto* box = qobject_cast<QComboBox*>(widget);
        ASSERT_NE(box, nullptr);
        const int row = box->findText(title);
        ASSERT_GE(row, 0) << title.toStdString();
        box->showPopup();
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(list->isVisible());
        const QRect item = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
        settle();
        EXPECT_FALSE(list->isVisible());
    }

    void testConnection() {
        widget<QPushButton>(testButton)->click();
        const QDeadlineTimer deadline(kConnectionTestWaitMilliseconds);
        while (controller().isTestingConnection() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        settle();
    }

    // Drives every step, saves, and checks each control against the store and the reopened window.
    void run(const QList<Step>& steps) {
        QMap<SettingsControl, QJsonValue> screen;
        for (const Step& step : steps) {
            SCOPED_TRACE(rawValue(step.control).toStdString());
            QWidget* control = widget<QWidget>(step.control);
            step.drive(control);
            settle();
            screen[step.control] = shown(control);
            EXPECT_EQ(screen[step.control], step.expected) << "the drive did not change what is shown";
        }
        widget<QPushButton>(saveButton)->click();
        const QDeadlineTimer deadline(5000);
        while (window->isVisible() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(window->isVisible()) << widget<QWidget>(statusLabel)->accessibleName().toStdString();
        for (const Step& step : steps) {
            SCOPED_TRACE(rawValue(step.control).toStdString());
            EXPECT_EQ(step.kept(), screen[step.control]) << "kept is not what the screen showed";
        }
        controller().show(SettingsTab::general);
        settle();
        for (const Step& step : steps) {
            SCOPED_TRACE(rawValue(step.control).toStdString());
            const QJsonValue again = shown(widget<QWidget>(step.control));
            EXPECT_EQ(again, step.blankWhenReopened ? QJsonValue(QString()) : screen[step.control]);
        }
    }

    LocalHttpServer server;
};

TEST_F(SettingsFormUiTest, EveryControlOfTheGeneralTabKeepsWhatItShows) {
    server.reply("/api/tags", 200, R"({"models":[{"name":"gemma3"},{"name":"llama3"},{"name":"qwen3"}]})");
    server.reply("/api/ps", 200, R"({"models":[{"name":"gemma3"},{"name":"llama3"},{"name":"qwen3"}]})");
    const QString endpoint = server.url("/api/chat").toString();
    QTemporaryFile certificate;
    ASSERT_TRUE(certificate.open());
    build();
    controller().show(SettingsTab::general);
    settle();

    // Ollama, with the list of models loaded by the test.
    const auto on = [](QWidget* box) { return qobject_cast<QCheckBox*>(box)->isChecked(); };
    const QList<Step> ollama = {
        {endpointField, [&](QWidget* w) { type(w, endpoint); }, endpoint,
         [&] { return stored("ollamaURL"); }},
        {trustedCAField, [&](QWidget* w) { type(w, certificate.fileName()); }, certificate.fileName(),
         [&] { return stored("tlsTrustedCA"); }},
        {remoteCheckbox, click, true, [&] { return stored("allowRemoteOllama"); }},
        {modelField,
         [&](QWidget* w) {
             testConnection();
             chooseFromList(w, "llama3");
         },
         "llama3", [&] { return stored("model"); }},
        {timeoutField, [](QWidget* w) { type(w, "45000"); }, "45000",
         [&] { return storedText("timeoutMilliseconds"); }},
        {temperatureField, [](QWidget* w) { type(w, "0.4"); }, "0.4",
         [&] { return storedText("temperature"); }},
        {contextTokensField, [](QWidget* w) { paste(w, "8192"); }, "8192",
         [&] { return storedText("contextTokens"); }},
        {webSearchCheckbox, click, true, [&] { return stored("plainAgentWebEnabled"); }},
        {webApprovalCheckbox,
         [](QWidget* w) {
             w->setFocus();
             QTest::keyClick(w, Qt::Key_Space);
         },
         false, [&] { return stored("plainAgentWebApproval"); }},
        {webSearchURLField, [](QWidget* w) { type(w, "http://127.0.0.1:8899"); }, "http://127.0.0.1:8899",
         [&] { return stored("plainAgentWebURL"); }},
        {streamAnswerCheckbox, click, false, [&] { return stored("plainAgentStream"); }},
        {hotKeyPopup, [](QWidget* w) { chooseFromList(w, QStringLiteral("Ctrl+Alt+R")); }, "controlOptionR",
         [&] { return stored("hotKey"); }},
        {accentPopup,
         [](QWidget* w) {
             w->setFocus();
             QTest::keyClick(w, Qt::Key_Down);
             QTest::keyClick(w, Qt::Key_Down);
         },
         "teal", [&] { return stored("assistAccentColour"); }},
        {clipboardFallbackCheckbox, click, false, [&] { return stored("allowClipboardFallback"); }},
        {surroundingTextCheckbox, click, true, [&] { return stored("sendsSurroundingText"); }},
        {extensionsCheckbox, click, false, [&] { return stored("extensionsEnabled"); }},
        {siteCheckCheckbox, click, false, [&] { return stored("checksQuenmarSite"); }},
        {diagnosticsCheckbox, click, true, [] { return QJsonValue(DiagnosticLog::isEnabled()); }},
        {launchAtLoginCheckbox, click, true,
         [&] { return QJsonValue(loginService->state == platform::LoginItemStatus::enabled); }},
        {notifyCheckbox, click, false, [&] { return stored("notifyWhenWorkFinishes"); }},
        {notifyQuestionCheckbox, click, true, [&] { return stored("includeQuestionInNotifications"); }},
    };
    ASSERT_FALSE(on(widget<QWidget>(remoteCheckbox)));
    run(ollama);

    // A completion the box offers and the user accepts.
    testConnection();
    run({{modelField,
          [](QWidget* w) {
              type(w, "qw");
              QTest::keyClick(qobject_cast<QComboBox*>(w)->lineEdit(), Qt::Key_End);
          },
          "qwen3", [&] { return stored("model"); }}});

    // Another provider, chosen from its list: its endpoint, the key switch and a key.
    dialogs.answerNextAlert(0);  // the endpoint's consent, asked once
    run({
        {providerPopup, [](QWidget* w) { chooseFromList(w, "OpenAI-compatible"); }, "openai",
         [&] { return stored("provider"); }},
        {endpointField, [](QWidget* w) { type(w, "https://gateway.example.com/v1/responses"); },
         "https://gateway.example.com/v1/responses", [&] { return stored("ollamaURL"); }},
        {authenticationCheckbox, click, true, [&] { return stored("authenticateWithAPIKey"); }},
        {apiKeyField, [](QWidget* w) { type(w, "sk-typed"); }, "sk-typed",
         [&] { return QJsonValue(apiKeys->keys[AIProvider::openAI]); }, true},
        {modelField, [](QWidget* w) { type(w, "gpt-corp"); }, "gpt-corp", [&] { return stored("model"); }},
    });

    // The Anthropic workspace.
    dialogs.answerNextAlert(0);
    apiKeys->keys[AIProvider::anthropic] = "sk-ant";
    run({
        {providerPopup,
         [](QWidget* w) {
             w->setFocus();
             QTest::keyClick(w, Qt::Key_Down);
         },
         "anthropic", [&] { return stored("provider"); }},
        {workspaceIDField, [](QWidget* w) { type(w, "wrkspc_corp"); }, "wrkspc_corp",
         [&] { return stored("anthropicWorkspaceID"); }},
    });
}

}  // namespace
}  // namespace quenmar::test
