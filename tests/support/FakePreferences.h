#pragma once

// In-memory preferences with administrator-forced values, for tests.

#include "platform/Preferences.h"

#include <QHash>
#include <QMutex>

namespace quenmar::test {

class FakePreferences final : public platform::Preferences {
    Q_OBJECT

public:
    using Preferences::Preferences;

    std::optional<QJsonValue> value(const QString& key) const override;
    bool objectIsForced(const QString& key) const override;
    void setValue(const QString& key, const QJsonValue& value) override;
    void remove(const QString& key) override;
    void reloadManaged() override;
    std::optional<QJsonValue> note(const QString& key) const override;
    void setNote(const QString& key, const QJsonValue& value) override;

    // As an administrator's profile would: takes effect at once, without a change notification.
    // A null value forces the key without a value.
    void force(const QString& key, const QJsonValue& value);
    void unforce(const QString& key);
    // The user's own value, also when a forced value shadows it.
    std::optional<QJsonValue> userValue(const QString& key) const;
    QStringList userKeys() const;

    int changeCount() const;
    int reloadCount() const;

private:
    mutable QMutex mutex_;
    QHash<QString, QJsonValue> user_;
    QHash<QString, QJsonValue> forced_;
    QHash<QString, QJsonValue> notes_;
    int changes_ = 0;
    int reloads_ = 0;
};

}  // namespace quenmar::test
