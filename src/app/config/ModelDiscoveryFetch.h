#pragma once

// Sends a model-list request (ModelDiscovery::request) and turns the reply into model names: a reply that
// is not HTTP is an invalid response, a final HTTP status outside 200-299 an unsuccessful one (interim
// answers, 1xx, are read past), and the body goes to ModelDiscovery::models. The transfer runs in a program
// of the helpers' folder (`kProgram`), so that the application never loads the network stack: the request,
// API key included, goes to it as JSON on its standard input, never on its command line or in its
// environment, where other processes could read it; it prints one answer as JSON. The request's transfer
// time-out is the program's deadline for the whole exchange, headers included; a reply whose head or body
// (unpacked, when it came packed) is longer than `kLargestReply` is refused (`ModelDiscoveryError::tooLarge`)
// as soon as it gets there. The request goes to the endpoint's own server only: a redirect there is
// followed, one to another scheme, host name or port is not (`ModelDiscoveryError::redirectedElsewhere`),
// so the API key never leaves with it; one without a usable address ends as
// `ModelDiscoveryError::redirectWithoutAddress`, a chain of them that comes back to an address already
// asked, or goes on past `kMostRedirects`, as `ModelDiscoveryError::tooManyRedirects`. It travels the way
// Qt's network manager would send it, through the person's proxy where the system names one, and a login in
// the endpoint's address answers the endpoint when it asks for one (see ModelDiscoveryTransfer).

#include "app/config/AIProvider.h"
#include "app/config/ModelDiscoveryError.h"
#include "app/config/ModelDiscoveryRequest.h"
#include "common/Result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace quenmar {

// Why a fetch gave no names: the reply came back and the model list could not be had from it (`discovery`),
// or the transfer itself failed (`transferFailure` says how, for "Connection failed: " + it).
struct ModelListFetchError {
    std::optional<ModelDiscoveryError> discovery;
    QString transferFailure;

    QString message() const { return discovery ? discovery->message() : transferFailure; }
    friend bool operator==(const ModelListFetchError&, const ModelListFetchError&) = default;
};

namespace ModelDiscoveryFetch {

using Outcome = Result<QStringList, ModelListFetchError>;
using Completion = std::function<void(Outcome)>;

// The program that does the transfer, in the helpers' folder.
inline constexpr char kProgram[] = "quenmar-model-list";

// The description of a transfer that ran out of time.
inline const QString kTimedOut = QStringLiteral("The request timed out.");
// The server closed the connection before its reply was whole.
inline const QString kClosedEarly =
    QStringLiteral("The server closed the connection before its reply was complete.");
// The program could not be run, or ended without an answer, or gave one that cannot be read.
inline const QString kProgramNotStarted =
    QStringLiteral("The model-list helper program could not be started.");
inline const QString kProgramStopped = QStringLiteral("The model-list helper program stopped unexpectedly.");
inline const QString kProgramUnreadable =
    QStringLiteral("The model-list helper program gave an answer that could not be read.");
// The program refused a request whose headers could change what is sent: a name that is no header name
// (a line break, a NUL, a blank, a colon), one the program writes itself or that frames the message (Host,
// Content-Length, Accept-Encoding, ...), a name given twice, a value with anything but visible ASCII,
// spaces and tabs.
inline const QString kUnsendableHeader =
    QStringLiteral("The request was not sent: one of its headers cannot be sent as given.");
// The most a reply body may hold: a list of hundreds of models is a few tens of kilobytes.
inline constexpr qint64 kLargestReply = 1024 * 1024;
// The program keeps the transfer's deadline itself; past it by this much it is taken to hang and ended (the
// fetch then ends as a time-out too).
inline constexpr std::chrono::milliseconds kStartAllowance{5000};
// The most the program's answer may hold: names printed again take no more room than the reply they came
// from, so this leaves ample room and still stops a program that prints without end.
inline constexpr qint64 kLargestAnswer = 2 * kLargestReply;
// The most redirects on the endpoint's own server that are followed: a server that moved its list, and
// normalised the path on the way, needs two or three.
inline constexpr int kMostRedirects = 10;
// The most its standard input may hold: far more than any address and key.
inline constexpr qint64 kLargestOrder = 1024 * 1024;

// Sends `request` as a GET through `program` and calls `completion` once, on `context`'s thread (call it
// there). Destroying `context` first kills the program and drops the call. Only http and https are sent;
// any other scheme is answered as an invalid response without a transfer.
void fetch(const QString& program, const ModelDiscoveryRequest& request, AIProvider provider,
           QObject* context, Completion completion);

// What goes to the program's standard input, and how the program reads it back.
QByteArray order(const ModelDiscoveryRequest& request, AIProvider provider);
std::optional<std::pair<ModelDiscoveryRequest, AIProvider>> readOrder(const QByteArray& bytes);

// The answer the program prints, and how the application reads it back; nothing for bytes that are no
// answer.
QByteArray answer(const Outcome& outcome);
std::optional<Outcome> readAnswer(const QByteArray& bytes);

}  // namespace ModelDiscoveryFetch
}  // namespace quenmar
