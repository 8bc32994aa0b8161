#pragma once

// The connection panes of the extension family, written once: the list read guarded by a
// RequestGeneration, the help-panel protocol with its 30-second rule, one status line with its tone, and
// the save, remove and test flows with their texts. A member is a family description (PostgresFamily,
// ...) that meets `ConnectionFamily`; `ConnectionsPaneController<PostgresFamily>` is the PostgreSQL pane.
//
// Results come back through deliverOn(this, ...); list results and errors only while their read is the
// newest. Save, remove and test results are always shown. Main thread only.

#include "app/config/ConnectionSecretName.h"
#include "app/config/ConnectionSecretStoring.h"
#include "app/engine/ExtensionRuns.h"
#include "app/extensions/ConnectionFamilyCommands.h"
#include "app/extensions/ConnectionsPaneView.h"
#include "app/extensions/core/ExtensionHelpPanel.h"
#include "app/extensions/core/RequestGeneration.h"
#include "app/extensions/core/SecretStores.h"
#include "common/DeliverOn.h"
#include "platform/Clock.h"

#include <QMap>
#include <QObject>
#include <QSet>

#include <atomic>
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

// Whether a command's completion came while the command was being started, so before any engine ran (a
// builder's refusal); a completion from the gateway's thread comes later.
class AnsweredAtOnce {
public:
    template <class Completion>
    auto noting(Completion completion) const {
        return [state = state_, completion = std::move(completion)](auto result) {
            state->answered = state->starting.load();
            completion(std::move(result));
        };
    }
    void started() const { state_->starting = false; }
    bool answered() const { return state_->answered; }

private:
    struct State {
        std::atomic<bool> starting{true};
        std::atomic<bool> answered{false};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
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

    // The extensions' bundle of named secret stores that the pane's changes and tests reach; a member
    // finds its own store there by its name. Set by the pane's maker before the pane is used.
    void useSecretStores(SecretStores stores) { stores_ = std::move(stores); }

    const ui::StatusText& status() const { return status_; }
    // When the last list read succeeded (the clock's seconds); none before one and after a failed read.
    std::optional<double> refreshedAt() const { return refreshedAt_; }

protected:
    virtual qsizetype connectionCount() const = 0;
    // No rows at all: no connection, and no entry the engine listed that could not be read.
    virtual bool listIsEmpty() const = 0;
    virtual QString listStatus(qint64 count) const = 0;
    virtual void lockForm(bool locked) = 0;
    // How a status is shown (a member may trim it or give it a tooltip).
    virtual ui::StatusText presented(ui::StatusText status) const { return status; }

    void show(ui::StatusText status);
    void showError(const QString& text) { show({text, ui::Tone::red}); }
    // The count of the list as read: a list without rows says it in itself, and the status line then
    // stays empty rather than repeat it under the form.
    void showCount(qint64 count);
    // A list row cut to a row's length on one line (a name of megabytes must not stall the list).
    static QString boundedRow(const QString& text);
    // The row of an entry the engine listed that could not be read.
    static QString unusableRow(const QString& name);

    // A flow that disables controls while it runs; controls come back when no flow holds them. The view
    // shows itself busy while any flow runs.
    void begin(const PaneControls& controls);
    void end(const PaneControls& controls);
    bool isHeld(PaneControl control) const { return holds_.value(control) > 0; }
    // Whether the engine may hold a change after this failure, so that the list must be read again: only
    // the gateway's own errors and a missing engine are sure to have changed nothing.
    static bool mayHaveChanged(const ExtensionRunError& error) {
        const ExtensionFailure* failure = error.failure();
        return error.runnerError() == nullptr &&
               !(failure && failure->kind() == ExtensionFailure::Case::engineUnavailable);
    }

    // Starts a list read: the new token, which the result must still match.
    std::int64_t startRead() { return reads_.bump(); }
    bool isCurrent(std::int64_t token) const { return reads_.isCurrent(token); }
    // A list read was applied.
    void listRead(bool succeeded);

    std::shared_ptr<ExtensionRuns> runs_;
    ConnectionsPaneView& view_;
    SecretStores stores_;

private:
    platform::Clock& clock_;
    RequestGeneration reads_;
    std::optional<double> refreshedAt_;
    ui::StatusText status_;
    QMap<PaneControl, int> holds_;
    int flows_ = 0;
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
        fill(Family::newForm());
        form_.watchName([this] { showSecretPlaceholder(); });
    }

