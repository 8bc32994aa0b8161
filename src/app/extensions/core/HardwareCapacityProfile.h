#pragma once

// What one node or device of a monitored system can do (storage throughput, IOPS, network bandwidth), where
// the figures come from and when they were last checked. The application only records, validates and hands
// these declarations to the engine; the engine reasons with them about load.

#include "common/RecordJson.h"
#include "common/Result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct HardwareCapacityProfile {
    QString resource;
    std::optional<QString> disk;
    std::optional<QString> network;
    QString source;
    QString checkedAt;  // "yyyy-MM-dd", UTC
    QString confidence;
    std::optional<QString> storageType;  // absent counts as "unknown"
    std::optional<double> readMiBPerSecond;
    std::optional<double> writeMiBPerSecond;
    std::optional<double> iops;
    std::optional<double> networkGbitPerSecond;

    bool operator==(const HardwareCapacityProfile&) const = default;

    // Why a profile, or a list of them, was refused; `message()` is the sentence shown.
    class Invalid {
    public:
        enum class Case { identity, provenance, date, capacity, notNumbers, tooMany, tooLarge };
        Invalid(Case kind) : kind_(kind) {}
        Case kind() const { return kind_; }
        QString message() const;
        bool operator==(const Invalid&) const = default;

    private:
        Case kind_;
    };

    // The four required keys: resource, source, checkedAt and confidence.
    static std::optional<HardwareCapacityProfile> fromJson(const QJsonValue& value,
                                                           JsonDecodeError* error = nullptr);
    QJsonObject toJson() const;

    // The profile unchanged, or the first rule it breaks: identity and source, provenance and storage type,
    // the date, the figures.
    Result<HardwareCapacityProfile, Invalid> validated() const;

    // The engine arguments of a connection's profiles: none for an absent list, else
    // "--capacity-profiles-json" and the compact JSON of the validated list.
    static Result<QStringList, Invalid> arguments(
        const std::optional<QList<HardwareCapacityProfile>>& profiles);

    // A figure in its shortest fixed-notation form that reads back to the same value, always with a
    // fractional part ("250.0", "1.5", "0.0000001").
    static QString figureText(double value);
    // The present figures joined with ", ": "read 250.0 MiB/s, write 1.5 MiB/s, 3000.0 IOPS, 10.0 Gbit/s".
    QString declaredCapacity() const;

    static const QStringList& confidences();
    static const QStringList& storageTypes();
};

}  // namespace quenmar
