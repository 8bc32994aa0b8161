#pragma once

// The engine commands of a connection family, written once: run, decode, list, save, remove and test,
// each one engine run through the gateway with the family's command word first and "--json" last. A family
// is a description (PostgresFamily, MysqlFamily, ...) that meets `ConnectionFamilyCommandsContract`.
// Builders are pure; the secret changes they list are made here, in order, after the engine accepted the
// command and before the completion, on the gateway's thread (the keyring may wait).
//
// A change in a named store (SecretChange::store) is made in the pane's bundle of stores, handed to save,
// remove and test by the pane; callers without one leave it out, and such changes are then skipped.
//
// Completions are called once, on the gateway's thread, or at once on the caller's thread when nothing
// runs (a builder refused, or the gateway answered without running). Errors are ExtensionRunError: the
// gateway's, undecodableReply for a reply that does not decode, or the store's.

#include "app/engine/ExtensionReply.h"
#include "app/engine/ExtensionRunError.h"
#include "app/engine/ExtensionRuns.h"
#include "app/extensions/ConnectionCommand.h"
#include "app/extensions/FormReading.h"
#include "app/extensions/core/ConnectionReplies.h"
#include "app/extensions/core/SecretStores.h"
#include "common/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace quenmar {

namespace ConnectionFamilyRuns {

template <class T>
using Completion = std::function<void(Result<T, ExtensionRunError>)>;

// `word`, the arguments, "--json": one engine run, output not kept on failure.
void run(const QString& word, const QStringList& arguments, std::optional<QByteArray> input,
         ConnectionSecrets secrets, const std::shared_ptr<ExtensionRuns>& runner,
         Completion<QString> completion);

// Runs the command and, once the engine accepted it, makes its secret changes (those in a named store in
// `stores`); completes with the output.
void perform(const QString& word, ConnectionCommand command, const std::shared_ptr<ExtensionRuns>& runner,
             const SecretStores& stores, Completion<QString> completion);

// Runs `work` on a pool thread: a step that may wait (the keyring) before or after an engine run.
void offCallingThread(std::function<void()> work);

// A change whose reply is not read: any successful run counts.
Completion<QString> withoutOutput(Completion<void> completion);

// The failure of a reply that does not decode. The reply itself is never the message (it may be anything,
// of any size): the whole of it goes to the diagnostic log.
ExtensionRunError unreadableReply(const QString& word, const QString& reply);

// A run's completion that decodes the reply as Reply and hands `pick(reply)` on, or the failure; decoded
// where the run completes, off the main thread.
template <class Reply, class T, class Pick>
Completion<QString> decoding(const QString& word, Completion<T> completion, Pick pick) {
    return [word, completion = std::move(completion),
            pick = std::move(pick)](Result<QString, ExtensionRunError> output) {
        if (!output) {
            completion(output.error());
            return;
        }
        std::optional<Reply> reply = decodeJsonDocument<Reply>(output.value().toUtf8());
        if (!reply) {
            completion(unreadableReply(word, output.value()));
            return;
        }
        completion(pick(std::move(*reply)));
    };
}

}  // namespace ConnectionFamilyRuns

namespace family_detail {

template <class Family>
auto recordType() {
    if constexpr (requires { typename Family::Record; }) {
        return std::type_identity<typename Family::Record>{};
    } else {
        return std::type_identity<typename Family::Connection>{};
    }
}

}  // namespace family_detail

// What the form gives and save and test take: the family's `Record` where it declares one (form values
// beyond the listed fields), else its listed `Connection`.
template <class Family>
using FamilyRecord = typename decltype(family_detail::recordType<Family>())::type;

// What a member gives the commands: its command word; its records (the listed Connection, the TestReply
// the engine prints and the TestResult a test hands back; the list reply is ConnectionListReply<Connection>);
// and pure builders that may refuse before any run. `saved` is the listed connection of that name, or null.
template <class Family>
concept ConnectionFamilyCommandsContract = requires(const FamilyRecord<Family>& record,
                                                    const typename Family::Connection* saved,
                                                    const QString& name, typename Family::TestReply reply) {
    { Family::word() } -> std::convertible_to<QString>;
    { Family::testResult(std::move(reply)) } -> std::convertible_to<typename Family::TestResult>;
    { Family::saveCommand(record, saved) } -> std::same_as<Result<ConnectionCommand, ExtensionRunError>>;
    { Family::testCommand(record, saved) } -> std::same_as<Result<ConnectionCommand, ExtensionRunError>>;
    { Family::removeCommand(name) } -> std::same_as<ConnectionCommand>;
};

template <ConnectionFamilyCommandsContract Family>
struct ConnectionFamilyCommands {
    using Connection = typename Family::Connection;
    using Record = FamilyRecord<Family>;
    using TestResult = typename Family::TestResult;
    using ListResponse = ConnectionListReply<Connection>;
    using TestResponse = typename Family::TestReply;
    template <class T>
    using Completion = ConnectionFamilyRuns::Completion<T>;

