#pragma once

// Dialogs that a test scripts: each question takes the next scripted answer of its kind, so no test waits
// on a modal window. Every question is recorded.
//
//   FakeDialogs dialogs;
//   dialogs.answerNextAlert(u"Close and Delete"_s);    // by button title, or by index
//   controller.close();                                 // asks; gets index 0
//   QCoreApplication::processEvents();                  // sheets answer through the event loop
//   EXPECT_EQ(dialogs.asked.first().alert.title, ...);
//
// A question without a scripted answer fails the test and is answered as cancelled (no button, no
// path); answers left over when the fake is destroyed fail the test too.

#include "app/ui/Dialogs.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <variant>

namespace quenmar::test {

class FakeDialogs final : public QObject, public ui::Dialogs {
    Q_OBJECT

public:
    enum class Kind { alert, openPanel, savePanel };
    struct Question {
        Kind kind;
        // Asked as a sheet (begin...Sheet), and on which window.
        bool sheet = false;
        QPointer<QObject> window;
        ui::Alert alert;
        ui::OpenPanel openPanel;
        ui::SavePanel savePanel;
    };

    using QObject::QObject;
    ~FakeDialogs() override;

    void answerNextAlert(ui::AlertAnswer buttonIndex);
    // The button with this title; fails the test when the alert has none.
    void answerNextAlert(const QString& buttonTitle);
    void answerNextOpenPanel(std::optional<QStringList> paths);
    void answerNextSavePanel(std::optional<QString> path);

    // Every question so far, in order.
    QList<Question> asked;
    // Runs while a modal alert is open, before it is answered, as the alert's own event loop would run
    // what happens meanwhile. Called once, then cleared.
    std::function<void()> whileNextAlertOpen;

    ui::AlertAnswer runAlert(const ui::Alert& alert) override;
    std::optional<QStringList> runOpenPanel(const ui::OpenPanel& panel) override;
    std::optional<QString> runSavePanel(const ui::SavePanel& panel) override;
    // The completion runs from the event loop, as a real sheet's would.
    void beginAlertSheet(const ui::Alert& alert, QObject* window,
                         std::function<void(ui::AlertAnswer)> done) override;
    void beginOpenPanelSheet(const ui::OpenPanel& panel, QObject* window,
                             std::function<void(std::optional<QStringList>)> done) override;
    void beginSavePanelSheet(const ui::SavePanel& panel, QObject* window,
                             std::function<void(std::optional<QString>)> done) override;

private:
    ui::AlertAnswer alertAnswer(const ui::Alert& alert, bool sheet, QObject* window);
    std::optional<QStringList> openAnswer(const ui::OpenPanel& panel, bool sheet, QObject* window);
    std::optional<QString> saveAnswer(const ui::SavePanel& panel, bool sheet, QObject* window);
    void later(std::function<void()> call);

    QList<std::variant<ui::AlertAnswer, QString>> alertAnswers_;
    QList<std::optional<QStringList>> openAnswers_;
    QList<std::optional<QString>> saveAnswers_;
};

}  // namespace quenmar::test
