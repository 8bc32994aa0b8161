#pragma once

// Recording stand-ins of a connections pane and a member's form, and a fixture that drives a member's
// controller over held extension runs and a fake clock.

#include "app/extensions/ConnectionsPaneController.h"
#include "support/FakeClock.h"
#include "support/FakeExtensionRuns.h"

#include <QCoreApplication>

namespace quenmar::test {

using quenmar::testing::FakeExtensionRuns;

class RecordingPane final : public ConnectionsPaneView {
public:
    void setActions(Actions given) override { actions = std::move(given); }
    void showRows(const QStringList& shown) override {
        rows = shown;
        ++rowUpdates;
    }
    void showStatus(const ui::StatusText& shown) override { statuses.append(shown); }
    void setControlEnabled(PaneControl control, bool enabled) override {
        if (enabled) {
            disabled.removeAll(control);
        } else {
            disabled.append(control);
        }
    }

    void showBusy(bool shown) override { busy.append(shown); }
    void showEmptyList(const QString& sentence) override { emptyList = sentence; }

    ui::StatusText status() const { return statuses.isEmpty() ? ui::StatusText() : statuses.last(); }

    Actions actions;
    QStringList rows;
    int rowUpdates = 0;
    QList<ui::StatusText> statuses;
    PaneControls disabled;
    QList<bool> busy;
    QString emptyList;  // what the list says while it holds no rows
};

template <class Form>
class RecordingForm final : public ConnectionFormView<Form> {
public:
    Form read() const override { return form; }
    void fill(const Form& filled) override {
        form = filled;
        ++fills;
        if (nameChanged) nameChanged();
    }
    void setLocked(bool value) override { locked = value; }
    void setSecretPlaceholder(const QString& shown) override { placeholder = shown; }
    void watchName(std::function<void()> changed) override { nameChanged = std::move(changed); }
    // Types a name, as the name field tells of it.
    void typeName(const QString& name) {
        form.name = name;
        if (nameChanged) nameChanged();
    }
    void clearSecrets() override { ++secretClears; }

    Form form;
    int secretClears = 0;
    QString placeholder;
    std::function<void()> nameChanged;
    int fills = 0;
    bool locked = false;
};

template <class Family>
struct PaneFixture {
    std::shared_ptr<FakeExtensionRuns> runs = std::make_shared<FakeExtensionRuns>();
    FakeClock clock;
    RecordingPane pane;
    RecordingForm<typename Family::Form> form;
    ConnectionsPaneController<Family> controller{runs, clock, pane, form};

    // Lets results delivered to the main thread arrive.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Ends a held run and lets its result arrive.
    void finish(size_t run, Result<QString, ExtensionRunError> result) {
        runs->finish(run, std::move(result));
        settle();
    }
    QStringList arguments(size_t run) const { return runs->runs.at(run).arguments; }
    void advance(double seconds) { clock.runEventLoop(seconds); }
};

}  // namespace quenmar::test
