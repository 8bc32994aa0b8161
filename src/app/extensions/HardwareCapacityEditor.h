#pragma once

// The working copy of a connection's hardware capacity profiles behind the capacity table and its editor:
// the rows' texts, the fields an edit starts from and the rules of keeping one. Nothing is saved here; the
// page takes `profiles()` into the connection record when it saves.

#include "app/extensions/core/HardwareCapacityProfile.h"
#include "app/ui/Dialogs.h"

#include <QList>
#include <QString>

#include <optional>

namespace quenmar {

namespace platform {
class Clock;
}

class HardwareCapacityEditor {
public:
    // The editor's controls as the user left them: the nine texts untrimmed, and the titles of the items
    // chosen in the two menus (none when no item is chosen).
    struct Fields {
        QString resource;
        QString disk;
        QString read;
        QString write;
        QString iops;
        QString network;
        QString bandwidth;
        QString source;
        QString date;
        std::optional<QString> storageType;
        std::optional<QString> confidence;

        bool operator==(const Fields&) const = default;
    };

    explicit HardwareCapacityEditor(platform::Clock& clock) : clock_(clock) {}

    const QList<HardwareCapacityProfile>& profiles() const { return profiles_; }
    // Replaces the list, as when the page shows another connection; an edit under way is forgotten.
    void setProfiles(QList<HardwareCapacityProfile> profiles);

    int rowCount() const { return static_cast<int>(profiles_.size()); }
    // The two cells of a row; empty outside the list.
    QString resourceText(int row) const;
    QString valuesText(int row) const;

    // Starts an edit of a new profile: empty fields but today's date (UTC), "unknown" storage, "estimated".
    Fields beginAdd();
    // Starts an edit of the selected row; nothing (and no edit) when the row lies outside the list.
    std::optional<Fields> beginEdit(int selectedRow);
    // Keeps the edit: the profile read from the fields, validated, appended or put in place of the edited
    // one. On an error nothing changes and the edit goes on.
    Result<void, HardwareCapacityProfile::Invalid> keep(const Fields& fields);
    void cancel() { editing_.reset(); }
    bool isEditing() const { return editing_.has_value(); }

    // Deletes the selected row; false (and no change) when it lies outside the list.
    bool remove(int selectedRow);

    // The profile the fields describe: each figure a number in the C locale over the whole trimmed text,
    // or none when blank; disk and network always present. Not yet validated.
    static Result<HardwareCapacityProfile, HardwareCapacityProfile::Invalid> profileFrom(
        const Fields& fields);
    static Fields fieldsOf(const HardwareCapacityProfile& profile);

    static const QString note;
    static const QString editorTitle;
    static const QString editorText;
    static ui::Alert collectionGuide();

private:
    static constexpr int newProfile = -1;

    platform::Clock& clock_;
    QList<HardwareCapacityProfile> profiles_;
    std::optional<int> editing_;  // the row under edit, or newProfile
};

}  // namespace quenmar
