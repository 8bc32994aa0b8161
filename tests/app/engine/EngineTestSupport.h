#pragma once

// Helpers for tests that wait for engine requests completing on background threads.

#include "app/config/APIKeyStoring.h"
#include "app/config/ConnectionSecretStoring.h"
#include "app/config/EmbeddingKeyStoring.h"
#include "app/engine/EngineProcess.h"
#include "app/engine/RewriteRunner.h"
#include "app/extensions/core/SplunkPasswordStoring.h"
#include "fake-engine/FakeEngine.h"
#include "support/FakePreferences.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quenmar::test {

// Collects the values handed to a completion, from any thread. The handlers share the values with the
// collector, so a completion that arrives after a failed wait ended the test writes into live memory.
template <typename T>
class Collected {
public:
    void add(T value) { state_->add(std::move(value)); }
    auto handler() {
        return [state = state_](T value) { state->add(std::move(value)); };
    }
    // Waits until `count` values have arrived; false after the timeout.
    bool waitFor(size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock guard(state_->mutex);
        return state_->changed.wait_for(guard, timeout, [&] { return state_->values.size() >= count; });
    }
    std::vector<T> values() {
        std::lock_guard guard(state_->mutex);
        return state_->values;
    }
    // The first value; a wait that ended without one makes this throw, which fails the test.
    T first() {
        std::lock_guard guard(state_->mutex);
        if (state_->values.empty()) throw std::runtime_error("nothing arrived");
        return state_->values.front();
    }
    size_t size() {
        std::lock_guard guard(state_->mutex);
        return state_->values.size();
    }

private:
    struct State {
        void add(T value) {
            std::lock_guard guard(mutex);
            values.push_back(std::move(value));
            changed.notify_all();
        }
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<T> values;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Sets (or, with no value, removes) a variable of this process's environment for the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<QByteArray> value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

class FakeAPIKeyStore final : public APIKeyStoring {
public:
    Result<std::optional<QString>, APIKeyStoreError> load(AIProvider provider) override {
        std::lock_guard guard(mutex);
        if (failure) return *failure;
        const auto found = keys.find(provider);
        if (found == keys.end()) return std::optional<QString>();
        return std::optional<QString>(found->second);
    }
    Result<void, APIKeyStoreError> save(const QString& key, AIProvider provider) override {
        std::lock_guard guard(mutex);
        keys[provider] = key;
        return {};
    }
    std::mutex mutex;
    std::map<AIProvider, QString> keys;
    std::optional<APIKeyStoreError> failure;
};

// Read off the main thread by the views that only look whether a key is stored.
class FakeEmbeddingKeyStore final : public EmbeddingKeyStoring {
public:
    Result<std::optional<QString>, APIKeyStoreError> load() override {
        std::lock_guard guard(mutex);
        if (failure) return *failure;
        return key;
    }
    Result<void, APIKeyStoreError> save(const QString& value) override {
        std::lock_guard guard(mutex);
        key = value;
        return {};
    }
    Result<void, APIKeyStoreError> remove() override {
        std::lock_guard guard(mutex);
        key.reset();
        return {};
    }
    std::optional<QString> key;
    std::optional<APIKeyStoreError> failure;
    std::mutex mutex;
};

// Fails as the keyring store does: the error names the secret and what was being done with it (a save
// with a locked keyring, a removal it refuses).
class FakeConnectionSecretStore final : public ConnectionSecretStoring {
public:
    using Operation = APIKeyStoreError::Operation;

