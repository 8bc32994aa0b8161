// The capacity editor's model: reading the fields (numbers in the C locale, blanks), today's date in UTC
// for a new profile, keeping an added or edited profile, and Edit and Remove without a selected row.

#include "app/extensions/HardwareCapacityEditor.h"
#include "support/FakeClock.h"
#include "support/GTestQtPrinters.h"

#include <gtest/gtest.h>

namespace quenmar {
namespace hardware_capacity_editor_test {
namespace {

using Fields = HardwareCapacityEditor::Fields;
using Case = HardwareCapacityProfile::Invalid::Case;

Fields typed() {
    Fields f;
    f.resource = QStringLiteral("  node-1 /dev/sdb\n");
    f.source = QStringLiteral("VM settings");
    f.date = QStringLiteral("2025-02-03");
    f.iops = QStringLiteral("3000");
    f.storageType = QStringLiteral("SSD");
    f.confidence = QStringLiteral("provisioned");
    return f;
}

TEST(HardwareCapacityEditor, FiguresAreWholeNumbersInTheCLocale) {
    struct Row {
        QString text;
        std::optional<double> value;  // none with a refusal
        std::optional<Case> refusal = std::nullopt;
    };
    const Row rows[] = {
        {" 250 \n", 250.0},
        {"1.5e3", 1500.0},
        {"+7", 7.0},
        {".5", 0.5},
        {"12 MiB", std::nullopt, Case::notNumbers},
        {"1,5", std::nullopt, Case::notNumbers},
        {"0x10", std::nullopt, Case::notNumbers},
        {"1e", std::nullopt, Case::notNumbers},
        {"\u0661\u0662", std::nullopt, Case::notNumbers},  // digits of another script
        {"inf", std::nullopt, Case::capacity},             // a number, but no capacity
        {"1e400", std::nullopt, Case::capacity},
        {"-3", std::nullopt, Case::capacity},
    };
    for (const Row& row : rows) {
        Fields f = typed();
        f.iops.clear();
        f.read = row.text;
        const auto read = HardwareCapacityEditor::profileFrom(f);
        const auto checked = read ? read->validated() : read;
        if (row.refusal) {
            ASSERT_FALSE(checked) << row.text.toStdString();
            EXPECT_EQ(checked.error().kind(), *row.refusal) << row.text.toStdString();
        } else {
            ASSERT_TRUE(checked) << row.text.toStdString();
            EXPECT_EQ(checked->readMiBPerSecond, row.value);
        }
    }
}

TEST(HardwareCapacityEditor, ReadsTrimmedTextsAndKeepsBlanksAsEmptyTexts) {
    Fields f = typed();
    f.storageType.reset();
    f.confidence.reset();
    const HardwareCapacityProfile p = *HardwareCapacityEditor::profileFrom(f);
    EXPECT_EQ(p.resource, "node-1 /dev/sdb");
    EXPECT_EQ(p.disk, QString(""));
    EXPECT_EQ(p.network, QString(""));
    EXPECT_EQ(p.storageType, std::nullopt);
    EXPECT_EQ(p.confidence, "estimated");
    EXPECT_EQ(p.iops, 3000.0);
    EXPECT_EQ(p.readMiBPerSecond, std::nullopt);
    // Editing shows what was kept, figures in their written form.
    EXPECT_EQ(HardwareCapacityEditor::fieldsOf(p).iops, "3000.0");
    EXPECT_EQ(HardwareCapacityEditor::fieldsOf(p).storageType, "unknown");
}

TEST(HardwareCapacityEditor, NewProfileIsDatedTodayInUtc) {
    test::FakeClock clock;
    // 01:59 on 1 April two hours east of Greenwich is still 31 March in UTC.
    clock.origin = QDateTime(QDate(2024, 4, 1), QTime(1, 59), Qt::OffsetFromUTC, 2 * 3600);
    HardwareCapacityEditor editor(clock);
    const Fields fresh = editor.beginAdd();
    EXPECT_EQ(fresh.date, "2024-03-31");
    EXPECT_EQ(fresh.storageType, "unknown");
    EXPECT_EQ(fresh.confidence, "estimated");
    EXPECT_TRUE(fresh.resource.isEmpty() && fresh.read.isEmpty() && fresh.source.isEmpty());
}

TEST(HardwareCapacityEditor, KeepAddsOrReplacesOnlyAValidProfile) {
    test::FakeClock clock;
    HardwareCapacityEditor editor(clock);
    EXPECT_EQ(editor.beginEdit(-1), std::nullopt);
    EXPECT_EQ(editor.beginEdit(0), std::nullopt);
    EXPECT_FALSE(editor.isEditing());
    EXPECT_FALSE(editor.remove(0));

    editor.beginAdd();
    Fields cleared = typed();
    cleared.iops.clear();
    EXPECT_EQ(editor.keep(cleared).error().kind(), Case::capacity);
    Fields unit = typed();
    unit.iops = QStringLiteral("12 MiB");
    EXPECT_EQ(editor.keep(unit).error().message(),
              "Capacity values must be numbers; leave unknown values blank.");
    EXPECT_TRUE(editor.profiles().isEmpty());
    EXPECT_TRUE(editor.isEditing());
    ASSERT_TRUE(editor.keep(typed()));
    editor.beginAdd();
    Fields second = typed();
    second.resource = QStringLiteral("node-2");
    second.read = QStringLiteral("250");
    second.bandwidth = QStringLiteral("10");
    ASSERT_TRUE(editor.keep(second));
    ASSERT_EQ(editor.rowCount(), 2);
    EXPECT_EQ(editor.resourceText(1), "node-2");
    EXPECT_EQ(editor.valuesText(1), "read 250.0 MiB/s, 3000.0 IOPS, 10.0 Gbit/s");
    EXPECT_EQ(editor.resourceText(2), "");
    EXPECT_EQ(editor.valuesText(-1), "");

    // An edit replaces its row in place; a cancelled one changes nothing.
    const std::optional<Fields> editing = editor.beginEdit(0);
    ASSERT_TRUE(editing);
    Fields edited = *editing;
    edited.iops = QStringLiteral("4500");
    ASSERT_TRUE(editor.keep(edited));
    EXPECT_EQ(editor.profiles().at(0).iops, 4500.0);
    EXPECT_EQ(editor.profiles().at(1).resource, "node-2");
    editor.beginEdit(1);
    editor.cancel();
    EXPECT_FALSE(editor.isEditing());

    EXPECT_TRUE(editor.remove(0));
    ASSERT_EQ(editor.rowCount(), 1);
    EXPECT_EQ(editor.resourceText(0), "node-2");
}

}  // namespace
}  // namespace hardware_capacity_editor_test
}  // namespace quenmar