    // A form edited since it was last filled (new, chosen from the list, saved or emptied by a removal);
    // blanks typed alone (a field holding only spaces) are no edit.
    std::optional<QString> unsavedWork() const override {
        if (form_.withTextsTrimmed(form_.read()) == form_.withTextsTrimmed(filled_)) return std::nullopt;
        return QStringLiteral("The %1 connection form in Settings, not saved yet").arg(Family::title());
    }

    const QList<Connection>& connections() const { return connections_; }

    void reload() override {
        const std::int64_t token = startRead();
        Commands::listing(
            runs_,
            deliverOn(this, [this, token](Result<typename Commands::ListResponse, ExtensionRunError> read) {
                if (!isCurrent(token)) return;
                if (!read) {
                    listRead(false);
                    showError(read.error().message());
                    return;
                }
                applyConnections(std::move(read.value()));
                listRead(true);
                showCount(connections_.size());
            }));
    }

    // The user's selection fills the form; nothing else does.
    void select(int row) {
        if (row < 0 || row >= connections_.size()) return;
        fill(Family::form(connections_.at(row)));
        if constexpr (requires { Family::selectionNote(connections_.at(row)); }) {
            if (const std::optional<QString> note = Family::selectionNote(connections_.at(row))) {
                show({*note, ui::Tone::secondary});
            }
        }
        filledFrom_ = connections_.at(row).name;
        lookForStoredSecrets();
        rowSelected(connections_.at(row));
        chosenForm_ = form_.read();
    }

    // Leaving the pane: a form edited since its row was chosen holds an unsaved draft, which no saved row
    // may stand highlighted over when the person comes back. The draft stays; the row is no longer chosen.
    void panelWasHidden() override {
        ConnectionsPaneControllerBase::panelWasHidden();
        if (chosenForm_ && form_.read() != *chosenForm_) {
            chosenForm_.reset();
            showConnections();
        }
    }

    // Each flow starts only while its button is free: a key that reaches the action around a disabled
    // button starts nothing either.
    void saveConnection() {
        if (isHeld(PaneControl::saveButton)) return;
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
        if (const std::optional<QString> refusal = renameRefusal(*record, saved ? &*saved : nullptr)) {
            showError(*refusal);
            return;
        }
        if constexpr (requires { Family::savingText(*record); }) {
            show({Family::savingText(*record), ui::Tone::secondary});
        }
        const PaneControls held = Family::saveDisables();
        begin(held);
        // One save at a time: the form as it went, to tell what is typed while it runs.
        saving_ = form_.read();
        const AnsweredAtOnce atOnce;
        Commands::save(*record, saved ? &*saved : nullptr, runs_,
                       atOnce.noting(deliverOn(
                           this,
                           [this, held, record = *record, atOnce](Result<void, ExtensionRunError> done) {
                               if (!done) {
                                   showError(done.error().message());
                                   failedChange(done.error(), held, atOnce.answered());
                                   return;
                               }
                               takeAsSaved();
                               filledFrom_ = record.name;
                               saveSucceeded(record, [this, held, record] {
                                   warnOfPlainText(record);
                                   lookForStoredSecrets();
                                   end(held);
                               });
                           })),
                       stores_);
        atOnce.started();
    }

    // Acts on the typed name, without asking: the family never alerts.
    void removeConnection() {
        if (isHeld(PaneControl::removeButton)) return;
        const QString name = Family::trimmed(form_.read().name);
        if (name.isEmpty()) {
            showError(Family::removeNeedsName());
            return;
        }
        if (!ConnectionName::isValid(name)) {
            showError(savedConnection(name) ? ConnectionName::listedRefusal() : ConnectionName::rule());
            return;
        }
        const PaneControls held = Family::removeDisables();
        begin(held);
        const AnsweredAtOnce atOnce;
        Commands::remove(
            name, runs_,
            atOnce.noting(deliverOn(this,
                                    [this, held, name, atOnce](Result<void, ExtensionRunError> done) {
                                        if (!done) {
                                            showError(done.error().message());
                                            failedChange(done.error(), held, atOnce.answered());
                                            return;
                                        }
                                        show({Family::removedText(name), ui::Tone::secondary});
                                        // The removed connection must not stay in the form beside the list
                                        // without it.
                                        fill(Family::newForm());
                                        filledFrom_.reset();
                                        lookForStoredSecrets();
                                        changed([this, held] { end(held); });
                                    })),
            stores_);
        atOnce.started();
    }

