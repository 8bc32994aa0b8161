#pragma once

// An in-memory keychain for tests. Records every call and can be told to answer the next call of an
// operation with a given status instead (for example "the next copy answers -25308").

#include "platform/Keychain.h"

#include <QList>
#include <QMap>
#include <QPair>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace quenmar::testing {

class FakeKeychain final : public platform::Keychain {
public:
    enum class Operation { add, copy, update, remove, list };

    struct Call {
        Operation operation;
        QString service;
        QString account;  // empty for list
        // copy and list only
        bool withData = false;
        platform::KeychainInteraction interaction = platform::KeychainInteraction::allowed;
    };

    platform::OSStatus add(const platform::KeychainItem& item) override;
    platform::KeychainCopyResult copy(const QString& service, const QString& account, bool withData,
                                      platform::KeychainInteraction interaction) override;
    platform::OSStatus update(const QString& service, const QString& account,
                              const platform::KeychainChanges& changes) override;
    platform::OSStatus remove(const QString& service, const QString& account) override;
    platform::KeychainListResult list(const QString& service, bool withData,
                                      platform::KeychainInteraction interaction) override;

    // Runs at the start of every call, on the caller's thread and outside the keychain's own lock (for
    // example to hold a call up the way an unlock prompt would). Set it before calls are made.
    void setBeforeCall(std::function<void(const Call&)> hook);
    // The next call of `operation` answers `status` and changes nothing; queued answers are used in order.
    void failNext(Operation operation, platform::OSStatus status);
    // Puts an item in place directly (no call is recorded).
    void put(const platform::KeychainItem& item);
    // The stored item, with its data.
    std::optional<platform::KeychainItem> item(const QString& service, const QString& account) const;
    int itemCount() const;

    QList<Call> calls() const;
    int callCount(Operation operation) const;
    void clearCalls();

private:
    using Key = QPair<QString, QString>;
    std::optional<platform::OSStatus> injected(Operation operation);
    void record(const Call& call);

    mutable std::mutex mutex_;
    std::map<Key, platform::KeychainItem> items_;
    std::map<Operation, std::deque<platform::OSStatus>> failures_;
    QList<Call> calls_;
    std::function<void(const Call&)> beforeCall_;
};

}  // namespace quenmar::testing
