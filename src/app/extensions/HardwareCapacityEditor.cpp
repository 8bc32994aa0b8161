/*
 * Holds a list of capacity profiles in memory and lets one of them at a time be added or changed
 * through a set of plain text fields. beginAdd or beginEdit records in editing_ what is being
 * edited and hands out the starting fields; keep reads the fields back through profileFrom,
 * validates the profile and only then touches the list. editing_ holds a row index, or newProfile
 * for an addition, so the calls that replace the list or delete a row also clear it. fieldsOf and
 * profileFrom are the two directions between a profile and its texts.
 */
#include "app/extensions/HardwareCapacityEditor.h"

#include "platform/Clock.h"

#include <QDateTime>

#include <charconv>
#include <limits>

namespace quenmar {

using Invalid = HardwareCapacityProfile::Invalid;

namespace {

// A figure field: none when blank, else the whole text as one number in the C locale (a decimal point, an
// optional exponent, one optional leading sign); a decimal comma, a unit or any other text is refused.
Result<std::optional<double>, Invalid> figure(const QString& field) {
    const QString text = field.trimmed();
    if (text.isEmpty()) return std::optional<double>();
    // Past this loop each character fits in one byte, so toLatin1 loses nothing and from_chars
    // sees the text as typed.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f) return Invalid(Invalid::Case::notNumbers);
    }
    QByteArray bytes = text.toLatin1();
    // from_chars takes a minus but no plus; a plus before a further sign stays refused.
    if (bytes.startsWith('+') && bytes.size() > 1 && bytes.at(1) != '-' && bytes.at(1) != '+')
        bytes.remove(0, 1);
    double value = 0;
    const char* end = bytes.constData() + bytes.size();
    const std::from_chars_result read = std::from_chars(bytes.constData(), end, value);
    // from_chars stops at the first character it cannot use: "12,5" reads 12 and leaves ",5", so
    // the end check refuses it. "1e999" is consumed whole and goes on to the range case below.
    if (read.ec == std::errc::invalid_argument || read.ptr != end) return Invalid(Invalid::Case::notNumbers);
    // Too large or too small for a double: a number, but never a valid capacity, which the rules then say.
    if (read.ec == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
    return std::optional<double>(value);
}

// Shows an absent figure as an empty text, which figure() reads back as absent.
QString figureField(const std::optional<double>& value) {
    return value ? HardwareCapacityProfile::figureText(*value) : QString();
}

}  // namespace

const QString HardwareCapacityEditor::note = QStringLiteral(
    "Optional estimates or provisioned limits, per node/device. These do not establish available headroom.");
const QString HardwareCapacityEditor::editorTitle = QStringLiteral("Hardware capacity declaration");
const QString HardwareCapacityEditor::editorText = QStringLiteral(
    "Use an exact observed resource identity. Leave unknown limits blank. An estimate is not a measured "
    "maximum. Save the connection afterwards to retain edits.");

// The commands are shown as text for the user to run on the monitored host; none is run here.
ui::Alert HardwareCapacityEditor::collectionGuide() {
    return ui::Alert{
        QStringLiteral("Finding hardware capacity"),
        QStringLiteral(
            "On the monitored Linux host, find the Elasticsearch data device with findmnt -T <data-path> and "
            "lsblk -o NAME,TYPE,ROTA,SIZE,MODEL,MOUNTPOINTS. Observe workload with iostat -dx -y 1 5. Query "
            "the "
            "relevant interface with ethtool <interface>.\n\nThese observations do not establish maximum "
            "IOPS or "
            "node-to-node bandwidth. Obtain provisioned limits from the storage/VM configuration or a "
            "documented "
            "representative test, including instance/shared/burst limits. Record the resource, device/path, "
            "units, source and date. Quenmar does not run benchmarks or change these settings."),
    };
}

void HardwareCapacityEditor::setProfiles(QList<HardwareCapacityProfile> profiles) {
    profiles_ = std::move(profiles);
    // The stored index belonged to the old list and could point at an unrelated profile in the new
    // one.
    editing_.reset();
}

QString HardwareCapacityEditor::resourceText(int row) const {
    return row >= 0 && row < rowCount() ? profiles_.at(row).resource : QString();
}

QString HardwareCapacityEditor::valuesText(int row) const {
    return row >= 0 && row < rowCount() ? profiles_.at(row).declaredCapacity() : QString();
}

HardwareCapacityEditor::Fields HardwareCapacityEditor::beginAdd() {
    // Only marks the addition; the list does not grow until keep succeeds, so a cancelled addition
    // leaves no row behind.
    editing_ = newProfile;
    Fields fields;
    fields.date = clock_.currentDateTime().toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
    fields.storageType = QStringLiteral("unknown");
    fields.confidence = QStringLiteral("estimated");
    return fields;
}

std::optional<HardwareCapacityEditor::Fields> HardwareCapacityEditor::beginEdit(int selectedRow) {
    // The lower bound also keeps a selection of -1 from being stored as newProfile, which would
    // turn the edit into an addition. A refused row leaves editing_ as it was.
    if (selectedRow < 0 || selectedRow >= rowCount()) return std::nullopt;
    editing_ = selectedRow;
    return fieldsOf(profiles_.at(selectedRow));
}

Result<void, Invalid> HardwareCapacityEditor::keep(const Fields& fields) {
    // Reading and validating both come before the list changes, so either error returns with the
    // list and editing_ intact and the user can correct the same fields.
    Result<HardwareCapacityProfile, Invalid> read = profileFrom(fields);
    if (!read) return read.error();
    Result<HardwareCapacityProfile, Invalid> valid = read->validated();
    if (!valid) return valid.error();
    // Needs an earlier beginAdd or beginEdit: an empty editing_ equals neither newProfile nor a
    // row, so without one no profile is stored.
    if (editing_ == newProfile) {
        profiles_.append(std::move(*valid));
    } else if (editing_ && *editing_ < rowCount()) {
        profiles_[*editing_] = std::move(*valid);
    }
    editing_.reset();
    return {};
}

bool HardwareCapacityEditor::remove(int selectedRow) {
    if (selectedRow < 0 || selectedRow >= rowCount()) return false;
    profiles_.removeAt(selectedRow);
    // Later rows move up by one. With row 2 under edit and row 0 removed, a kept index would make
    // keep overwrite the profile after the intended one.
    editing_.reset();
    return true;
}

Result<HardwareCapacityProfile, Invalid> HardwareCapacityEditor::profileFrom(const Fields& fields) {
    HardwareCapacityProfile profile;
    profile.resource = fields.resource.trimmed();
    profile.disk = fields.disk.trimmed();
    profile.network = fields.network.trimmed();
    profile.source = fields.source.trimmed();
    profile.checkedAt = fields.date.trimmed();
    // A menu without a choice becomes "estimated" here, whereas a missing storage type is passed
    // on as missing.
    profile.confidence = fields.confidence.value_or(QStringLiteral("estimated"));
    profile.storageType = fields.storageType;
    // The two arrays are paired by position, so a figure added or moved in one needs the same
    // change in the other, and the loop bound must match their length.
    std::optional<double>* targets[] = {&profile.readMiBPerSecond, &profile.writeMiBPerSecond, &profile.iops,
                                        &profile.networkGbitPerSecond};
    const QString* texts[] = {&fields.read, &fields.write, &fields.iops, &fields.bandwidth};
    for (int i = 0; i < 4; ++i) {
        Result<std::optional<double>, Invalid> value = figure(*texts[i]);
        // The first figure that fails ends the read, and the partly filled profile is dropped.
        if (!value) return value.error();
        *targets[i] = *value;
    }
    return profile;
}

HardwareCapacityEditor::Fields HardwareCapacityEditor::fieldsOf(const HardwareCapacityProfile& profile) {
    // Absent values are given their display form: an empty text for disk or network, "unknown" for
    // the storage type. Reading the fields back therefore yields a present value where the profile
    // had none.
    return Fields{
        .resource = profile.resource,
        .disk = profile.disk.value_or(QString()),
        .read = figureField(profile.readMiBPerSecond),
        .write = figureField(profile.writeMiBPerSecond),
        .iops = figureField(profile.iops),
        .network = profile.network.value_or(QString()),
        .bandwidth = figureField(profile.networkGbitPerSecond),
        .source = profile.source,
        .date = profile.checkedAt,
        .storageType = profile.storageType.value_or(QStringLiteral("unknown")),
        .confidence = profile.confidence,
    };
}

}  // namespace quenmar
