// Capacity profiles: which rule answers a profile, the figures' written form, and the engine arguments of a
// list with its count and size limits.

#include "app/extensions/core/HardwareCapacityProfile.h"
#include "support/GTestQtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace quenmar {
namespace {

using Profile = HardwareCapacityProfile;
using Case = Profile::Invalid::Case;

Profile valid() {
    Profile p;
    p.resource = QStringLiteral("es-data-1 /dev/nvme0n1");
    p.source = QStringLiteral("cloud volume settings");
    p.checkedAt = QStringLiteral("2025-02-03");
    p.confidence = QStringLiteral("provisioned");
    p.iops = 3000;
    return p;
}

// A family emoji: five code points, one character.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");

QString repeated(const QString& text, int times) {
    QString result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

struct Row {
    const char* what;
    std::function<void(Profile&)> change;
    std::optional<Case> refusal;  // none: valid
};

TEST(HardwareCapacityProfile, TheFirstBrokenRuleAnswers) {
    const double next = std::nextafter(1e12, 2e12);
    const Row rows[] = {
        {"only iops", [](Profile&) {}, std::nullopt},
        {"resource of spaces and a line break", [](Profile& p) { p.resource = " \n\t "; }, Case::identity},
        {"empty source", [](Profile& p) { p.source = ""; }, Case::identity},
        {"200 characters of emoji", [](Profile& p) { p.resource = repeated(family, 200); }, std::nullopt},
        {"201 characters of emoji", [](Profile& p) { p.resource = repeated(family, 201); }, Case::identity},
        {"source of 500", [](Profile& p) { p.source = QString(500, u'x'); }, std::nullopt},
        {"source of 501", [](Profile& p) { p.source = QString(501, u'x'); }, Case::identity},
        {"disk of 201", [](Profile& p) { p.disk = QString(201, u'd'); }, Case::identity},
        {"empty network", [](Profile& p) { p.network = ""; }, std::nullopt},
        {"capitalised confidence", [](Profile& p) { p.confidence = "Measured"; }, Case::provenance},
        {"lower-case storage", [](Profile& p) { p.storageType = "ssd"; }, Case::provenance},
        {"NVMe storage", [](Profile& p) { p.storageType = "NVMe"; }, std::nullopt},
        {"30 February", [](Profile& p) { p.checkedAt = "2025-02-30"; }, Case::date},
        {"month without its zero", [](Profile& p) { p.checkedAt = "2025-2-03"; }, Case::date},
        {"date and time", [](Profile& p) { p.checkedAt = "2025-02-03T00:00:00Z"; }, Case::date},
        {"leap day", [](Profile& p) { p.checkedAt = "2024-02-29"; }, std::nullopt},
        {"no leap day", [](Profile& p) { p.checkedAt = "2023-02-29"; }, Case::date},
        {"no figure", [](Profile& p) { p.iops.reset(); }, Case::capacity},
        {"zero", [](Profile& p) { p.readMiBPerSecond = 0; }, Case::capacity},
        {"negative", [](Profile& p) { p.writeMiBPerSecond = -1; }, Case::capacity},
        {"infinite", [](Profile& p) { p.iops = std::numeric_limits<double>::infinity(); }, Case::capacity},
        {"not a number", [](Profile& p) { p.iops = std::nan(""); }, Case::capacity},
        {"1e12", [](Profile& p) { p.networkGbitPerSecond = 1e12; }, std::nullopt},
        {"just over 1e12", [next](Profile& p) { p.networkGbitPerSecond = next; }, Case::capacity},
        // Two broken rules: the earlier speaks.
        {"bad date and no source",
         [](Profile& p) {
             p.checkedAt = "x";
             p.source = "";
         },
         Case::identity},
        {"no figure and bad storage",
         [](Profile& p) {
             p.iops.reset();
             p.storageType = "tape";
         },
         Case::provenance},
    };
    for (const Row& row : rows) {
        Profile profile = valid();
        row.change(profile);
        const auto checked = profile.validated();
        if (row.refusal) {
            ASSERT_FALSE(checked) << row.what;
            EXPECT_EQ(checked.error().kind(), *row.refusal) << row.what;
        } else {
            ASSERT_TRUE(checked) << row.what;
            EXPECT_EQ(*checked, profile) << row.what;  // nothing trimmed or changed
        }
    }
    EXPECT_EQ(Profile::Invalid(Case::date).message(), "The checked date must be YYYY-MM-DD in UTC.");
}

TEST(HardwareCapacityProfile, FiguresAlwaysHaveAFractionalPart) {
    const std::pair<double, const char*> figures[] = {
        {250, "250.0"},      {1.5, "1.5"},
        {1e-7, "0.0000001"}, {1e12, "1000000000000.0"},
        {0.1, "0.1"},        {123456.789, "123456.789"},
    };
    for (const auto& [value, text] : figures) EXPECT_EQ(Profile::figureText(value), text);

    Profile p = valid();
    EXPECT_EQ(p.declaredCapacity(), "3000.0 IOPS");
    p.readMiBPerSecond = 250;
    p.writeMiBPerSecond = 1.5;
    p.networkGbitPerSecond = 10;
    EXPECT_EQ(p.declaredCapacity(), "read 250.0 MiB/s, write 1.5 MiB/s, 3000.0 IOPS, 10.0 Gbit/s");
}

TEST(HardwareCapacityProfile, RecordsNeedTheFourRequiredKeys) {
    Profile p = valid();
    p.disk = "";
    p.storageType = "SSD";
    EXPECT_EQ(Profile::fromJson(p.toJson()), p);
    for (const char* key : {"resource", "source", "checkedAt", "confidence"}) {
        QJsonObject json = p.toJson();
        json.remove(QLatin1String(key));
        EXPECT_FALSE(Profile::fromJson(json)) << key;
    }
    QJsonObject extra = valid().toJson();
    extra.insert("unknownKey", 1);
    EXPECT_EQ(Profile::fromJson(extra), valid());
}

QByteArray compactJson(const QList<Profile>& list) {
    QJsonArray array;
    for (const Profile& p : list) array.append(p.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Profiles whose compact JSON is exactly `bytes` long: their texts grow one after the other, each up to
// what the rules allow.
QList<Profile> listOfSize(qsizetype bytes) {
    QList<Profile> list(58, valid());
    for (Profile& p : list) p.disk = p.network = QString();
    // Each ASCII letter added to a text adds one byte to the JSON.
    qsizetype missing = bytes - compactJson(list).size();
    for (Profile& p : list) {
        const std::pair<QString*, qsizetype> fields[] = {
            {&p.resource, 200}, {&p.source, 500}, {&*p.disk, 200}, {&*p.network, 200}};
        for (const auto& [field, limit] : fields) {
            const qsizetype added = std::min(missing, limit - field->size());
            field->append(QString(added, u'x'));
            missing -= added;
        }
    }
    return list;
}

TEST(HardwareCapacityProfile, ArgumentsOfAList) {
    EXPECT_EQ(*Profile::arguments(std::nullopt), QStringList());
    EXPECT_EQ(*Profile::arguments(QList<Profile>()), QStringList({"--capacity-profiles-json", "[]"}));

    Profile blanks = valid();
    blanks.disk = "";
    blanks.network = "";
    const QStringList one = *Profile::arguments(QList<Profile>{blanks});
    ASSERT_EQ(one.size(), 2);
    const QJsonObject sent = QJsonDocument::fromJson(one.at(1).toUtf8()).array().at(0).toObject();
    EXPECT_EQ(sent.value("disk"), QJsonValue(""));
    EXPECT_EQ(sent.value("network"), QJsonValue(""));
    EXPECT_EQ(Profile::fromJson(sent), blanks);

    EXPECT_TRUE(Profile::arguments(QList<Profile>(64, valid())));
    QList<Profile> sixtyFive(65, valid());
    sixtyFive.first().confidence = "guessed";  // the count is refused before any profile is looked at
    EXPECT_EQ(Profile::arguments(sixtyFive).error().kind(), Case::tooMany);
    QList<Profile> secondBad(3, valid());
    secondBad[1].checkedAt = "2025-02-30";
    secondBad[2].iops.reset();
    EXPECT_EQ(Profile::arguments(secondBad).error().kind(), Case::date);

    const QList<Profile> limit = listOfSize(65536);
    ASSERT_EQ(compactJson(limit).size(), 65536);
    const auto atLimit = Profile::arguments(limit);
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->at(1).toUtf8(), compactJson(limit));
    const QList<Profile> over = listOfSize(65537);
    ASSERT_EQ(compactJson(over).size(), 65537);
    EXPECT_EQ(Profile::arguments(over).error().kind(), Case::tooLarge);
}

}  // namespace
}  // namespace quenmar