    Result<std::optional<QString>, APIKeyStoreError> load(const QString& account) override {
        std::lock_guard guard(mutex);
        loads << account;
        if (failingLoads.contains(account))
            return APIKeyStoreError::connectionSecret(-25308, Operation::read, account);
        if (!values.contains(account)) return std::optional<QString>();
        return std::optional<QString>(values.value(account));
    }
    Result<void, APIKeyStoreError> save(const QString& secret, const QString& account) override {
        std::lock_guard guard(mutex);
        saves << account;
        log << QStringLiteral("save ") + account;
        if (failingSaves.contains(account))
            return APIKeyStoreError::connectionSecret(-25308, Operation::keep, account);
        values.insert(account, secret);
        return {};
    }
    Result<void, APIKeyStoreError> remove(const QString& account) override {
        std::lock_guard guard(mutex);
        log << QStringLiteral("remove ") + account;
        if (failingRemovals.contains(account)) {
            return APIKeyStoreError::connectionSecret(-25293, Operation::remove, account);
        }
        values.remove(account);
        return {};
    }
    Result<QMap<QString, QString>, APIKeyStoreError> all() override {
        std::lock_guard guard(mutex);
        if (failAll) return APIKeyStoreError::connectionSecret(-25308, Operation::read, {});
        return values;
    }
    std::mutex mutex;
    QMap<QString, QString> values;
    QStringList failingLoads;
    QStringList failingSaves;
    QStringList loads;  // the accounts asked for, in order
    QStringList failingRemovals;
    QStringList saves;
    QStringList log;  // "save <account>" and "remove <account>", in the order they were asked for
    bool failAll = false;
};

// Splunk logins in memory. With `logTo` its saves and removals ("save login <name>") join that store's
// log, so that one log shows the order of both stores' changes.
class FakeSplunkPasswordStore final : public SplunkPasswordStoring {
public:
    Result<std::optional<StoredSplunkLogin>, APIKeyStoreError> load(const QString& connection) override {
        std::lock_guard guard(mutex);
        if (failure) return *failure;
        const auto found = logins.find(connection);
        if (found == logins.end()) return std::optional<StoredSplunkLogin>();
        return std::optional<StoredSplunkLogin>(found->second);
    }
    Result<void, APIKeyStoreError> save(const QString& password, const SplunkLogin& login) override {
        std::lock_guard guard(mutex);
        note(QStringLiteral("save login ") + login.connection);
        if (failingSaves.contains(QStringLiteral("login ") + login.connection))
            return APIKeyStoreError::keychain(-25299);
        logins[login.connection] = StoredSplunkLogin{login, password};
        return {};
    }
    Result<void, APIKeyStoreError> remove(const QString& connection) override {
        std::lock_guard guard(mutex);
        note(QStringLiteral("remove login ") + connection);
        if (failingRemovals.contains(connection)) return APIKeyStoreError::keychain(-25293);
        logins.erase(connection);
        return {};
    }
    std::mutex mutex;
    std::map<QString, StoredSplunkLogin> logins;
    std::optional<APIKeyStoreError> failure;
    QStringList failingSaves;     // "login <name>"
    QStringList failingRemovals;  // connection names
    FakeConnectionSecretStore* logTo = nullptr;

private:
    void note(const QString& entry) {
        if (!logTo) return;
        std::lock_guard guard(logTo->mutex);
        logTo->log << entry;
    }
};

// A runner that starts the scripted fake engine, with its own project root.
struct FakeEngineRunner {
    FakeEngine engine;
    QTemporaryDir root;
    FakePreferences preferences;
    std::shared_ptr<FakeAPIKeyStore> apiKeys = std::make_shared<FakeAPIKeyStore>();
    std::shared_ptr<FakeSplunkPasswordStore> splunk = std::make_shared<FakeSplunkPasswordStore>();
    std::shared_ptr<FakeConnectionSecretStore> secrets = std::make_shared<FakeConnectionSecretStore>();
    std::shared_ptr<FakeEmbeddingKeyStore> embeddingKeys = std::make_shared<FakeEmbeddingKeyStore>();
    std::shared_ptr<RewriteRunner> runner;

    // For a death test's child, which leaves by _Exit: the folders would otherwise stay behind.
    void removeFiles() {
        engine.removeFiles();
        root.remove();
    }

    explicit FakeEngineRunner(AppConfiguration configuration = {}, EngineLimits limits = {})
        : configuration_(std::move(configuration)), limits_(limits) {
        runner = makeRunner(limits);
    }

    // Replaces the runner with one that adds these to every engine's environment.
    void contribute(EngineEnvironmentContributions contributions) {
        contributions_ = std::move(contributions);
        runner = makeRunner(limits_);
    }

    // Another runner over the same fakes, with its own limits.
    std::shared_ptr<RewriteRunner> makeRunner(EngineLimits limits) {
        RewriteRunner::Dependencies dependencies;
        dependencies.location.packagedEnginePath = FakeEngine::executablePath();
        dependencies.location.projectRoot = root.path();
        dependencies.configuration = configuration_;
        dependencies.preferences = &preferences;
        dependencies.apiKeyStore = apiKeys;
        dependencies.connectionSecrets = secrets;
        dependencies.embeddingKeys = embeddingKeys;
        dependencies.contributions = contributions_;
        dependencies.limits = limits;
        return RewriteRunner::create(std::move(dependencies));
    }

private:
    AppConfiguration configuration_;
    EngineLimits limits_;
    EngineEnvironmentContributions contributions_;
};

// Whether a process has ended: gone, or a zombie that nobody has reaped yet.
inline bool processEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// Waits (really) until the process has ended; false after the timeout.
inline bool waitUntilEnded(qint64 pid, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    QDeadlineTimer deadline(timeout);
    while (!processEnded(pid)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(5);
    }
    return true;
}

// The process id a fake engine's descendant wrote to a file of the fake's folder; 0 when it has not.
inline qint64 writtenPid(const FakeEngine& engine, const QString& name) {
    QFile file(engine.path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toLongLong() : 0;
}

// The standard input of a recorded run, parsed.
inline QJsonObject inputObject(const FakeEngineRun& run) {
    return QJsonDocument::fromJson(run.input.value_or(QByteArray())).object();
}

}  // namespace quenmar::test
