// What a screen reader is told of a status line on a desktop with accessibility on: each new result on a
// shown line tells that the line (a notification) shows, which the desktop's reader speaks unasked, once;
// the same result again, a cleared line or a hidden one tells nothing.
#include "app/ui/StatusText.h"
#include "app/ui/views/LiteralStatus.h"
#include "app/ui/views/TonedLabel.h"

#include <QAccessible>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace quenmar::ui {
namespace {

// The accessibility events of this process while it lives, in place of their way to the desktop.
class Events {
public:
    Events() {
        recorded().clear();
        previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            recorded().append({event->object(), event->type()});
        });
    }
    ~Events() { QAccessible::installUpdateHandler(previous_); }

    int shows(const QObject* of) const {
        int count = 0;
        for (const auto& [object, type] : recorded())
            count += object == of && type == QAccessible::ObjectShow;
        return count;
    }

private:
    static QList<std::pair<const QObject*, QAccessible::Event>>& recorded() {
        static QList<std::pair<const QObject*, QAccessible::Event>> events;
        return events;
    }
    QAccessible::UpdateHandler previous_;
};

TEST(AccessibleAnnouncementDesktopTest, EachNewResultOnAShownLineIsAnnouncedOnce) {
    QWidget window;
    auto* line = new StatusLine(&window);
    line->setStatus(QStringLiteral("Not yet shown."), Tone::secondary);
    // The desktop's accessibility is asked for over the bus as the application starts.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "accessibility is off in this session";
    window.show();
    const Events events;

    struct Step {
        std::function<void()> act;
        int told;
    };
    const StatusText refused{QStringLiteral("The server refused the password."), Tone::red};
    const QList<std::pair<const char*, Step>> steps = {
        {"a result",
         {[&] { line->setStatus(QStringLiteral("Connected. Loaded 2 models."), Tone::secondary); }, 1}},
        {"the same result again",
         {[&] { line->setStatus(QStringLiteral("Connected. Loaded 2 models."), Tone::secondary); }, 1}},
        {"the same text in another tone",
         {[&] { line->setStatus(QStringLiteral("Connected. Loaded 2 models."), Tone::red); }, 1}},
        {"a refusal shown literally", {[&] { showLiteralStatus(*line, refused); }, 2}},
        {"cleared", {[&] { line->setStatus(QString(), Tone::secondary); }, 2}},
        {"hidden, then a result",
         {[&] {
              window.hide();
              line->setStatus(QStringLiteral("Saved prod."), Tone::secondary);
          },
          2}},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step.act();
        EXPECT_EQ(events.shows(line), step.told);
    }
}

}  // namespace
}  // namespace quenmar::ui
