#pragma once

// The application's preferences: the user's own values, shadowed by values an administrator forces.
//
// Reads see the forced value first, then the user's. Writes and removals of a forced key are left alone
// (the forced value would shadow them anyway). After every write or removal `changed()` is emitted on the
// writing thread; observers on the main thread connect with a context object and get it queued. Every
// operation is safe to call from any thread.

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <optional>

namespace quenmar::platform {

class Preferences : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~Preferences() override = default;

    // The value a reader sees for the key: the forced one when the key is forced, else the user's.
    // No value when the key is absent (a null is absent too).
    virtual std::optional<QJsonValue> value(const QString& key) const = 0;
    // True when an administrator forces the key.
    virtual bool objectIsForced(const QString& key) const = 0;
    // A null or undefined value removes the key.
    virtual void setValue(const QString& key, const QJsonValue& value) = 0;
    virtual void remove(const QString& key) = 0;
    // Reads the administrator's values again; emits `changed()` when they differ from the ones held.
    virtual void reloadManaged() = 0;
    // The program's own notes (what it has told the person, and the like), kept apart from the person's
    // values so that noting something never rewrites their settings, and never shadowed by an
    // administrator. No value when the key is absent; a null or undefined value removes the note. No
    // `changed()` follows: notes are no settings.
    virtual std::optional<QJsonValue> note(const QString& key) const = 0;
    virtual void setNote(const QString& key, const QJsonValue& value) = 0;
    // When the user's own values could not be read as this object was made: one sentence for them saying
    // so and what became of the values (kept aside, or left where they are and not written over). None when
    // they were read or there were none.
    virtual std::optional<QString> unreadableUserValues() const { return std::nullopt; }

    // Typed reads: no value when the key is absent or holds a value of another type. `contains` tells the
    // two apart.
    bool contains(const QString& key) const { return value(key).has_value(); }
    std::optional<bool> boolValue(const QString& key) const;
    // A number that is whole and fits a signed 64-bit integer (common/JsonRules.h).
    std::optional<qint64> integerValue(const QString& key) const;
    // Any number.
    std::optional<double> numberValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;

signals:
    void changed();
};

}  // namespace quenmar::platform
