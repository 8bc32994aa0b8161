// The capacity table and its editor by real clicks: adding through the editor (a refused figure keeps it
// open with the reason and the typed fields), editing and removing the selected row, nothing without a
// selection, the collection guide; and pictures of the table and of the editor showing a refusal.

#include "app/extensions/views/HardwareCapacityDialog.h"
#include "app/extensions/views/HardwareCapacityView.h"
#include "app/ui/views/TonedLabel.h"
#include "support/FakeClock.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Drives the capacity table and its editor with synthetic mouse and key events, then checks the
// row texts and the profiles behind them. Each test builds a CapacityUi, which shows one view
// wired to a fake clock and fake dialogs, and fills the table through the editor or directly with
// setProfiles. Typing and keeping act on the view's current editor dialog, so a click that opens
// it has to come first. A refused entry leaves that dialog open, and an accepted one closes it and
// changes the row.
HardwareCapacityProfile profile(const QString& resource, double iops) {
    HardwareCapacityProfile p;
    p.resource = resource;
    p.source = QStringLiteral("cloud volume settings");
    p.checkedAt = QStringLiteral("2025-02-03");
    p.confidence = QStringLiteral("provisioned");
    p.storageType = QStringLiteral("NVMe");
    p.readMiBPerSecond = 250;
    p.iops = iops;
    return p;
}

// Member order matters: the clock and dialogs exist before the view that is built on them.
// Destruction runs in reverse, so the window takes the view with it while both are still alive.
struct CapacityUi {
    FakeClock clock;
    FakeDialogs dialogs;
    QWidget window;
    HardwareCapacityView* view = new HardwareCapacityView(clock, dialogs);

    CapacityUi() {
        auto* layout = new QVBoxLayout(&window);
        // Adding the view to the layout makes the window its parent, so the raw pointer needs no
        // delete.
        layout->addWidget(view);
        window.resize(420, 170);
        window.show();
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(view, name), Qt::LeftButton); }
    void selectRow(int row) {
        QTableWidget* table = view->table();
        // visualItemRect answers in viewport coordinates, so the click goes to the viewport; sent
        // to the table itself it would be shifted by the header and frame.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(row, 0)).center());
    }
    void type(const char* field, const QString& text) {
        auto* edit = child<QLineEdit>(view->editorDialog(), field);
        // Selecting all and pressing Backspace makes the new text replace the old. With an empty
        // text no further keys are sent, so type(field, "") clears the field.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    void keep() { QTest::mouseClick(child<QPushButton>(view->editorDialog(), "keepButton"), Qt::LeftButton); }
    QStringList rows() const {
        QStringList texts;
        for (int row = 0; row < view->table()->rowCount(); ++row) {
            texts << view->table()->item(row, 0)->text() + " | " + view->table()->item(row, 1)->text();
        }
        return texts;
    }
};

TEST(HardwareCapacityViewUi, AddThroughTheEditor) {
    CapacityUi ui;
    // One minute before midnight UTC: on a machine set ahead of UTC the local day is already 1
    // July, so the expected 2025-06-30 also shows that the day is taken in UTC.
    ui.clock.origin = QDateTime(QDate(2025, 6, 30), QTime(23, 59), Qt::UTC);
    ui.click("addProfileButton");
    HardwareCapacityDialog* dialog = ui.view->editorDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(child<QLineEdit>(dialog, "dateField")->text(), "2025-06-30");
    EXPECT_EQ(child<QComboBox>(dialog, "storageTypePopup")->currentText(), "unknown");
    EXPECT_EQ(child<QComboBox>(dialog, "provenancePopup")->currentText(), "estimated");

    ui.type("resourceField", "es-data-1");
    ui.type("sourceField", "cloud volume settings");
    ui.type("readField", "12 MiB");
    const int height = dialog->height();
    const QString introduction = dialog->informativeText();
    ui.keep();
    // The same pointer means the refusal kept this very dialog instead of opening another.
    ASSERT_EQ(ui.view->editorDialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The refusal: red, under the fields, the introduction kept and the dialog as tall as before.
    auto* refusal = child<ui::StatusLine>(dialog, "refusalText");
    EXPECT_EQ(dialog->refusalText(), "Capacity values must be numbers; leave unknown values blank.");
    EXPECT_EQ(refusal->tone(), ui::Tone::red);
    // Both origins are mapped to the dialog, since positions relative to different parents could
    // not be compared.
    EXPECT_GT(refusal->mapTo(dialog, QPoint()).y(),
              child<QComboBox>(dialog, "provenancePopup")->mapTo(dialog, QPoint()).y());
    EXPECT_EQ(dialog->informativeText(), introduction);
    // Layout changes arrive as posted events; without running them the height could match merely
    // because the dialog had not grown yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->height(), height);
    EXPECT_EQ(child<QLineEdit>(dialog, "readField")->text(), "12 MiB");
    EXPECT_EQ(child<QLineEdit>(dialog, "resourceField")->text(), "es-data-1");
    EXPECT_TRUE(ui.view->profiles().isEmpty());

    // With the only figure cleared nothing is malformed any more, so the refusal moves on to the
    // missing capacity.
    ui.type("readField", "");
    ui.keep();
    EXPECT_EQ(dialog->refusalText(),
              "Enter at least one finite, positive capacity. Leave unknown values blank.");
    ui.type("readField", "12");
    ui.keep();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui.view->editorDialog());
    EXPECT_EQ(ui.rows(), QStringList({"es-data-1 | read 12.0 MiB/s"}));
    ASSERT_EQ(ui.view->profiles().size(), 1);
    EXPECT_EQ(ui.view->profiles().at(0).disk, QString(""));
    EXPECT_EQ(ui.view->profiles().at(0).checkedAt, "2025-06-30");
}

