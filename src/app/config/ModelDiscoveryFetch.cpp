/*
 * Has a helper program carry out a model-list request and reads back its answer. fetch() sends the
 * JSON of order() to the program, and outcomeOf() turns what it prints, or the way it failed, into
 * an outcome through readAnswer(). readOrder() and answer() are the other halves of that exchange,
 * so the keys must stay the same within each pair. Failures of the helper itself end as transfer
 * failures with fixed texts.
 */
#include "app/config/ModelDiscoveryFetch.h"

#include "common/DeliverOn.h"
#include "common/HelperProgram.h"
#include "common/JsonRules.h"
#include "common/RecordJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace quenmar::ModelDiscoveryFetch {
namespace {

// Leaving `discovery` empty is what makes ModelListFetchError::message() use the description.
ModelListFetchError transferFailure(QString description) {
    return ModelListFetchError{std::nullopt, std::move(description)};
}

// Rebuilds an error from the kind and status of an answer, by way of the public factories because
// the constructor is private. The status is bounded to 0 to 999 before it is narrowed to int, and
// the other kinds ignore it.
std::optional<ModelDiscoveryError> discoveryError(ModelDiscoveryError::Case kind, qint64 status) {
    switch (kind) {
        case ModelDiscoveryError::Case::unsuccessfulResponse:
            if (status < 0 || status > 999) return std::nullopt;
            return ModelDiscoveryError::unsuccessfulResponse(int(status));
        case ModelDiscoveryError::Case::invalidEndpoint:
            return ModelDiscoveryError::invalidEndpoint();
        case ModelDiscoveryError::Case::invalidResponse:
            return ModelDiscoveryError::invalidResponse();
        case ModelDiscoveryError::Case::noModels:
            return ModelDiscoveryError::noModels();
        case ModelDiscoveryError::Case::tooLarge:
            return ModelDiscoveryError::tooLarge();
        case ModelDiscoveryError::Case::redirectedElsewhere:
            return ModelDiscoveryError::redirectedElsewhere();
        case ModelDiscoveryError::Case::tooManyRedirects:
            return ModelDiscoveryError::tooManyRedirects();
        case ModelDiscoveryError::Case::redirectWithoutAddress:
            return ModelDiscoveryError::redirectWithoutAddress();
    }
    return std::nullopt;
}

Outcome outcomeOf(Result<QByteArray, HelperProgram::Failure> output) {
    if (output) {
        // A program that ran to its end may still have printed something that is no answer; that
        // gets the same text as too much output.
        std::optional<Outcome> answered = readAnswer(*output);
        if (!answered) return transferFailure(kProgramUnreadable);
        return std::move(*answered);
    }
    switch (output.error()) {
        case HelperProgram::Failure::notStarted:
            return transferFailure(kProgramNotStarted);
        case HelperProgram::Failure::stopped:
            return transferFailure(kProgramStopped);
        case HelperProgram::Failure::tooMuchOutput:
            return transferFailure(kProgramUnreadable);
        case HelperProgram::Failure::overdue:
            return transferFailure(kTimedOut);
    }
    return transferFailure(kProgramStopped);
}

}  // namespace

void fetch(const QString& program, const ModelDiscoveryRequest& request, AIProvider provider,
           QObject* context, Completion completion) {
    const QString scheme = request.url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
        // Refused before any program starts. The completion has been moved away by this call, so
        // the function must return here.
        deliverOn(context, std::move(completion))(
            Outcome(ModelListFetchError{ModelDiscoveryError::invalidResponse(), {}}));
        return;
    }
    ModelDiscoveryRequest sent = request;
    // readOrder() refuses a time-out below 1, so zero or less has to be replaced before the order
    // is written.
    if (sent.transferTimeout <= 0) sent.transferTimeout = ModelDiscoveryRequest::kDefaultTransferTimeout;
    // The program is given the bare time-out and ended 5 seconds later: with 30000 ms it has until
    // 35000 ms. The gap covers its start and lets it report its own time-out first.
    const std::chrono::milliseconds deadline =
        std::chrono::milliseconds(sent.transferTimeout) + kStartAllowance;
    HelperProgram::run(
        program, {}, order(sent, provider), kLargestAnswer, deadline, context,
        [completion = std::move(completion)](Result<QByteArray, HelperProgram::Failure> output) {
            completion(outcomeOf(std::move(output)));
        });
}

// The provider travels in the same object as the request, since the program needs it to know which
// reply format to read.
QByteArray order(const ModelDiscoveryRequest& request, AIProvider provider) {
    QJsonObject object = request.toJson();
    object.insert(QStringLiteral("provider"), rawValue(provider));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<std::pair<ModelDiscoveryRequest, AIProvider>> readOrder(const QByteArray& bytes) {
    const std::optional<QJsonValue> document = parseStrictJson(bytes);
    if (!document) return std::nullopt;
    std::optional<ModelDiscoveryRequest> request = ModelDiscoveryRequest::fromJson(*document);
    // toObject() gives an empty object for anything that is not one, so the lookup can come before
    // the request is checked.
    const std::optional<AIProvider> provider =
        fromRawValue<AIProvider>(document->toObject().value(QStringLiteral("provider")).toString());
    if (!request || !provider) return std::nullopt;
    return std::pair(std::move(*request), *provider);
}

// Writes one of three keys: "models", "discovery" or "transferFailure". A status goes along only
// with an unsuccessful response, where it is part of the message.
QByteArray answer(const Outcome& outcome) {
    QJsonObject object;
    if (outcome) {
        object.insert(QStringLiteral("models"), QJsonArray::fromStringList(*outcome));
    } else if (const std::optional<ModelDiscoveryError>& discovery = outcome.error().discovery) {
        object.insert(QStringLiteral("discovery"), rawValue(discovery->kind()));
        if (discovery->kind() == ModelDiscoveryError::Case::unsuccessfulResponse)
            object.insert(QStringLiteral("status"), discovery->status());
    } else {
        object.insert(QStringLiteral("transferFailure"), outcome.error().transferFailure);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Outcome> readAnswer(const QByteArray& bytes) {
    const std::optional<QJsonValue> document = parseStrictJson(bytes);
    if (!document || !document->isObject()) return std::nullopt;
    const QJsonObject object = document->toObject();
    // Read failures collect in the reader, so ok() has to be asked after the reads and before
    // their values are used.
    JsonObjectReader reader(object, nullptr);
    // The keys are tried in a fixed order and the first one present decides; a bad "models" does
    // not fall through to the others.
    if (object.contains(QStringLiteral("models"))) {
        const QStringList names = reader.texts(QStringLiteral("models"));
        if (!reader.ok()) return std::nullopt;
        return Outcome(names);
    }
    if (object.contains(QStringLiteral("discovery"))) {
        const auto kind = fromRawValue<ModelDiscoveryError::Case>(reader.text(QStringLiteral("discovery")));
        // Most kinds are written without a status, so a missing one counts as 0, the value those
        // errors hold anyway.
        const qint64 status = reader.optionalInteger(QStringLiteral("status")).value_or(0);
        if (!reader.ok() || !kind) return std::nullopt;
        const std::optional<ModelDiscoveryError> error = discoveryError(*kind, status);
        if (!error) return std::nullopt;
        return Outcome(ModelListFetchError{*error, {}});
    }
    const QString failure = reader.text(QStringLiteral("transferFailure"));
    // An empty description is no answer: the resulting error would have nothing to show.
    if (!reader.ok() || failure.isEmpty()) return std::nullopt;
    return Outcome(transferFailure(failure));
}

}  // namespace quenmar::ModelDiscoveryFetch
