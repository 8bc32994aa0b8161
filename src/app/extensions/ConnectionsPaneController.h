#pragma once

// The connection panes of the extension family, written once: the list read guarded by a
// RequestGeneration, the help-panel protocol with its 30-second rule, one status line with its tone, and
// the save, remove and test flows with their texts. A member is a family description (PostgresFamily,
// ...) that meets `ConnectionFamily`; `ConnectionsPaneController<PostgresFamily>` is the PostgreSQL pane.
//
// Results come back through deliverOn(this, ...); list results and errors only while their read is the
// newest. Save, remove and test results are always shown. Main thread only.

#include "app/engine/ExtensionRuns.h"
#include "app/extensions/ConnectionFamilyCommands.h"
#include "app/extensions/ConnectionsPaneView.h"
#include "app/extensions/core/ExtensionHelpPanel.h"
#include "app/extensions/core/RequestGeneration.h"
#include "common/DeliverOn.h"
#include "platform/Clock.h"

#include <QMap>
#include <QObject>

#include <concepts>
#include <memory>
#include <optional>

namespace quenmar {

// A member of the connection family: the commands' contract, and what its pane needs. Its form's plain
// values (`Form`); the member's trim of names; the record a form gives, or the red refusal; a form from a
// listed connection (secrets empty) and a new one; one list row; the red text when a test may not run;
// the test's report; the pane's title, introduction, list height and status lines; and, from
// ConnectionFamilyDefaults where it says nothing, the texts and what each flow disables.
template <class Family>
concept ConnectionFamily = ConnectionFamilyCommandsContract<Family> &&
    requires(const typename Family::Form& form, const FamilyRecord<Family>& record,
             const typename Family::Connection& connection, const typename Family::Connection* saved,
             const typename Family::TestResult& result, const QString& text, qint64 count) {
    { Family::title() } -> std::convertible_to<QString>;
    { Family::introduction() } -> std::convertible_to<QString>;
    { Family::listHeight } -> std::convertible_to<int>;
    { Family::statusLines } -> std::convertible_to<int>;
    { Family::trimmed(text) } -> std::convertible_to<QString>;
    { Family::record(form) } -> std::same_as<Result<FamilyRecord<Family>, QString>>;
    { Family::form(connection) } -> std::same_as<typename Family::Form>;
    { Family::newForm() } -> std::same_as<typename Family::Form>;
    { Family::rowText(connection) } -> std::convertible_to<QString>;
    { Family::testRefusal(record, saved) } -> std::same_as<std::optional<QString>>;
    { Family::testReport(result, record, saved) } -> std::same_as<ui::StatusText>;
    { Family::listStatus(count) } -> std::convertible_to<QString>;
    { Family::missingName() } -> std::convertible_to<QString>;
    { Family::removeNeedsName() } -> std::convertible_to<QString>;
    { Family::removedText(text) } -> std::convertible_to<QString>;
    { Family::testingText() } -> std::convertible_to<QString>;
    { Family::testDisables() } -> std::same_as<PaneControls>;
    { Family::saveDisables() } -> std::same_as<PaneControls>;
    { Family::removeDisables() } -> std::same_as<PaneControls>;
};

class ConnectionsPaneControllerBase : public QObject, public ExtensionHelpPanel {
public:
    ConnectionsPaneControllerBase(std::shared_ptr<ExtensionRuns> runs, platform::Clock& clock,
                                  ConnectionsPaneView& view, QObject* parent);

    void showStaticHelp(std::optional<int> sourceCount) override;
    void panelWasHidden() override;
    void refreshIfStale(double maxAge) override;

    // Reads the list again with a new token.
    virtual void reload() = 0;

    const ui::StatusText& status() const { return status_; }
    // When the last list read succeeded (the clock's seconds); none before one and after a failed read.
    std::optional<double> refreshedAt() const { return refreshedAt_; }

protected:
    virtual qsizetype connectionCount() const = 0;
    virtual QString listStatus(qint64 count) const = 0;
    virtual void lockForm(bool locked) = 0;
    // How a status is shown (a member may trim it or give it a tooltip).
    virtual ui::StatusText presented(ui::StatusText status) const { return status; }

    void show(ui::StatusText status);
    void showError(const QString& text) { show({text, ui::Tone::red}); }
    // A flow that disables controls while it runs; controls come back when no flow holds them.
    void begin(const PaneControls& controls);
    void end(const PaneControls& controls);

    // Starts a list read: the new token, which the result must still match.
    std::int64_t startRead() { return reads_.bump(); }
    bool isCurrent(std::int64_t token) const { return reads_.isCurrent(token); }
    // A list read was applied.
    void listRead(bool succeeded);

    std::shared_ptr<ExtensionRuns> runs_;
    ConnectionsPaneView& view_;

private:
    platform::Clock& clock_;
    RequestGeneration reads_;
    std::optional<double> refreshedAt_;
    ui::StatusText status_;
    QMap<PaneControl, int> holds_;
};

template <ConnectionFamily Family>
class ConnectionsPaneController : public ConnectionsPaneControllerBase {
public:
    using Connection = typename Family::Connection;
    using Record = FamilyRecord<Family>;
    using Form = typename Family::Form;
    using Commands = ConnectionFamilyCommands<Family>;