TEST(HardwareCapacityViewUi, EditAndRemoveTheSelectedRowOnly) {
    CapacityUi ui;
    ui.view->setProfiles({profile("es-data-1", 3000), profile("es-data-2", 6000)});
    EXPECT_EQ(ui.rows(), QStringList({"es-data-1 | read 250.0 MiB/s, 3000.0 IOPS",
                                      "es-data-2 | read 250.0 MiB/s, 6000.0 IOPS"}));
    // No row is selected yet, so neither button may act: no editor opens and both profiles stay.
    ui.click("editProfileButton");
    ui.click("removeProfileButton");
    EXPECT_FALSE(ui.view->editorDialog());
    EXPECT_EQ(ui.view->profiles().size(), 2);

    ui.selectRow(1);
    ui.click("editProfileButton");
    HardwareCapacityDialog* dialog = ui.view->editorDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(child<QLineEdit>(dialog, "iopsField")->text(), "6000.0");
    EXPECT_EQ(child<QComboBox>(dialog, "storageTypePopup")->currentText(), "NVMe");
    // This figure is typed and then cancelled, so the stored 6000 must survive.
    ui.type("iopsField", "7000");
    QTest::mouseClick(child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.view->profiles().at(1).iops, 6000.0);

    ui.selectRow(1);
    ui.click("editProfileButton");
    ui.type("iopsField", "7000");
    ui.keep();
    EXPECT_EQ(ui.rows().at(1), "es-data-2 | read 250.0 MiB/s, 7000.0 IOPS");

    ui.selectRow(0);
    ui.click("removeProfileButton");
    EXPECT_EQ(ui.rows(), QStringList({"es-data-2 | read 250.0 MiB/s, 7000.0 IOPS"}));
    ASSERT_EQ(ui.view->profiles().size(), 1);

    // The answer is queued before the click that raises the alert.
    ui.dialogs.answerNextAlert(0);
    ui.click("collectionGuideButton");
    QCoreApplication::processEvents();
    ASSERT_EQ(ui.dialogs.asked.size(), 1);
    EXPECT_EQ(ui.dialogs.asked.at(0).alert.title, "Finding hardware capacity");
    EXPECT_TRUE(ui.dialogs.asked.at(0).alert.text.contains("\n\nThese observations do not establish"));
    EXPECT_EQ(ui.view->profiles().size(), 1);
}

TEST(HardwareCapacityViewUi, Pictures) {
    CapacityUi ui;
    ui.view->setProfiles({profile("es-data-1 /dev/nvme0n1", 3000), profile("es-data-2 /dev/nvme0n1", 6000)});
    saveScreenshots(ui.window, QStringLiteral("hardware-capacity-view"));
    ui.selectRow(0);
    ui.click("editProfileButton");
    // The unit makes the figure unreadable, so the editor stays open. An accepted figure would
    // close it and leave no dialog for the picture below.
    ui.type("readField", "12 MiB");
    ui.keep();
    saveScreenshots(*ui.view->editorDialog(), QStringLiteral("hardware-capacity-editor"));
}

}  // namespace
}  // namespace quenmar::test
