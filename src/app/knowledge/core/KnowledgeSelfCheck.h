#pragma once

// The summary of the retrieval self-test the engine runs while it indexes a source.

#include "common/RecordJson.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

struct KnowledgeSelfCheck {
    struct Weak {
        std::optional<QString> heading;
        std::optional<QString> document;

        bool operator==(const Weak&) const = default;

        static std::optional<Weak> fromJson(const QJsonValue& value, JsonDecodeError* error = nullptr);
    };

    std::optional<QString> date;   // as the engine writes it
    std::optional<qint64> count;   // test questions asked
    std::optional<double> hitAt1;  // share, 0 to 1, whose right section came first
    std::optional<double> hitAt5;  // share, 0 to 1, whose right section was among the first five
    std::optional<QList<Weak>> weakest;

    bool operator==(const KnowledgeSelfCheck&) const = default;

    static std::optional<KnowledgeSelfCheck> fromJson(const QJsonValue& value,
                                                      JsonDecodeError* error = nullptr);
};

}  // namespace quenmar
