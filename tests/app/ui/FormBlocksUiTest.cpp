// The form blocks as widgets: a grouped form as high as its grid plus 4 under its cap and scrolling above
// it, its headings, and a flow row wrapping and closing gaps; and a picture of a grouped form.

#include "app/ui/views/FlowRow.h"
#include "app/ui/views/GroupedForm.h"
#include "support/widgets/WidgetTesting.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quenmar::test {
namespace {

// Lets shows, hides and the layouts they ask for run.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QLineEdit* field(const QString& placeholder) {
    auto* edit = new QLineEdit();
    edit->setPlaceholderText(placeholder);
    return edit;
}

QList<ui::FormSection> sections(int rowsEach) {
    QList<ui::FormSection> result;
    for (const QString& title : {QStringLiteral("Connection"), QStringLiteral("Limits")}) {
        ui::FormSection section{title, {}};
        for (int i = 0; i < rowsEach; ++i)
            section.rows.append({QStringLiteral("Row %1").arg(i), field("value")});
        result.append(section);
    }
    return result;
}

TEST(GroupedFormUi, HeightFollowsTheGridUnderTheCap) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QWidget* grid = ui::GroupedForm::grid(sections(2));
    auto* form = new ui::GroupedForm(grid);
    layout->addWidget(form);
    layout->addStretch(1);
    window.show();
    form->fitHeight(1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->width(), 520);
    EXPECT_EQ(form->heightCap(), 440);
    EXPECT_EQ(form->sizeHint().height(), grid->sizeHint().height() + 4);

    // The second section's heading has 8 more above it; the first none.
    const QList<QLabel*> labels = grid->findChildren<QLabel*>();
    QList<QLabel*> headings;
    for (QLabel* label : labels) {
        if (label->text() == "Connection" || label->text() == "Limits") headings << label;
    }
    ASSERT_EQ(headings.size(), 2);
    EXPECT_EQ(headings.at(0)->contentsMargins().top(), 0);
    EXPECT_EQ(headings.at(1)->contentsMargins().top(), 8);
    EXPECT_TRUE(headings.at(0)->font().bold());

    // A small screen caps it, and the form scrolls.
    auto* tall = new ui::GroupedForm(ui::GroupedForm::grid(sections(12)));
    layout->addWidget(tall);
    settle();
    EXPECT_EQ(tall->heightCap(), 240);  // the offscreen screen is 800 high
    tall->fitHeight(700);
    settle();
    EXPECT_EQ(tall->sizeHint().height(), 200);
    EXPECT_GT(tall->verticalScrollBar()->maximum(), 0);
    tall->fitHeight(std::nullopt);
    EXPECT_EQ(tall->heightCap(), 240);
}

TEST(FlowRowUi, WrapsAndClosesGaps) {
    QWidget window;
    QList<QWidget*> buttons;
    for (const QString& title : {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}) {
        auto* button = new QPushButton(title);
        button->setFixedSize(100, 24);
        buttons << button;
    }
    auto* row = new ui::FlowRow(buttons, 250, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);
    layout->addStretch(1);
    window.resize(300, 200);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(buttons.at(0)->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(buttons.at(1)->geometry().topLeft(), QPoint(108, 0));
    EXPECT_EQ(buttons.at(2)->geometry().topLeft(), QPoint(0, 32));
    EXPECT_EQ(row->contentHeight(), 56);
    EXPECT_EQ(row->height(), 56);

    buttons.at(1)->hide();
    settle();
    EXPECT_EQ(buttons.at(2)->geometry().topLeft(), QPoint(108, 0));
    EXPECT_EQ(row->height(), 24);
    buttons.at(1)->show();
    settle();
    EXPECT_EQ(row->height(), 56);
}

TEST(GroupedFormUi, Screenshot) {
    QWidget window;
    auto* popup = new QComboBox();
    popup->addItems({"API token (2.x)", "User and password (1.x)"});
    auto* secret = field("API token or password");
    secret->setEchoMode(QLineEdit::Password);
    secret->setText("secret");
    QWidget* grid = ui::GroupedForm::grid({
        {QStringLiteral("Connection"),
         {{QStringLiteral("Name"), field("name, e.g. monitoring")},
          {QStringLiteral("URL"), field("http://influx.example:8086")},
          {QStringLiteral("Authentication"), popup},
          {QStringLiteral("Token or password"), secret}}},
        {QStringLiteral("Limits"), {{QStringLiteral("Request timeout (s)"), field("30 (default)")}}},
    });
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(20, 8, 20, 18);
    layout->addWidget(new ui::GroupedForm(grid));
    window.show();
    window.adjustSize();
    const Screenshots shots = saveScreenshots(window, QStringLiteral("grouped-form"));
    EXPECT_FALSE(shots.light.isNull());
}

}  // namespace
}  // namespace quenmar::test
