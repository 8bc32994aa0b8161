// The update check's version arithmetic, the manifest, and the request as a server sees it.

#include "app/shell/SiteChecks.h"
#include "app/shell/UpdateCheck.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

TEST(UpdateCheckTest, VersionComponents) {
    const QList<std::pair<QString, QList<qint64>>> cases{
        {"1.2.3", {1, 2, 3}},
        {" 2.10.0-beta\n", {2, 10, 0}},
        {"v1.2", {0, 2}},
        {"1.2rc3", {1, 2}},
        {"", {}},
        {"1..2", {1, 2}},
        {"99999999999999999999.1", {0, 1}},  // does not fit
        {"\u0663.1", {0, 1}},                // a digit of another script
    };
    for (const auto& [version, numbers] : cases)
        EXPECT_EQ(UpdateCheck::components(version), numbers) << version.toStdString();
}

TEST(UpdateCheckTest, Newer) {
    const QList<std::tuple<QString, QString, bool>> cases{
        {"1.5.0", "1.4.0", true},  {"1.10", "1.9", true},     {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},   {"2.0-rc1", "2.0", false}, {"1.4.0", "1.4.0", false},
        {"1.4", "1.4.0.1", false}, {"0.0.1", "0", true},      {"1.3.9", "1.4", false},
    };
    for (const auto& [candidate, current, newer] : cases) {
        EXPECT_EQ(UpdateCheck::isNewer(candidate, current), newer)
            << candidate.toStdString() << " vs " << current.toStdString();
    }
}

TEST(UpdateCheckTest, ManifestDecidesAlone) {
    const ReleaseManifest expected{"1.5.0", "https://quenmar.app/download"};
    EXPECT_EQ(UpdateCheck::newerRelease(
                  R"({"version":"1.5.0","download":"https://quenmar.app/download","x":1})", "1.4.0"),
              expected);
    const QList<QByteArray> ignored{
        R"({"version":"1.5.0"})",                                     // no download address
        R"({"version":150,"download":"https://quenmar.app"})",        // a number as version
        R"({"version":"1.4.0.0","download":"https://quenmar.app"})",  // not newer
        R"([{"version":"9","download":"x"}])",
        "<html>Not found</html>",
    };
    for (const QByteArray& body : ignored)
        EXPECT_EQ(UpdateCheck::newerRelease(body, "1.4.0"), std::nullopt) << body.constData();
    // A build without a version counts as "0".
    EXPECT_TRUE(UpdateCheck::newerRelease(R"({"version":"0.0.1","download":"x"})",
                                          UpdateCheck::runningVersion(BuildInfo())));
}

TEST(UpdateCheckTest, TheManifestAddressIsHttpsAndLatestJson) {
    const QUrl& url = SiteChecks::releaseManifestURL();
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.path(), "/latest.json");
}

// A loopback server that answers every request with the same response and records what it was asked.
class LoopbackServer {
public:
    explicit LoopbackServer(QByteArray response) : response_(std::move(response)) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request += socket->readAll();
                    if (!request.contains("\r\n\r\n")) return;
                    socket->write(response_);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/latest.json").arg(server_.serverPort()));
    }
    QByteArray request;

private:
    QTcpServer server_;
    QByteArray response_;
};

std::optional<std::optional<QByteArray>> fetch(const QUrl& url) {
    QNetworkAccessManager network;
    QObject context;
    std::optional<std::optional<QByteArray>> answer;
    SiteChecks::fetchReleaseManifest(network, url, &context,
                                     [&answer](std::optional<QByteArray> body) { answer = std::move(body); });
    QDeadlineTimer deadline(15000);
    while (!answer && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer;
}

TEST(UpdateCheckTest, ABodyCountsWhateverItsStatus) {
    const QByteArray manifest = R"({"version":"9.0","download":"https://quenmar.app/get"})";
    LoopbackServer server("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(manifest.size()) + "\r\nConnection: close\r\n\r\n" + manifest);
    const auto answer = fetch(server.url());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, manifest);
    EXPECT_TRUE(server.request.startsWith("GET /latest.json HTTP/1.1\r\n"));
    EXPECT_TRUE(server.request.contains("\r\nUser-Agent: Quenmar\r\n")) << server.request.constData();
    EXPECT_FALSE(server.request.contains("Cookie"));
}

TEST(UpdateCheckTest, NoAnswerEndsTheCheck) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/latest.json").arg(closed.serverPort()));
    closed.close();
    const auto answer = fetch(url);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
}

}  // namespace
}  // namespace quenmar
