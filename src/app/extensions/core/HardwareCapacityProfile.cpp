#include "app/extensions/core/HardwareCapacityProfile.h"

#include "common/Graphemes.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>
#include <cmath>

namespace quenmar {

using recordjson::insertIfPresent;

namespace {

constexpr qsizetype maxProfiles = 64;
constexpr qsizetype maxJsonBytes = 65536;
constexpr double maxFigure = 1e12;
const QString datePattern = QStringLiteral("yyyy-MM-dd");

bool withinCharacters(const QString& text, std::int64_t limit) {
    // Counting graphemes is the slow part; a text with no more UTF-16 units than the limit passes at once.
    return text.size() <= limit || characterCount(text) <= limit;
}

bool withinCharacters(const std::optional<QString>& text, std::int64_t limit) {
    return !text || withinCharacters(*text, limit);
}

bool isDay(const QString& text) {
    const QDate date = QDate::fromString(text, datePattern);
    return date.isValid() && date.toString(datePattern) == text;
}

}  // namespace

QString HardwareCapacityProfile::Invalid::message() const {
    switch (kind_) {
        case Case::identity:
            return QStringLiteral("Provide a resource identity and the source of these values.");
        case Case::provenance:
            return QStringLiteral("Choose a valid provenance and storage type.");
        case Case::date:
            return QStringLiteral("The checked date must be YYYY-MM-DD in UTC.");
        case Case::capacity:
            return QStringLiteral(
                "Enter at least one finite, positive capacity. Leave unknown values blank.");
        case Case::notNumbers:
            return QStringLiteral("Capacity values must be numbers; leave unknown values blank.");
        case Case::tooMany:
            return QStringLiteral("Use at most 64 capacity profiles.");
        case Case::tooLarge:
            return QStringLiteral("Capacity profiles exceed the metadata limit.");
    }
    return {};
}

const QStringList& HardwareCapacityProfile::confidences() {
    static const QStringList words{QStringLiteral("estimated"), QStringLiteral("provisioned"),
                                   QStringLiteral("measured")};
    return words;
}

const QStringList& HardwareCapacityProfile::storageTypes() {
    static const QStringList words{QStringLiteral("unknown"), QStringLiteral("SSD"), QStringLiteral("HDD"),
                                   QStringLiteral("NVMe"), QStringLiteral("network")};
    return words;
}

std::optional<HardwareCapacityProfile> HardwareCapacityProfile::fromJson(const QJsonValue& value,
                                                                         JsonDecodeError* error) {
    JsonObjectReader reader(value, error);
    HardwareCapacityProfile p;
    p.resource = reader.text(QStringLiteral("resource"));
    p.disk = reader.optionalText(QStringLiteral("disk"));
    p.network = reader.optionalText(QStringLiteral("network"));
    p.source = reader.text(QStringLiteral("source"));
    p.checkedAt = reader.text(QStringLiteral("checkedAt"));
    p.confidence = reader.text(QStringLiteral("confidence"));
    p.storageType = reader.optionalText(QStringLiteral("storageType"));
    p.readMiBPerSecond = reader.optionalNumber(QStringLiteral("readMiBPerSecond"));
    p.writeMiBPerSecond = reader.optionalNumber(QStringLiteral("writeMiBPerSecond"));
    p.iops = reader.optionalNumber(QStringLiteral("iops"));
    p.networkGbitPerSecond = reader.optionalNumber(QStringLiteral("networkGbitPerSecond"));
    if (!reader.ok()) return std::nullopt;
    return p;
}

QJsonObject HardwareCapacityProfile::toJson() const {
    QJsonObject o{
        {QStringLiteral("resource"), resource},
        {QStringLiteral("source"), source},
        {QStringLiteral("checkedAt"), checkedAt},
        {QStringLiteral("confidence"), confidence},
    };
    insertIfPresent(o, QStringLiteral("disk"), disk);
    insertIfPresent(o, QStringLiteral("network"), network);
    insertIfPresent(o, QStringLiteral("storageType"), storageType);
    insertIfPresent(o, QStringLiteral("readMiBPerSecond"), readMiBPerSecond);
    insertIfPresent(o, QStringLiteral("writeMiBPerSecond"), writeMiBPerSecond);
    insertIfPresent(o, QStringLiteral("iops"), iops);
    insertIfPresent(o, QStringLiteral("networkGbitPerSecond"), networkGbitPerSecond);
    return o;
}

Result<HardwareCapacityProfile, HardwareCapacityProfile::Invalid> HardwareCapacityProfile::validated() const {
    if (resource.trimmed().isEmpty() || source.trimmed().isEmpty() || !withinCharacters(resource, 200) ||
        !withinCharacters(source, 500) || !withinCharacters(disk, 200) || !withinCharacters(network, 200)) {
        return Invalid(Invalid::Case::identity);
    }
    if (!confidences().contains(confidence) ||
        !storageTypes().contains(storageType.value_or(QStringLiteral("unknown")))) {
        return Invalid(Invalid::Case::provenance);
    }
    if (!isDay(checkedAt)) return Invalid(Invalid::Case::date);
    bool anyFigure = false;
    for (const std::optional<double>& figure :
         {readMiBPerSecond, writeMiBPerSecond, iops, networkGbitPerSecond}) {
        if (!figure) continue;
        anyFigure = true;
        if (!std::isfinite(*figure) || *figure <= 0 || *figure > maxFigure)
            return Invalid(Invalid::Case::capacity);
    }
    if (!anyFigure) return Invalid(Invalid::Case::capacity);
    return *this;
}

Result<QStringList, HardwareCapacityProfile::Invalid> HardwareCapacityProfile::arguments(
    const std::optional<QList<HardwareCapacityProfile>>& profiles) {
    if (!profiles) return QStringList{};
    if (profiles->size() > maxProfiles) return Invalid(Invalid::Case::tooMany);
    for (const HardwareCapacityProfile& profile : *profiles) {
        Result<HardwareCapacityProfile, Invalid> checked = profile.validated();
        if (!checked) return checked.error();
    }
    const QByteArray json = QJsonDocument(recordjson::array(*profiles)).toJson(QJsonDocument::Compact);
    if (json.size() > maxJsonBytes) return Invalid(Invalid::Case::tooLarge);
    return QStringList{QStringLiteral("--capacity-profiles-json"), QString::fromUtf8(json)};
}

QString HardwareCapacityProfile::figureText(double value) {
    // Fixed notation of at most 1e12 needs 13 digits before the point; the shortest round trip of a tiny
    // value in fixed notation needs up to about 330 after it.
    char buffer[400];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (written.ec != std::errc()) return QString::number(value);
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return text;
}

QString HardwareCapacityProfile::declaredCapacity() const {
    QStringList parts;
    if (readMiBPerSecond)
        parts << QStringLiteral("read ") + figureText(*readMiBPerSecond) + QStringLiteral(" MiB/s");
    if (writeMiBPerSecond) {
        parts << QStringLiteral("write ") + figureText(*writeMiBPerSecond) + QStringLiteral(" MiB/s");
    }
    if (iops) parts << figureText(*iops) + QStringLiteral(" IOPS");
    if (networkGbitPerSecond) parts << figureText(*networkGbitPerSecond) + QStringLiteral(" Gbit/s");
    return parts.join(QStringLiteral(", "));
}

}  // namespace quenmar
