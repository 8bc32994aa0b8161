#pragma once

// The information-property table of this build: identifier, versions, commit and packaging flags, set by
// CMake at configure time. Values are texts, like the rest of such tables; a key CMake left empty is absent.

#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

namespace quenmar {

class BuildInfo {
public:
    using Table = QMap<QString, QVariant>;

    static inline const QString identifierKey = QStringLiteral("CFBundleIdentifier");
    static inline const QString versionKey = QStringLiteral("CFBundleShortVersionString");
    static inline const QString buildKey = QStringLiteral("CFBundleVersion");
    static inline const QString flavorKey = QStringLiteral("QuenmarBuildFlavor");
    static inline const QString commitKey = QStringLiteral("QuenmarBuildCommit");

    explicit BuildInfo(Table table = {}) : table_(std::move(table)) {}

    // This program's own table.
    static const BuildInfo& main();

    std::optional<QVariant> value(const QString& key) const;
    // The value when it is a text.
    std::optional<QString> text(const QString& key) const;
    // The application identifier ("com.quenmar.app"), or none.
    std::optional<QString> identifier() const { return text(identifierKey); }

    const Table& table() const { return table_; }

    // Where `cmake --install` puts the programs; launch at login is offered only to a program there.
    static QString installedProgramFolder();

private:
    static Table configuredTable();
    static Table withoutEmptyValues(Table table);

    Table table_;
};

}  // namespace quenmar
