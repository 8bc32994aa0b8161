#pragma once

// Connection secrets kept in memory only; nothing is persisted and nothing fails.

#include "app/config/ConnectionSecretStoring.h"

#include <mutex>

namespace quenmar {

class InMemoryConnectionSecretStore final : public ConnectionSecretStoring {
public:
    Result<std::optional<QString>, APIKeyStoreError> load(const QString& account) override;
    Result<void, APIKeyStoreError> save(const QString& secret, const QString& account) override;
    Result<void, APIKeyStoreError> remove(const QString& account) override;
    Result<QMap<QString, QString>, APIKeyStoreError> all() override;

private:
    std::mutex lock_;
    QMap<QString, QString> values_;
};

}  // namespace quenmar