    static void run(const QStringList& arguments, std::optional<QByteArray> input, ConnectionSecrets secrets,
                    const std::shared_ptr<ExtensionRuns>& runner, Completion<QString> completion) {
        ConnectionFamilyRuns::run(Family::word(), arguments, std::move(input), std::move(secrets), runner,
                                  std::move(completion));
    }

    // A member's own read (a list of contexts, say) decoded as Reply.
    template <class Reply>
    static void decode(const QStringList& arguments, std::optional<QByteArray> input,
                       ConnectionSecrets secrets, const std::shared_ptr<ExtensionRuns>& runner,
                       Completion<Reply> completion) {
        run(arguments, std::move(input), std::move(secrets), runner,
            ConnectionFamilyRuns::decoding<Reply>(Family::word(), std::move(completion),
                                                  [](Reply reply) { return reply; }));
    }

    // "<word> list --json": no input and no secrets, so the gateway may share it with an identical read.
    static void list(const std::shared_ptr<ExtensionRuns>& runner, Completion<QList<Connection>> completion) {
        listing(runner, [completion = std::move(completion)](Result<ListResponse, ExtensionRunError> read) {
            if (!read) {
                completion(read.error());
                return;
            }
            completion(std::move(read.value().connections));
        });
    }
    // The same read with the names of the entries that could not be read.
    static void listing(const std::shared_ptr<ExtensionRuns>& runner, Completion<ListResponse> completion) {
        run({QStringLiteral("list")}, std::nullopt, {}, runner,
            ConnectionFamilyRuns::decoding<ListResponse>(Family::word(), std::move(completion),
                                                         [](ListResponse reply) { return reply; }));
    }

    // The name goes on the command line as an operand: one that breaks the name rule runs nothing, whatever
    // the caller checked before.
    static std::optional<ExtensionRunError> nameRefusal(const QString& name) {
        if (ConnectionName::isValid(name)) return std::nullopt;
        return ExtensionRunError(ExtensionFailure::failed(ConnectionName::rule()));
    }

    static void save(const Record& connection, const Connection* saved,
                     const std::shared_ptr<ExtensionRuns>& runner, Completion<void> completion,
                     const SecretStores& stores = {}) {
        if (std::optional<ExtensionRunError> refused = nameRefusal(connection.name)) {
            completion(*refused);
            return;
        }
        Result<ConnectionCommand, ExtensionRunError> command = Family::saveCommand(connection, saved);
        if (!command) {
            completion(command.error());
            return;
        }
        ConnectionFamilyRuns::perform(Family::word(), std::move(command.value()), runner, stores,
                                      ConnectionFamilyRuns::withoutOutput(std::move(completion)));
    }

    static void remove(const QString& name, const std::shared_ptr<ExtensionRuns>& runner,
                       Completion<void> completion, const SecretStores& stores = {}) {
        if (std::optional<ExtensionRunError> refused = nameRefusal(name)) {
            completion(*refused);
            return;
        }
        ConnectionFamilyRuns::perform(Family::word(), Family::removeCommand(name), runner, stores,
                                      ConnectionFamilyRuns::withoutOutput(std::move(completion)));
    }

    // A family that declares `prepareTest(record, stores)` (a stored password filled in from its own
    // store) has it run first, off the calling thread, for it may wait on the keyring; one that declares
    // `testFailure(error, record)` words the test's errors itself.
    static void test(const Record& connection, const Connection* saved,
                     const std::shared_ptr<ExtensionRuns>& runner, Completion<TestResult> completion,
                     const SecretStores& stores = {}) {
        if (std::optional<ExtensionRunError> refused = nameRefusal(connection.name)) {
            completion(*refused);
            return;
        }
        if constexpr (requires { Family::prepareTest(connection, stores); }) {
            ConnectionFamilyRuns::offCallingThread(
                [connection, saved = saved ? std::optional<Connection>(*saved) : std::nullopt, runner, stores,
                 completion = std::move(completion)]() mutable {
                    runTest(Family::prepareTest(connection, stores), saved ? &*saved : nullptr, runner,
                            stores, std::move(completion));
                });
        } else {
            runTest(connection, saved, runner, stores, std::move(completion));
        }
    }

private:
    static void runTest(const Record& connection, const Connection* saved,
                        const std::shared_ptr<ExtensionRuns>& runner, const SecretStores& stores,
                        Completion<TestResult> completion) {
        Result<ConnectionCommand, ExtensionRunError> command = Family::testCommand(connection, saved);
        if (!command) {
            completion(command.error());
            return;
        }
        if constexpr (requires(ExtensionRunError error) { Family::testFailure(error, connection); }) {
            completion = [completion = std::move(completion),
                          connection](Result<TestResult, ExtensionRunError> tested) {
                if (tested) {
                    completion(std::move(tested));
                } else {
                    completion(Family::testFailure(tested.error(), connection));
                }
            };
        }
        ConnectionFamilyRuns::perform(Family::word(), std::move(command.value()), runner, stores,
                                      ConnectionFamilyRuns::decoding<TestResponse>(
                                          Family::word(), std::move(completion), [](TestResponse reply) {
                                              return Family::testResult(std::move(reply));
                                          }));
    }
};

}  // namespace quenmar
