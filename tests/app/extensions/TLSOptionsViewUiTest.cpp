// The TLS sections by real clicks: rules on the user's own changes only, each once per load; Choose… with
// hidden files shown, Cancel and a path with spaces; SQL Server's trust box usable under Mandatory only and
// a loaded word kept until the user changes something; and a picture of both sections.

#include "app/extensions/MysqlFamily.h"
#include "app/extensions/views/TLSOptionsView.h"
#include "app/ui/views/GroupedForm.h"
#include "support/GTestQtPrinters.h"
#include "support/ui/FakeDialogs.h"
#include "support/widgets/WidgetTesting.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

struct Section {
    FakeDialogs dialogs;
    QWidget form;
    TLSOptionsView tls{TLSModes::modes(), true, dialogs, &form};

    Section() {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(ui::GroupedForm::grid({{QStringLiteral("Security"), tls.rows()}}));
        form.show();
    }
    void pick(const QString& mode) {
        // The popup's keyboard reaches the user's choice the way a person does, one step at a time.
        QComboBox* popup = tls.modePopup;
        popup->setFocus();
        const int target = TLSModes::indexOf(tls.modes(), mode);
        while (popup->currentIndex() < target) QTest::keyClick(popup, Qt::Key_Down);
        while (popup->currentIndex() > target) QTest::keyClick(popup, Qt::Key_Up);
    }
};

