/*
 * Keeps keychain items in a map keyed by service and account and answers with the platform's
 * status codes. The keychain operations take the same steps in the same order: build the call
 * record, run the hook, lock, log the call, use up a queued failure if there is one, and only then
 * touch the items. A call that fails by script is therefore still logged. The test's own methods
 * for seeding and inspecting take the same lock but run no hook and log nothing.
 */
#include "support/FakeKeychain.h"

namespace quenmar::testing {

using namespace platform;

// Takes the oldest queued status, or gives nothing when the operation has no queue or an empty
// one. It changes failures_ without locking, so the caller must hold mutex_; that mutex is not
// recursive, and locking here would deadlock.
std::optional<OSStatus> FakeKeychain::injected(Operation operation) {
    auto queue = failures_.find(operation);
    if (queue == failures_.end() || queue->second.empty()) return std::nullopt;
    const OSStatus status = queue->second.front();
    queue->second.pop_front();
    return status;
}

void FakeKeychain::record(const Call& call) {
    calls_.append(call);
}

void FakeKeychain::setBeforeCall(std::function<void(const Call&)> hook) {
    beforeCall_ = std::move(hook);
}

OSStatus FakeKeychain::add(const KeychainItem& item) {
    const Call call{Operation::add, item.service, item.account};
    // The hook comes before the lock so that it can call put() or item() without blocking itself.
    // What it changes is already seen by this same call.
    if (beforeCall_) beforeCall_(call);
    std::lock_guard guard(mutex_);
    record(call);
    if (auto status = injected(Operation::add)) return *status;
    const Key key{item.service, item.account};
    // An existing pair is left as it is, whereas put() overwrites it.
    if (items_.contains(key)) return errSecDuplicateItem;
    items_[key] = item;
    return errSecSuccess;
}

KeychainCopyResult FakeKeychain::copy(const QString& service, const QString& account, bool withData,
                                      KeychainInteraction interaction) {
    const Call call{Operation::copy, service, account, withData, interaction};
    if (beforeCall_) beforeCall_(call);
    std::lock_guard guard(mutex_);
    record(call);
    if (auto status = injected(Operation::copy)) return {*status, std::nullopt};
    const auto found = items_.find({service, account});
    if (found == items_.end()) return {errSecItemNotFound, std::nullopt};
    // A copy is trimmed, so leaving out the data for this caller keeps the stored item whole.
    KeychainItem item = found->second;
    if (!withData) item.data.reset();
    return {errSecSuccess, item};
}

OSStatus FakeKeychain::update(const QString& service, const QString& account,
                              const KeychainChanges& changes) {
    const Call call{Operation::update, service, account};
    if (beforeCall_) beforeCall_(call);
    std::lock_guard guard(mutex_);
    record(call);
    if (auto status = injected(Operation::update)) return *status;
    const auto found = items_.find({service, account});
    if (found == items_.end()) return errSecItemNotFound;
    // Only the fields set in the changes are replaced: a change with just a label keeps the stored
    // data and generic.
    if (changes.data) found->second.data = changes.data;
    if (changes.label) found->second.label = changes.label;
    if (changes.generic) found->second.generic = changes.generic;
    return errSecSuccess;
}

OSStatus FakeKeychain::remove(const QString& service, const QString& account) {
    const Call call{Operation::remove, service, account};
    if (beforeCall_) beforeCall_(call);
    std::lock_guard guard(mutex_);
    record(call);
    if (auto status = injected(Operation::remove)) return *status;
    return items_.erase({service, account}) > 0 ? errSecSuccess : errSecItemNotFound;
}

KeychainListResult FakeKeychain::list(const QString& service, bool withData,
                                      KeychainInteraction interaction) {
    const Call call{Operation::list, service, {}, withData, interaction};
    if (beforeCall_) beforeCall_(call);
    std::lock_guard guard(mutex_);
    record(call);
    if (auto status = injected(Operation::list)) return {*status, {}};
    KeychainListResult result;
    // The map is sorted by service and then account, so the results come in account order whatever
    // the order of adding.
    for (const auto& [key, stored] : items_) {
        if (key.first != service) continue;
        KeychainItem item = stored;
        if (!withData) item.data.reset();
        result.items.append(item);
    }
    // No match is reported as errSecItemNotFound, not as success with an empty list.
    if (result.items.isEmpty()) result.status = errSecItemNotFound;
    return result;
}

void FakeKeychain::failNext(Operation operation, OSStatus status) {
    std::lock_guard guard(mutex_);
    failures_[operation].push_back(status);
}

void FakeKeychain::put(const KeychainItem& item) {
    std::lock_guard guard(mutex_);
    items_[{item.service, item.account}] = item;
}

std::optional<KeychainItem> FakeKeychain::item(const QString& service, const QString& account) const {
    std::lock_guard guard(mutex_);
    const auto found = items_.find({service, account});
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

int FakeKeychain::itemCount() const {
    std::lock_guard guard(mutex_);
    return int(items_.size());
}

QList<FakeKeychain::Call> FakeKeychain::calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
}

int FakeKeychain::callCount(Operation operation) const {
    std::lock_guard guard(mutex_);
    int count = 0;
    for (const Call& call : calls_) count += call.operation == operation ? 1 : 0;
    return count;
}

void FakeKeychain::clearCalls() {
    std::lock_guard guard(mutex_);
    calls_.clear();
}

}  // namespace quenmar::testing