    void testConnection() {
        if (isHeld(PaneControl::testButton)) return;
        const std::optional<Record> record = formRecord();
        if (!record) return;
        const std::optional<Connection> saved = savedConnection(record->name);
        if (const std::optional<QString> refusal = Family::testRefusal(*record, saved ? &*saved : nullptr)) {
            showError(*refusal);
            return;
        }
        show({Family::testingText(), ui::Tone::secondary});
        tested_.reset();
        const PaneControls held = Family::testDisables();
        begin(held);
        Commands::test(
            *record, saved ? &*saved : nullptr, runs_,
            deliverOn(this,
                      [this, held, record = *record,
                       saved](Result<typename Family::TestResult, ExtensionRunError> tested) {
                          end(held);
                          if (!tested) {
                              showError(tested.error().message());
                              return;
                          }
                          tested_ = record;
                          show(Family::testReport(tested.value(), record, saved ? &*saved : nullptr));
                          warnOfPlainText(record);
                      }),
            stores_);
    }

protected:
    void applyConnections(typename Commands::ListResponse listed) {
        connections_ = std::move(listed.connections);
        unusable_ = std::move(listed.unusable);
        // The rows come again, none chosen.
        chosenForm_.reset();
        showConnections();
        view_.showEmptyList(listIsEmpty() ? Family::listStatus(0) : QString());
    }

    // The list's rows from `connections()`, each one line of at most a row's length, then the entries the
    // engine listed that could not be read; a member whose rows need more (a stored login, say) shows them
    // itself.
    virtual void showConnections() {
        QStringList rows;
        rows.reserve(connections_.size() + unusable_.size());
        for (const Connection& connection : connections_) rows << boundedRow(Family::rowText(connection));
        for (const QString& name : unusable_) rows << unusableRow(name);
        view_.showRows(rows);
    }
    // After the user's selection filled the form.
    virtual void rowSelected(const Connection&) {}
    // After a save the engine accepted: its text, then the list again; `done` once the flow may end.
    virtual void saveSucceeded(const Record& record, std::function<void()> done) {
        show({Family::savedText(record.name, justTested(record)), ui::Tone::secondary});
        changed(std::move(done));
    }
    // Whether the last test succeeded with exactly these values, so that the save need not ask for one.
    bool justTested(const Record& record) const { return tested_ && *tested_ == record; }
    // After a save or a removal, and after one that failed once the engine may hold it: the list read
    // again without a token, the status or the freshness, so that the change's text stays; `done` once it
    // is read.
    virtual void changed(std::function<void()> done) {
        Commands::listing(
            runs_, deliverOn(this, [this, done = std::move(done)](
                                       Result<typename Commands::ListResponse, ExtensionRunError> read) {
                if (read) applyConnections(std::move(read.value()));
                done();
            }));
    }
    // After a save or test: a member that sends a secret unencrypted says so after what happened.
    void warnOfPlainText(const Record& record) {
        if constexpr (requires { Family::plainTextWarning(record); }) {
            if (const std::optional<QString> warning = Family::plainTextWarning(record)) {
                show({status().text.trimmed() + QLatin1Char(' ') + *warning, ui::Tone::orange});
            }
        }
    }
    // A save or removal failed (its text is shown): the list again when the engine may hold a part of it;
    // never after a refusal answered before any run.
    void failedChange(const ExtensionRunError& error, const PaneControls& held, bool answeredAtOnce) {
        if (answeredAtOnce || !mayHaveChanged(error)) {
            end(held);
            return;
        }
        changed([this, held] { end(held); });
    }

