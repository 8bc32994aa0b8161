// A settings file written by an earlier version, an administrator's file and the environment read into the
// same configuration and the same locks; saving writes the file back key for key.

#include "app/config/AppConfigurationStore.h"
#include "app/config/AppSettingsTable.h"
#include "platform/linux/FilePreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quenmar;
using quenmar::platform::FilePreferences;

namespace {

// Every user key with a value other than its default, as the store wrote it.
constexpr const char* kStoredFile = R"({
    "allowClipboardFallback": false,
    "allowRemoteOllama": true,
    "anthropicWorkspaceID": "ws-7",
    "authenticateWithAPIKey": true,
    "checksQuenmarSite": false,
    "cloudConsentEndpoint": "https://models.example.test/v1/responses",
    "cloudConsentProvider": "openai",
    "contextTokens": 8192,
    "hotKey": "controlShiftR",
    "metricEmbeddingModel": "embed-2",
    "metricEmbeddingProvider": "builtin",
    "metricEmbeddingURL": "http://127.0.0.1:9000/embed",
    "model": "model-7",
    "ollamaURL": "https://models.example.test/v1/responses",
    "provider": "openai",
    "sendsSurroundingText": true,
    "temperature": 0.7,
    "temperatureUsesDefault": false,
    "timeoutMilliseconds": 45000
})";

AppConfiguration storedConfiguration() {
    AppConfiguration c;
    c.provider = AIProvider::openAI;
    c.ollamaURL = QStringLiteral("https://models.example.test/v1/responses");
    c.model = QStringLiteral("model-7");
    c.allowRemoteOllama = true;
    c.timeoutMilliseconds = 45000;
    c.temperature = 0.7;
    c.contextTokens = 8192;
    c.metricEmbeddingURL = QStringLiteral("http://127.0.0.1:9000/embed");
    c.metricEmbeddingModel = QStringLiteral("embed-2");
    c.metricEmbeddingProvider = QStringLiteral("builtin");
    c.hotKey = HotKeyChoice::controlShiftR;
    c.authenticateWithAPIKey = true;
    c.cloudConsentProvider = AIProvider::openAI;
    c.cloudConsentEndpoint = c.ollamaURL;
    c.anthropicWorkspaceID = QStringLiteral("ws-7");
    c.allowClipboardFallback = false;
    c.sendsSurroundingText = true;
    c.checksQuenmarSite = false;
    return c;
}

class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString userFile() const { return dir.filePath(QStringLiteral("config/Quenmar/settings.json")); }
    QString managedFile() const { return dir.filePath(QStringLiteral("etc/managed.json")); }

    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QJsonObject userObject() const {
        QFile file(userFile());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir dir;
};

struct Locks {
    bool clipboardFallback;
    bool surroundingText;
    bool siteChecks;
    bool operator==(const Locks&) const = default;
};

Locks locks(const AppConfigurationStore& store) {
    const auto locked = [&store](const char* key) {
        return store.isLocked(*switchSetting(QString::fromLatin1(key)));
    };
    return {locked("allowClipboardFallback"), locked("sendsSurroundingText"), locked("checksQuenmarSite")};
}

}  // namespace

TEST_F(StoredSettingsTest, AnEarlierFileLoadsAndSavesBackUnchanged) {
    write(userFile(), kStoredFile);
    {
        FilePreferences prefs(userFile(), managedFile());
        AppConfigurationStore store(prefs, QProcessEnvironment());
        EXPECT_EQ(store.load(), storedConfiguration());
        EXPECT_EQ(locks(store), (Locks{false, false, false}));
        EXPECT_TRUE(store.managedSnapshot().isEmpty());
    }

    // Saved into an empty file, the same configuration gives the same keys and values.
    QFile::remove(userFile());
    {
        FilePreferences prefs(userFile(), managedFile());
        AppConfigurationStore(prefs, QProcessEnvironment()).save(storedConfiguration());
    }
    EXPECT_EQ(userObject(), QJsonDocument::fromJson(kStoredFile).object());

    // Without a temperature the file says so rather than dropping the key alone.
    AppConfiguration withoutTemperature = storedConfiguration();
    withoutTemperature.temperature.reset();
    {
        FilePreferences prefs(userFile(), managedFile());
        AppConfigurationStore(prefs, QProcessEnvironment()).save(withoutTemperature);
    }
    const QJsonObject saved = userObject();
    EXPECT_FALSE(saved.contains(QStringLiteral("temperature")));
    EXPECT_EQ(saved.value(QStringLiteral("temperatureUsesDefault")), QJsonValue(true));
}

