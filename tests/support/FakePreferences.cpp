/*
 * Keeps settings in two layers, the user's and the forced ones: a read takes the forced layer
 * first, and a write reaches only the user's. Notes live in a third table that neither forcing nor
 * the change count touches. One mutex guards the tables and both counters, so calls may come from
 * several threads.
 */
#include "support/FakePreferences.h"

#include <QMutexLocker>

namespace quenmar::test {

std::optional<QJsonValue> FakePreferences::value(const QString& key) const {
    QMutexLocker lock(&mutex_);
    const auto forced = forced_.constFind(key);
    if (forced != forced_.constEnd()) {
        // A key forced to null still hides the user's value: with user 5 and forced null the
        // answer is nothing, not 5, while objectIsForced() says true.
        if (forced->isNull() || forced->isUndefined()) return std::nullopt;
        return *forced;
    }
    const auto user = user_.constFind(key);
    if (user == user_.constEnd()) return std::nullopt;
    return *user;
}

bool FakePreferences::objectIsForced(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return forced_.contains(key);
}

void FakePreferences::setValue(const QString& key, const QJsonValue& value) {
    {
        QMutexLocker lock(&mutex_);
        if (!forced_.contains(key)) {
            if (value.isNull() || value.isUndefined()) {
                user_.remove(key);
            } else {
                user_.insert(key, value);
            }
        }
        // Counts calls, not differences: a write that a forced key turns away, or one that stores
        // the same value again, raises it and is announced too.
        ++changes_;
    }
    // Emitted after the lock is released: the mutex is not recursive, so a directly connected slot
    // that calls value() would deadlock.
    emit changed();
}

void FakePreferences::remove(const QString& key) {
    {
        QMutexLocker lock(&mutex_);
        if (!forced_.contains(key)) user_.remove(key);
        ++changes_;
    }
    emit changed();
}

void FakePreferences::reloadManaged() {
    QMutexLocker lock(&mutex_);
    ++reloads_;
}

std::optional<QJsonValue> FakePreferences::note(const QString& key) const {
    QMutexLocker lock(&mutex_);
    const auto found = notes_.constFind(key);
    if (found == notes_.constEnd()) return std::nullopt;
    return *found;
}

void FakePreferences::setNote(const QString& key, const QJsonValue& value) {
    QMutexLocker lock(&mutex_);
    if (value.isNull() || value.isUndefined()) {
        notes_.remove(key);
    } else {
        notes_.insert(key, value);
    }
}

void FakePreferences::force(const QString& key, const QJsonValue& value) {
    QMutexLocker lock(&mutex_);
    forced_.insert(key, value);
}

void FakePreferences::unforce(const QString& key) {
    QMutexLocker lock(&mutex_);
    forced_.remove(key);
}

std::optional<QJsonValue> FakePreferences::userValue(const QString& key) const {
    QMutexLocker lock(&mutex_);
    const auto user = user_.constFind(key);
    if (user == user_.constEnd()) return std::nullopt;
    return *user;
}

QStringList FakePreferences::userKeys() const {
    QMutexLocker lock(&mutex_);
    return user_.keys();
}

int FakePreferences::changeCount() const {
    QMutexLocker lock(&mutex_);
    return changes_;
}

int FakePreferences::reloadCount() const {
    QMutexLocker lock(&mutex_);
    return reloads_;
}

}  // namespace quenmar::test