    // Which connections have a secret stored, looked for off the main thread without asking for the keyring
    // (a locked one claims nothing); only the newest look is kept. The accounts alone are kept, never a
    // secret.
    void lookForStoredSecrets() {
        const std::int64_t token = secretLooks_.bump();
        const std::shared_ptr<ConnectionSecretStoring> store = runs_->connectionSecrets();
        if (!store || !secretAccount(QString())) {
            storedAccounts_.clear();
            showSecretPlaceholder();
            return;
        }
        ConnectionFamilyRuns::offCallingThread(
            [store, deliver = deliverOn(this, [this, token](QStringList accounts) {
                        if (!secretLooks_.isCurrent(token)) return;
                        storedAccounts_ = QSet<QString>(accounts.cbegin(), accounts.cend());
                        showSecretPlaceholder();
                    })] {
                const Result<QMap<QString, QString>, APIKeyStoreError> all = store->all();
                deliver(all ? all.value().keys() : QStringList());
            });
    }
    // The secret field's placeholder for the name now in the form: "leave blank to keep the stored ..."
    // only while that name has one.
    void showSecretPlaceholder() {
        const QString name = Family::trimmed(form_.read().name);
        const std::optional<QString> account = secretAccount(name);
        const bool stored = !name.isEmpty() && account && storedAccounts_.contains(*account);
        form_.setSecretPlaceholder(stored ? QStringLiteral("leave blank to keep the stored ") +
                                                ConnectionSecretName::of(*account).kind
                                          : QString());
    }
    // A form filled from a connection with a stored secret, saved under a new name with the secret left
    // blank: the secret stays with the connection it was stored for, so the new one would have none while
    // its person believes it kept. Refused once with why; the same values saved again go through (a
    // connection that signs in without one).
    std::optional<QString> renameRefusal(const Record& record, const Connection* saved) {
        const std::optional<QString> account = secretAccount(record.name);
        if (saved || !filledFrom_ || *filledFrom_ == record.name || !account ||
            storedAccounts_.contains(*account) || !storedAccounts_.contains(*secretAccount(*filledFrom_)))
            return std::nullopt;
        // A command that keeps or removes the new name's secret itself has one typed, or needs none.
        const Result<ConnectionCommand, ExtensionRunError> command = Family::saveCommand(record, saved);
        if (!command) return std::nullopt;
        for (const SecretChange& change : command.value().changes) {
            if (change.store.isEmpty() && change.account == *account) return std::nullopt;
        }
        if (renameConfirmed_ == record) return std::nullopt;
        renameConfirmed_ = record;
        const QString kind = ConnectionSecretName::of(*account).kind;
        return QStringLiteral(
                   "No %1 is stored for %2: the one saved with %3 stays with %3. Type the %1 to keep "
                   "it with %2, or press Save Connection again to save %2 without one.")
            .arg(kind, record.name, *filledFrom_);
    }
    // The account of the secret the form's secret field stands for, when the member has one.
    static std::optional<QString> secretAccount(const QString& name) {
        if constexpr (requires { Family::passwordAccount(name); }) {
            return Family::passwordAccount(name);
        } else if constexpr (requires { Family::tokenAccount(name); }) {
            return Family::tokenAccount(name);
        } else if constexpr (requires { Family::secretAccount(name); }) {
            return Family::secretAccount(name);
        } else {
            return std::nullopt;
        }
    }

    ui::StatusText presented(ui::StatusText status) const override {
        if constexpr (requires { Family::presentStatus(status); }) {
            return Family::presentStatus(std::move(status));
        } else {
            return status;
        }
    }

    qsizetype connectionCount() const override { return connections_.size(); }
    bool listIsEmpty() const override { return connections_.isEmpty() && unusable_.isEmpty(); }
    QString listStatus(qint64 count) const override { return Family::listStatus(count); }
    void lockForm(bool locked) override { form_.setLocked(locked); }

    // The form as a record, or none after its refusal was shown.
    std::optional<Record> formRecord() {
        const Form typed = form_.read();
        Result<Record, QString> record = Family::record(typed);
        if (!record) {
            // A listed name the rule refuses was the engine's, not the person's: say why it cannot go back.
            const QString name = Family::trimmed(typed.name);
            const bool listed = !ConnectionName::isValid(name) && savedConnection(name);
            showError(listed ? ConnectionName::listedRefusal() : record.error());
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
    // Fills the form and takes what it then shows (a word its controls lack shows as another) as saved.
    void fill(const Form& form) {
        form_.fill(form);
        filled_ = form_.read();
    }
    // After a save the engine accepted. The keyring holds the saved secrets now: a form edited on into
    // another connection must not hand them to that one. What was typed while the save ran is not saved.
    void takeAsSaved() {
        const bool editedMeanwhile = form_.read() != saving_;
        form_.clearSecrets();
        if (!editedMeanwhile) filled_ = form_.read();
    }

    QList<Connection> connections_;
    QStringList unusable_;
    RequestGeneration secretLooks_;
    // The accounts found with a stored secret by the newest look.
    QSet<QString> storedAccounts_;
    // The listed connection the form was filled from (chosen, or saved), while it is.
    std::optional<QString> filledFrom_;
    // The values a save under a new name was refused for once; saved again as they are, they go through.
    std::optional<Record> renameConfirmed_;
    // The values of the last test, while it is the last and it succeeded.
    std::optional<Record> tested_;
    // The form as the chosen row filled it, while that row is chosen.
    std::optional<Form> chosenForm_;
    // The form as last filled or saved: anything else in it is typed and not saved.
    Form filled_;
    // The form as the running save took it.
    Form saving_;
};

}  // namespace quenmar