TEST_F(StoredSettingsTest, AdministratorAndEnvironmentWinOverTheFileAndLockTheirSwitches) {
    write(userFile(), kStoredFile);
    write(managedFile(), R"({"allowClipboardFallback": true, "timeoutMilliseconds": 60000,
                             "extensionsEnabled": false, "model": "managed-model"})");
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QUENMAR_SEND_SURROUNDING_TEXT"), QStringLiteral("off"));
    // Not a recognised boolean: the stored value holds and the switch is not locked.
    environment.insert(QStringLiteral("QUENMAR_CHECK_FOR_UPDATES"), QStringLiteral("maybe"));
    // Stored values come before these.
    environment.insert(QStringLiteral("QUENMAR_TIMEOUT_MS"), QStringLiteral("5000"));
    environment.insert(QStringLiteral("QUENMAR_ALLOW_REMOTE_OLLAMA"), QStringLiteral("false"));

    FilePreferences prefs(userFile(), managedFile());
    AppConfigurationStore store(prefs, environment);
    AppConfiguration expected = storedConfiguration();
    expected.allowClipboardFallback = true;
    expected.timeoutMilliseconds = 60000;
    expected.extensionsEnabled = false;
    expected.model = QStringLiteral("managed-model");
    expected.sendsSurroundingText = false;
    EXPECT_EQ(store.load(), expected);
    EXPECT_EQ(locks(store), (Locks{true, true, false}));
    EXPECT_EQ(store.managedSnapshot(),
              (QMap<QString, QString>{{QStringLiteral("allowClipboardFallback"), QStringLiteral("true")},
                                      {QStringLiteral("timeoutMilliseconds"), QStringLiteral("60000")},
                                      {QStringLiteral("extensionsEnabled"), QStringLiteral("false")},
                                      {QStringLiteral("model"), QStringLiteral("managed-model")}}));

    // Saving what was loaded leaves the locked switches' and the forced keys' stored values alone.
    AppConfiguration changed = store.load();
    changed.allowClipboardFallback = false;
    changed.sendsSurroundingText = true;
    changed.checksQuenmarSite = true;
    store.save(changed);
    prefs.flush();
    const QJsonObject saved = userObject();
    EXPECT_EQ(saved.value(QStringLiteral("allowClipboardFallback")), QJsonValue(false));
    EXPECT_EQ(saved.value(QStringLiteral("sendsSurroundingText")), QJsonValue(true));
    EXPECT_EQ(saved.value(QStringLiteral("checksQuenmarSite")), QJsonValue(true));
    EXPECT_EQ(saved.value(QStringLiteral("model")), QJsonValue(QStringLiteral("model-7")));
    EXPECT_FALSE(saved.contains(QStringLiteral("extensionsEnabled")));

    // With nothing stored, the environment's values apply where a user's would.
    QFile::remove(userFile());
    QFile::remove(managedFile());
    FilePreferences empty(userFile(), managedFile());
    const AppConfiguration fromEnvironment = AppConfigurationStore(empty, environment).load();
    EXPECT_EQ(fromEnvironment.timeoutMilliseconds, 5000);
    EXPECT_FALSE(fromEnvironment.allowRemoteOllama);
    EXPECT_FALSE(fromEnvironment.sendsSurroundingText);
    EXPECT_TRUE(fromEnvironment.checksQuenmarSite);
}
