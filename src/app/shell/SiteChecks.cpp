#include "app/shell/SiteChecks.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <utility>

namespace quenmar {

const QUrl& SiteChecks::releaseManifestURL() {
    static const QUrl url(QStringLiteral(QUENMAR_RELEASE_MANIFEST_URL));
    return url;
}

void SiteChecks::fetchReleaseManifest(QNetworkAccessManager& network, const QUrl& url, QObject* context,
                                      std::function<void(std::optional<QByteArray>)> done,
                                      std::chrono::milliseconds deadline) {
    QNetworkRequest request(url);
    // Each packet restarts the transfer limit; the whole answer has its own deadline below.
    request.setTransferTimeout(int(kTransferLimit.count()));
    request.setRawHeader("User-Agent", "Quenmar");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply* reply = network.get(request);
    // The body is taken as it comes, so that an endless one is stopped at the limit instead of held.
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge] {
        if (*tooLarge) return;
        body->append(reply->read(kManifestLimit + 1 - body->size()));
        if (body->size() > kManifestLimit) {
            *tooLarge = true;
            reply->abort();
        }
    });
    auto* whole = new QTimer(reply);
    whole->setSingleShot(true);
    QObject::connect(whole, &QTimer::timeout, reply, &QNetworkReply::abort);
    whole->start(deadline);
    QObject::connect(
        reply, &QNetworkReply::finished, context, [reply, body, tooLarge, done = std::move(done)] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (*tooLarge || reply->error() != QNetworkReply::NoError || status.toInt() != 200) {
                done(std::nullopt);
                return;
            }
            body->append(reply->readAll());
            done(body->size() > kManifestLimit ? std::nullopt : std::optional<QByteArray>(std::move(*body)));
        });
    // Also when the context went away meanwhile.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void SiteChecks::fetchReleaseManifestApart(const QString& program, const QUrl& url, QObject* context,
                                           std::function<void(std::optional<QByteArray>)> done) {
    auto* process = new QProcess(context);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto pending = std::make_shared<std::function<void(std::optional<QByteArray>)>>(std::move(done));
    const auto answer = [pending](std::optional<QByteArray> body) {
        if (!*pending) return;
        const auto told = std::exchange(*pending, nullptr);
        told(std::move(body));
    };
    // The output is taken as it comes, never more than one byte past the limit: a program that prints
    // without end is stopped there instead of being held in memory until it ends.
    auto body = std::make_shared<QByteArray>();
    const auto take = [process, body] {
        const qint64 room = kManifestLimit + 1 - body->size();
        if (room > 0) body->append(process->read(room));
        return body->size() <= kManifestLimit;
    };
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, take, answer] {
        if (take()) return;
        answer(std::nullopt);
        process->closeReadChannel(QProcess::StandardOutput);
        process->kill();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, take, answer, body](int code, QProcess::ExitStatus status) {
                         const bool whole = take();
                         const bool answered = status == QProcess::NormalExit && code == 0 && whole;
                         answer(answered ? std::optional<QByteArray>(std::move(*body)) : std::nullopt);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         answer(std::nullopt);
                         process->deleteLater();
                     });
    // The program keeps the deadline itself; this only ends one that hangs past it.
    auto* overdue = new QTimer(process);
    overdue->setSingleShot(true);
    QObject::connect(overdue, &QTimer::timeout, process, [process] { process->kill(); });
    overdue->start(kDeadline + std::chrono::seconds(5));
    // Reaped here rather than left to the destructor, which would also report it.
    QObject::connect(context, &QObject::destroyed, process, [process] {
        process->disconnect();
        process->kill();
        process->waitForFinished();
    });
    process->start(program, {url.toString(QUrl::FullyEncoded)});
}

}  // namespace quenmar
