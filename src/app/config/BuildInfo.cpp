/*
 * Answers lookups in a build-property table; text() goes through value(), so an absent key and a
 * value of another type both give nothing.
 */
#include "app/config/BuildInfo.h"

namespace quenmar {

const BuildInfo& BuildInfo::main() {
    static const BuildInfo info(configuredTable());
    return info;
}

BuildInfo::Table BuildInfo::withoutEmptyValues(Table table) {
    // A value that QVariant cannot turn into text, such as a map, reads as empty and is dropped
    // too.
    table.removeIf([](const Table::iterator& entry) { return entry.value().toString().isEmpty(); });
    return table;
}

std::optional<QVariant> BuildInfo::value(const QString& key) const {
    const auto found = table_.constFind(key);
    if (found == table_.constEnd()) return std::nullopt;
    return *found;
}

std::optional<QString> BuildInfo::text(const QString& key) const {
    const std::optional<QVariant> found = value(key);
    if (!found || found->typeId() != QMetaType::QString) return std::nullopt;
    return found->toString();
}

}  // namespace quenmar