    ConnectionsPaneController(std::shared_ptr<ExtensionRuns> runs, platform::Clock& clock,
                              ConnectionsPaneView& view, ConnectionFormView<Form>& form,
                              QObject* parent = nullptr)
        : ConnectionsPaneControllerBase(std::move(runs), clock, view, parent), form_(form) {
        view_.setActions({[this] { testConnection(); }, [this] { saveConnection(); },
                          [this] { removeConnection(); }, [this](int row) { select(row); }});
        form_.fill(Family::newForm());
    }

    const QList<Connection>& connections() const { return connections_; }

    void reload() override {
        const std::int64_t token = startRead();
        Commands::list(runs_,
                       deliverOn(this, [this, token](Result<QList<Connection>, ExtensionRunError> read) {
                           if (!isCurrent(token)) return;
                           if (!read) {
                               listRead(false);
                               showError(read.error().message());
                               return;
                           }
                           applyConnections(std::move(read.value()));
                           listRead(true);
                           show({Family::listStatus(connections_.size()), ui::Tone::secondary});
                       }));
    }

    // The user's selection fills the form; nothing else does.
    void select(int row) {
        if (row < 0 || row >= connections_.size()) return;
        form_.fill(Family::form(connections_.at(row)));
        rowSelected(connections_.at(row));
    }

    void saveConnection() {
        const std::optional<Record> record = formRecord();
        if (!record) return;
        const std::optional<Connection> saved = savedConnection(record->name);
        if constexpr (requires { Family::saveRefusal(*record, &*saved); }) {
            if (const std::optional<QString> refusal =
                    Family::saveRefusal(*record, saved ? &*saved : nullptr)) {
                showError(*refusal);
                return;
            }
        }
        if constexpr (requires { Family::savingText(*record); }) {
            show({Family::savingText(*record), ui::Tone::secondary});
        }
        const PaneControls held = Family::saveDisables();
        begin(held);
        Commands::save(*record, saved ? &*saved : nullptr, runs_,
                       deliverOn(this, [this, held, record = *record](Result<void, ExtensionRunError> done) {
                           if (!done) {
                               end(held);
                               showError(done.error().message());
                               return;
                           }
                           saveSucceeded(record, [this, held] { end(held); });
                       }));
    }

    // Acts on the typed name, without asking: the family never alerts.
    void removeConnection() {
        const QString name = Family::trimmed(form_.read().name);
        if (name.isEmpty()) {
            showError(Family::removeNeedsName());
            return;
        }
        const PaneControls held = Family::removeDisables();
        begin(held);
        Commands::remove(name, runs_,
                         deliverOn(this, [this, held, name](Result<void, ExtensionRunError> done) {
                             end(held);
                             if (!done) {
                                 showError(done.error().message());
                                 return;
                             }
                             show({Family::removedText(name), ui::Tone::secondary});
                             changed([] {});
                         }));
    }

    void testConnection() {
        const std::optional<Record> record = formRecord();
        if (!record) return;
        const std::optional<Connection> saved = savedConnection(record->name);
        if (const std::optional<QString> refusal = Family::testRefusal(*record, saved ? &*saved : nullptr)) {
            showError(*refusal);
            return;
        }
        show({Family::testingText(), ui::Tone::secondary});
        const PaneControls held = Family::testDisables();
        begin(held);
        Commands::test(*record, saved ? &*saved : nullptr, runs_,
                       deliverOn(this, [this, held, record = *record, saved](
                                           Result<typename Family::TestResult, ExtensionRunError> tested) {
                           end(held);
                           if (!tested) {
                               showError(tested.error().message());
                               return;
                           }
                           show(Family::testReport(tested.value(), record, saved ? &*saved : nullptr));
                       }));
    }

protected:
    void applyConnections(QList<Connection> connections) {
        connections_ = std::move(connections);
        showConnections();
    }

    // The list's rows from `connections()`; a member whose rows need more (Splunk's stored logins) shows
    // them itself.
    virtual void showConnections() {
        QStringList rows;
        rows.reserve(connections_.size());
        for (const Connection& connection : connections_) rows << Family::rowText(connection);
        view_.showRows(rows);
    }
    // After the user's selection filled the form.
    virtual void rowSelected(const Connection&) {}
    // After a save the engine accepted: its text, then the list again; `done` once the flow may end.
    virtual void saveSucceeded(const Record& record, std::function<void()> done) {
        done();
        show({Family::savedText(record.name), ui::Tone::secondary});
        changed([] {});
    }
    // After a save or a removal: the list read again (a member may read it without touching the status);
    // `done` once it is read or need not be waited for.
    virtual void changed(std::function<void()> done) {
        reload();
        done();
    }

    ui::StatusText presented(ui::StatusText status) const override {
        if constexpr (requires { Family::presentStatus(status); }) {
            return Family::presentStatus(std::move(status));
        } else {
            return status;
        }
    }

    qsizetype connectionCount() const override { return connections_.size(); }
    QString listStatus(qint64 count) const override { return Family::listStatus(count); }
    void lockForm(bool locked) override { form_.setLocked(locked); }

    // The form as a record, or none after its refusal was shown.
    std::optional<Record> formRecord() {
        Result<Record, QString> record = Family::record(form_.read());
        if (!record) {
            showError(record.error());
            return std::nullopt;
        }
        return std::move(record.value());
    }

    // The listed connection with exactly this name.
    std::optional<Connection> savedConnection(const QString& name) const {
        for (const Connection& connection : connections_) {
            if (connection.name == name) return connection;
        }
        return std::nullopt;
    }

    ConnectionFormView<Form>& form_;

private:
    QList<Connection> connections_;
};

}  // namespace quenmar
