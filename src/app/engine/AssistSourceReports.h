#pragma once

// The reports of one attached source: in a chat reply's "sourceReports" and in the next request's.

#include "common/RecordJson.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quenmar {

struct AssistSourceReports {
    QString command;
    QString name;
    QStringList reports;

    bool operator==(const AssistSourceReports&) const = default;

    QJsonObject toJson() const;
    static std::optional<AssistSourceReports> fromJson(const QJsonValue& value,
                                                       JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
