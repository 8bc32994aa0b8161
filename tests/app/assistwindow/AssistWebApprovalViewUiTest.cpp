// The web-approval panel: one report once every step is decided, "Allow all", decided steps left alone,
// the step texts as sent, and its picture.
#include "app/assistwindow/AssistViewTesting.h"
#include "app/assistwindow/views/AssistWebApprovalView.h"
#include "app/assistwindow/views/AssistWrappingText.h"
#include "support/GTestQtPrinters.h"
#include "support/widgets/WidgetTesting.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

PendingWebApproval step(const QString& id, const QString& text) {
    PendingWebApproval pending;
    pending.approvalId = id;
    pending.tool = QStringLiteral("web_search");
    pending.text = text;
    return pending;
}

QList<PendingWebApproval> threeSteps() {
    return {step(QStringLiteral("w1"), QStringLiteral("Search the web for: postgres 16 vacuum tuning")),
            step(QStringLiteral("w2"),
                 QStringLiteral("Fetch https://www.postgresql.org/docs/16/runtime-config.html")),
            step(QStringLiteral("w3"), QStringLiteral("Search the web for: autovacuum_naptime <default>"))};
}

WebApprovalDecision decision(const char* id, bool approved, std::optional<bool> all = std::nullopt) {
    return {QString::fromLatin1(id), approved, all};
}

struct PanelFixture {
    QList<QList<WebApprovalDecision>> reports;
    AssistWebApprovalView* panel;
    std::unique_ptr<QWidget> window;

    explicit PanelFixture(const QList<PendingWebApproval>& items)
        : panel(new AssistWebApprovalView(
              items, [this](const QList<WebApprovalDecision>& r) { reports.append(r); })) {
        window = test::hostWindow(panel, 560);
    }
    void click(const QString& id, QPushButton* AssistWebApprovalView::Row::*button) {
        QTest::mouseClick(panel->row(id).*button, Qt::LeftButton);
    }
};

TEST(AssistWebApprovalView, ASingleStepReportsAtOnce) {
    struct Case {
        QPushButton* AssistWebApprovalView::Row::*button;
        QList<WebApprovalDecision> report;
        QString result;
    };
    const Case cases[] = {
        {&AssistWebApprovalView::Row::allow, {decision("w1", true)}, QStringLiteral("Allowed")},
        {&AssistWebApprovalView::Row::skip, {decision("w1", false)}, QStringLiteral("Skipped")},
        {&AssistWebApprovalView::Row::allowAll,
         {decision("w1", true, true)},
         QStringLiteral("Allowed (all)")},
    };
    for (const Case& c : cases) {
        PanelFixture f({threeSteps()[0]});
        f.click(QStringLiteral("w1"), c.button);
        ASSERT_EQ(f.reports.size(), 1) << c.result.toStdString();
        EXPECT_EQ(f.reports[0], c.report);
        const AssistWebApprovalView::Row row = f.panel->row(QStringLiteral("w1"));
        EXPECT_FALSE(row.allow->isVisible());
        EXPECT_FALSE(row.skip->isVisible());
        EXPECT_FALSE(row.allowAll->isVisible());
        EXPECT_TRUE(row.result->isVisible());
        EXPECT_EQ(row.result->text(), c.result);
    }
}

TEST(AssistWebApprovalView, AllowAllDecidesTheRestAndMarksEveryDecision) {
    PanelFixture f(threeSteps());
    f.click(QStringLiteral("w1"), &AssistWebApprovalView::Row::skip);
    EXPECT_TRUE(f.reports.isEmpty()) << "nothing until every step is decided";
    f.click(QStringLiteral("w2"), &AssistWebApprovalView::Row::allowAll);
    ASSERT_EQ(f.reports.size(), 1);
    const QList<WebApprovalDecision> expected{decision("w1", false, true), decision("w2", true, true),
                                              decision("w3", true, true)};
    EXPECT_EQ(f.reports[0], expected);
    EXPECT_EQ(f.panel->row(QStringLiteral("w1")).result->text(), QStringLiteral("Skipped"));
    EXPECT_EQ(f.panel->row(QStringLiteral("w2")).result->text(), QStringLiteral("Allowed (all)"));
    EXPECT_EQ(f.panel->row(QStringLiteral("w3")).result->text(), QStringLiteral("Allowed (all)"));
}

TEST(AssistWebApprovalView, DecidedStepsStayDecidedAndNothingIsReportedTwice) {
    PanelFixture f(threeSteps());
    f.click(QStringLiteral("w1"), &AssistWebApprovalView::Row::allow);
    f.panel->decide(QStringLiteral("w1"), false, false);
    f.panel->decide(std::nullopt, true, false);
    f.panel->decide(QStringLiteral("unknown"), true, true);
    EXPECT_EQ(f.panel->row(QStringLiteral("w1")).result->text(), QStringLiteral("Allowed"));
    f.click(QStringLiteral("w3"), &AssistWebApprovalView::Row::skip);
    EXPECT_TRUE(f.reports.isEmpty());
    f.click(QStringLiteral("w2"), &AssistWebApprovalView::Row::allow);
    ASSERT_EQ(f.reports.size(), 1);
    const QList<WebApprovalDecision> expected{decision("w1", true), decision("w2", true),
                                              decision("w3", false)};
    EXPECT_EQ(f.reports[0], expected);
    f.panel->decide(QStringLiteral("w2"), true, true);
    EXPECT_EQ(f.reports.size(), 1);
}

TEST(AssistWebApprovalView, StepTextsShowExactlyAsSentAndCanBeSelected) {
    const QString sent = QStringLiteral("Fetch <b>https://example.org/a?b=1&c=2</b>");
    PanelFixture f({step(QStringLiteral("w1"), sent)});
    AssistWrappingText* text = f.panel->row(QStringLiteral("w1")).text;
    EXPECT_EQ(text->text(), sent);
    EXPECT_TRUE(text->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    text->selectAll();
    EXPECT_EQ(text->textCursor().selectedText(), sent);
    EXPECT_EQ(f.panel->accessibleName(), QStringLiteral("Web access needs your approval"));
}

TEST(AssistWebApprovalView, Screenshots) {
    PanelFixture f(threeSteps());
    f.click(QStringLiteral("w1"), &AssistWebApprovalView::Row::allow);
    test::fitWindow(*f.window);
    test::saveScreenshots(*f.window, QStringLiteral("assist-web-approval"));
}

}  // namespace
}  // namespace quenmar