TEST(TLSOptionsViewUi, RulesRunOnTheUsersChangesOnce) {
    Section s;
    QSignalSpy toggles(s.tls.insecureCheckbox, &QCheckBox::toggled);
    s.tls.load(QStringLiteral("verify-full"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(toggles.count(), 1);  // ticked at creation, unticked by the one rule of the load
    EXPECT_FALSE(s.tls.insecureCheckbox->isChecked());
    s.tls.load(QStringLiteral("disable"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(s.tls.insecureCheckbox->isEnabled());
    EXPECT_EQ(toggles.count(), 1);

    // A mode set in code runs no rule; the user's own choice does.
    s.tls.modePopup->setCurrentIndex(0);
    EXPECT_FALSE(s.tls.insecureCheckbox->isEnabled());
    s.tls.load(QStringLiteral("verify-full"), std::nullopt, std::nullopt, std::nullopt);
    s.pick(QStringLiteral("require"));
    EXPECT_EQ(s.tls.mode(), "require");
    EXPECT_TRUE(s.tls.insecureCheckbox->isChecked());
    // Unticking a mode that does not verify moves to the strictest; ticking a verifying one to Require.
    QTest::mouseClick(s.tls.insecureCheckbox, Qt::LeftButton);
    EXPECT_EQ(s.tls.mode(), "verify-full");
    EXPECT_FALSE(s.tls.insecureCheckbox->isChecked());
    s.pick(QStringLiteral("verify-ca"));
    QTest::mouseClick(s.tls.insecureCheckbox, Qt::LeftButton);
    EXPECT_EQ(s.tls.mode(), "require");
    EXPECT_TRUE(s.tls.insecureCheckbox->isChecked());
}

// A word the table lacks (a newer engine's) is shown as it is and sent back unchanged; a word of the
// table in another case is the table's; the next load drops the extra entry.
TEST(TLSOptionsViewUi, AnUnknownWordIsShownAndKeptUntilAnotherIsPicked) {
    Section s;
    const int listed = s.tls.modePopup->count();
    s.tls.load(QStringLiteral("verify-identity"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(s.tls.modePopup->currentText(), "verify-identity");
    EXPECT_EQ(s.tls.mode(), "verify-identity");
    s.tls.load(QStringLiteral("VERIFY-FULL"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(s.tls.modePopup->count(), listed);
    EXPECT_EQ(s.tls.mode(), "verify-full");
    s.tls.load(QStringLiteral("verify-identity"), std::nullopt, std::nullopt, std::nullopt);
    s.pick(QStringLiteral("require"));
    EXPECT_EQ(s.tls.mode(), "require");
}

TEST(TLSOptionsViewUi, ChooseAFile) {
    Section s;
    s.tls.load(QStringLiteral("verify-full"), QStringLiteral("/etc/ssl/ca.pem"), std::nullopt, std::nullopt);
    auto* choose = child<QPushButton>(&s.form, "certFieldChoose");
    EXPECT_EQ(choose->text(), "Choose\u2026");
    s.dialogs.answerNextOpenPanel(QStringList{"/home/me/.postgresql/my client.pem"});
    QTest::mouseClick(choose, Qt::LeftButton);
    ASSERT_EQ(s.dialogs.asked.size(), 1);
    const ui::OpenPanel panel = s.dialogs.asked.at(0).openPanel;
    EXPECT_EQ(panel.message, "Choose a PEM file");
    EXPECT_TRUE(panel.showsHiddenFiles);
    EXPECT_TRUE(panel.canChooseFiles);
    EXPECT_FALSE(panel.canChooseDirectories);
    EXPECT_FALSE(panel.allowsMultipleSelection);
    EXPECT_EQ(s.tls.certField->text(), "/home/me/.postgresql/my client.pem");
    EXPECT_EQ(s.tls.certField->cursorPosition(), s.tls.certField->text().size());
    EXPECT_EQ(s.tls.mode(), "verify-full");

    s.dialogs.answerNextOpenPanel(std::nullopt);
    QTest::mouseClick(child<QPushButton>(&s.form, "caFieldChoose"), Qt::LeftButton);
    EXPECT_EQ(s.tls.caField->text(), "/etc/ssl/ca.pem");
    EXPECT_EQ(s.tls.caField->cursorPosition(), s.tls.caField->text().size());
    EXPECT_EQ(s.tls.rows().size(), 6);
}

// Every Choose… reads alike on screen; a reader hears which file each one chooses.
TEST(TLSOptionsViewUi, EachChooseButtonIsNamedByWhatItChooses) {
    const auto heard = [](QWidget* form, const char* name) {
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(child<QPushButton>(form, name));
        return button ? button->text(QAccessible::Name) : QString();
    };
    Section s;
    EXPECT_EQ(heard(&s.form, "caFieldChoose"), "Choose CA certificate file");
    EXPECT_EQ(heard(&s.form, "certFieldChoose"), "Choose client certificate file");
    EXPECT_EQ(heard(&s.form, "keyFieldChoose"), "Choose client key file");

    FakeDialogs dialogs;
    QWidget form;
    SqlServerTLSOptionsView tls(dialogs, &form);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(ui::GroupedForm::grid({{QStringLiteral("Security"), tls.rows()}}));
    EXPECT_EQ(heard(&form, "caFieldChoose"), "Choose CA certificate file");
}

TEST(SqlServerTLSOptionsViewUi, TrustAndTheLoadedWord) {
    FakeDialogs dialogs;
    QWidget form;
    SqlServerTLSOptionsView tls(dialogs, &form);
    auto* layout = new QVBoxLayout(&form);
    layout->addWidget(ui::GroupedForm::grid({{QStringLiteral("Security"), tls.rows()}}));
    form.show();
    // A new section checks the server.
    EXPECT_EQ(tls.encryptPopup->currentText(), "Mandatory: always encrypt");
    EXPECT_FALSE(tls.trustCheckbox->isChecked());
    EXPECT_TRUE(tls.trustCheckbox->isEnabled());
    EXPECT_EQ(tls.mode(), "verify-full");

    QTest::mouseClick(tls.trustCheckbox, Qt::LeftButton);
    EXPECT_EQ(tls.mode(), "require");
    tls.encryptPopup->setFocus();
    QTest::keyClick(tls.encryptPopup, Qt::Key_Up);
    EXPECT_EQ(tls.mode(), "prefer");
    EXPECT_FALSE(tls.trustCheckbox->isEnabled());
    EXPECT_TRUE(tls.trustCheckbox->isChecked());
    QTest::keyClick(tls.encryptPopup, Qt::Key_Down);
    EXPECT_TRUE(tls.trustCheckbox->isEnabled());
    EXPECT_EQ(tls.mode(), "require");

    // A stored word the choices cannot show is kept until the user changes something.
    tls.load(QStringLiteral("verify-ca"), QStringLiteral("/etc/ssl/ca.pem"), QStringLiteral("sql.example"));
    EXPECT_EQ(tls.encryptPopup->currentText(), "Mandatory: always encrypt");
    EXPECT_EQ(tls.mode(), "verify-ca");
    EXPECT_EQ(tls.hostNameField->text(), "sql.example");
    QTest::mouseClick(tls.trustCheckbox, Qt::LeftButton);
    QTest::mouseClick(tls.trustCheckbox, Qt::LeftButton);
    EXPECT_EQ(tls.mode(), "verify-full");
    // No stored word: the strictest, the certificate checked.
    tls.load(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(tls.mode(), "verify-full");
    EXPECT_FALSE(tls.trustCheckbox->isChecked());
    EXPECT_EQ(tls.caField->text(), "");
}

TEST(TLSOptionsViewUi, Screenshot) {
    FakeDialogs dialogs;
    QWidget form;
    TLSOptionsView tls(MysqlFamily::tlsModes(), true, dialogs, &form);
    SqlServerTLSOptionsView sqlServer(dialogs, &form);
    tls.load(QStringLiteral("verify-ca"), QStringLiteral("/home/me/.mysql/ca.pem"),
             QStringLiteral("/home/me/.mysql/client-cert.pem"),
             QStringLiteral("/home/me/.mysql/client-key.pem"));
    sqlServer.load(QStringLiteral("require"), std::nullopt, QStringLiteral("sql01.corp.example"));
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(20, 8, 20, 18);
    auto* grouped = new ui::GroupedForm(
        ui::GroupedForm::grid({{QStringLiteral("Security (MySQL)"), tls.rows()},
                               {QStringLiteral("Security (SQL Server)"), sqlServer.rows()}}));
    layout->addWidget(grouped);
    form.show();
    // A tall screen: both sections whole.
    grouped->fitHeight(1200);
    QCoreApplication::processEvents();
    form.resize(form.sizeHint());
    const Screenshots shots = saveScreenshots(form, QStringLiteral("tls-sections"));
    EXPECT_FALSE(shots.dark.isNull());
}

}  // namespace
}  // namespace quenmar::test
