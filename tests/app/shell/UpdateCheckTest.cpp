// The update check's version arithmetic, the manifest, and the request as a server sees it.

#include "app/shell/SiteChecks.h"
#include "app/shell/UpdateCheck.h"
#include "app/shell/sitecheck/ReleaseManifestFetch.h"
#include "common/HelperProgram.h"
#include "support/ChildPrograms.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace quenmar {
namespace {

// Pins down how a version string becomes numbers. Surrounding whitespace is dropped, the rest is
// split at dots, and a part contributes its leading ASCII digits: "2rc3" gives 2. A part that has
// no leading digit, or whose number does not fit a qint64, counts as 0, so "v1.2" gives {0, 2}. An
// empty part is skipped, so "1..2" gives {1, 2}, and an empty string gives no numbers.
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

// The comparison is by number, not by text: "1.10" beats "1.9". The shorter version is filled up
// with zeros, so "1.2" and "1.2.0" are equal in both directions and neither is newer. A
// pre-release suffix carries no weight: "2.0-rc1" has the components {2, 0}, the same as "2.0",
// and is therefore not offered over it.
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

// A manifest yields a release when it is a JSON object with a string version and a string download
// and its version beats the running one. Extra members such as "x" are ignored.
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

// The version goes into the menu as it is: only digits and dots of a bounded length are offered.
TEST(UpdateCheckTest, OnlyAPlainVersionIsOffered) {
    // Two characters, fourteen times "1." and two more make 2 + 28 + 2 = 32. It ends in a digit so
    // that appending "0" below keeps a well-formed version of 33 characters, which can then be
    // refused for its length alone.
    const QString longest = "9." + QString("1.").repeated(14) + "20";  // 32 characters
    // Stricter than components(), which trims and skips what it cannot use: " 9.0" and "9..0" have
    // usable numbers but are refused here. In a Qt menu text "&" marks a mnemonic and a tab starts
    // the shortcut column, and the two direction marks are invisible while they can change how the
    // text is laid out.
    const std::pair<QString, bool> cases[] = {
        {"9.0", true},          {"10.2.33", true},
        {longest, true},        {longest + "0", false},
        {"9.0-beta", false},    {" 9.0", false},
        {"9.0\n", false},       {"9..0", false},
        {".9", false},          {"9.", false},
        {"9&0", false},         {"\u202E0.9", false},
        {"9.0\u200F", false},   {"\uFF19.0", false},  // a digit, but not an ASCII one
        {"9.0\tCtrl+Q", false}, {"9" + QString(100'000, '0'), false},
    };
    for (const auto& [version, offered] : cases) {
        // One version is 100,001 characters long; the cut keeps a failure message readable.
        SCOPED_TRACE(version.left(40).toStdString());
        EXPECT_EQ(UpdateCheck::isPlainVersion(version), offered);
        // Building the manifest through QJsonDocument escapes the control characters, so the odd
        // versions arrive as valid JSON and a refusal is not a parse error.
        const QJsonObject manifest{{"version", version}, {"download", "https://quenmar.app/get"}};
        // The same expectation holds for the whole path from body to offer. "9.0-beta" shows why
        // both are asked: its components {9, 0} beat 1.4.0, so without the plain-version check
        // newerRelease() would offer it.
        EXPECT_EQ(UpdateCheck::newerRelease(QJsonDocument(manifest).toJson(), "1.4.0").has_value(), offered);
    }
}

// The manifest's download is a string from the network, so it becomes a page to open when it is an
// https address with a host. "https:no-host" has the right scheme and fails for want of a host;
// the other refused ones fail on the scheme or are no address.
TEST(UpdateCheckTest, OnlyAnHttpsDownloadPageIsOpened) {
    const std::pair<QString, bool> cases[] = {
        {"https://quenmar.app/get", true},  {"https://quenmar.app:8443/get?v=9.0", true},
        {"http://quenmar.app/get", false},  {"file:///etc/passwd", false},
        {"ftp://quenmar.app/get", false},   {"javascript:alert(1)", false},
        {"x-quenmar-handler://run", false}, {"not an address", false},
        {"https:no-host", false},           {"", false},
    };
    for (const auto& [download, opened] : cases) {
        const std::optional<QUrl> page = UpdateCheck::downloadPage({"9.0", download});
        EXPECT_EQ(page.has_value(), opened) << download.toStdString();
        // An accepted address comes back unchanged, with its port and query: the second case keeps
        // ":8443" and "?v=9.0".
        if (page) {
            EXPECT_EQ(*page, QUrl(download));
        }
    }
}

// The fetch itself takes plain http, as the loopback tests below rely on, so the scheme of the
// real request rests on this address.
TEST(UpdateCheckTest, TheManifestAddressIsHttpsAndLatestJson) {
    const QUrl& url = SiteChecks::releaseManifestURL();
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.path(), "/latest.json");
}

// A loopback server that answers every request with the same head and then a body: whole, endless, or a
// byte at a time. It records what it was asked and how much it sent.
class LoopbackServer {
public:
    // whole sends the body and closes; endless sends as fast as the client reads; drip sends a
    // byte every 50 ms. The last two leave it to the client to end the exchange.
    enum class Body { whole, endless, drip };

    // Everything here runs from the event loop of the thread that made the server, so a test must
    // keep processing events for the server to accept, read and answer.
    explicit LoopbackServer(QByteArray head, QByteArray body = {}, Body mode = Body::whole)
        : head_(std::move(head)), body_(std::move(body)), mode_(mode) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One newConnection signal may stand for several waiting sockets, so they are taken
            // until none is left.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request can arrive in pieces, so the bytes are gathered until the blank
                    // line that ends an HTTP head. The buffer is not cleared between connections,
                    // which is why the tests make a new server for each exchange.
                    request += socket->readAll();
                    // The property marks the socket as answered; without it, bytes arriving after
                    // the head would set off a second answer.
                    if (!request.contains("\r\n\r\n") || socket->property("answered").toBool()) return;
                    socket->setProperty("answered", true);
                    answer(socket);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // With no port given the system picks a free one, so test runs side by side do not
        // collide; url() reads it back.
        server_.listen(QHostAddress::LocalHost);
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/latest.json").arg(server_.serverPort()));
    }
    // The raw bytes received. Tests compare header lines in it and also use it, while still empty,
    // as the sign that no client has called yet.
    QByteArray request;
    // Counts the bytes the socket accepted for writing, including those still in its buffer, so it
    // can run ahead of what the client has read.
    qint64 sent = 0;

private:
    void send(QTcpSocket* socket, const QByteArray& bytes) { sent += socket->write(bytes); }
    void answer(QTcpSocket* socket) {
        send(socket, head_);
        switch (mode_) {
            case Body::whole:
                send(socket, body_);
                // disconnectFromHost() closes after the queued bytes are written, so the body is
                // not cut short. For a head without a length this close is also what marks the end
                // of the body.
                socket->disconnectFromHost();
                break;
            case Body::endless: {
                const QByteArray chunk(256 * 1024, ' ');
                // The next chunk is queued when less than one chunk is waiting, so the server
                // holds less than two chunks (512 KiB) and its pace follows the client's reading.
                // That makes sent a measure of how far the client read. The state check ends the
                // refilling once the client has gone.
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, chunk] {
                    if (socket->state() == QAbstractSocket::ConnectedState &&
                        socket->bytesToWrite() < chunk.size())
                        send(socket, chunk);
                });
                send(socket, chunk);
                break;
            }
            case Body::drip: {
                // The timer is a child of the socket and stops with it. At 50 ms a byte, a
                // deadline of 1500 ms passes after about 30 bytes, and since data keeps coming, a
                // timeout that waits for silence would not fire: a limit on the whole fetch has to
                // end it.
                auto* drip = new QTimer(socket);
                QObject::connect(drip, &QTimer::timeout, socket, [this, socket] { send(socket, " "); });
                drip->start(50);
                break;
            }
        }
    }

    // Sockets from nextPendingConnection() are children of the server, so those still open go with
    // it, along with the handlers that capture this.
    QTcpServer server_;
    QByteArray head_;
    QByteArray body_;
    Body mode_;
};

// Runs one fetch to its end. The outer optional tells whether the callback ran at all, the inner
// one whether it brought a body: an empty outer value means no answer within the wait, an engaged
// outer value with an empty inner one means the check ended without a manifest. The loopback
// server lives in the same thread, so the loop below drives both ends.
std::optional<std::optional<QByteArray>> fetch(const QUrl& url,
                                               std::chrono::milliseconds deadline = SiteChecks::kDeadline) {
    QNetworkAccessManager network;
    QObject context;
    std::optional<std::optional<QByteArray>> answer;
    ReleaseManifestFetch::fetch(
        network, url, &context, [&answer](std::optional<QByteArray> body) { answer = std::move(body); },
        deadline);
    // Bounds the wait so that a fetch that does not call back shows up as a failed assertion and
    // not as a hanging test.
    QDeadlineTimer wait(15000);
    while (!answer && !wait.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return answer;
}

// Builds a response head. Without a length the client learns the size of the body from the closing
// of the connection, which lets a test send too much without announcing it.
QByteArray head(const char* status, std::optional<qint64> length) {
    QByteArray head = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: application/json\r\n";
    if (length) head += "Content-Length: " + QByteArray::number(*length) + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

TEST(UpdateCheckTest, TheRequestIsPlainAndOnlyA200AnswerIsAManifest) {
    const QByteArray manifest = R"({"version":"9.0","download":"https://quenmar.app/get"})";
    LoopbackServer server(head("200 OK", manifest.size()), manifest);
    const auto answer = fetch(server.url());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, manifest);
    EXPECT_TRUE(server.request.startsWith("GET /latest.json HTTP/1.1\r\n"));
    // The line breaks on both sides pin the whole header line: a version or system name after the
    // program's name would fail here.
    EXPECT_TRUE(server.request.contains("\r\nUser-Agent: Quenmar\r\n")) << server.request.constData();
    EXPECT_FALSE(server.request.contains("Cookie"));
}

TEST(UpdateCheckTest, AnswersThatAreNoManifestEndTheCheckWithoutHoldingIt) {
    using Body = LoopbackServer::Body;
    const QByteArray manifest = R"({"version":"9.0","download":"https://quenmar.app/get"})";
    // Trailing spaces are allowed in JSON, so this is still a manifest, now exactly kManifestLimit
    // bytes long; one more space makes the smallest body that is too large.
    const QByteArray atLimit = manifest + QByteArray(SiteChecks::kManifestLimit - manifest.size(), ' ');
    struct Case {
        const char* name;
        QByteArray head;
        QByteArray body;
        Body mode;
        // Whether the body is to be handed on; if not, the callback still has to run, with
        // nullopt.
        bool manifest;
    };
    // The body past the limit comes twice: with a length, the excess can be known from the head;
    // without one, it shows up only by counting what arrives. The 404 and 500 cases carry a good
    // manifest, so the status alone must turn them down.
    const Case cases[] = {
        {"a manifest sent with 404", head("404 Not Found", manifest.size()), manifest, Body::whole, false},
        {"a manifest sent with 500", head("500 Internal Server Error", manifest.size()), manifest,
         Body::whole, false},
        {"a manifest as large as the limit", head("200 OK", atLimit.size()), atLimit, Body::whole, true},
        {"one byte past the limit", head("200 OK", atLimit.size() + 1), atLimit + ' ', Body::whole, false},
        {"one byte past the limit, no length", head("200 OK", std::nullopt), atLimit + ' ', Body::whole,
         false},
        {"an endless body", head("200 OK", std::nullopt), {}, Body::endless, false},
        {"a slow drip past the deadline", head("200 OK", std::nullopt), {}, Body::drip, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.head, c.body, c.mode);
        QElapsedTimer elapsed;
        elapsed.start();
        const auto answer = fetch(server.url(), std::chrono::milliseconds(1500));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->has_value(), c.manifest);
        if (c.manifest) {
            EXPECT_EQ(**answer, c.body);
        }
        // Below the 15 seconds fetch() waits, so a check that ends just before that wait runs out
        // still fails.
        EXPECT_LT(elapsed.elapsed(), 10000);
        // Stopped near the limit, not read to the end.
        if (c.mode == Body::endless) {
            // The margin is wide because sent includes what fills the socket buffers on both sides
            // after the client has stopped reading.
            EXPECT_LT(server.sent, 256 * SiteChecks::kManifestLimit);
        }
    }
}

TEST(UpdateCheckTest, NoAnswerEndsTheCheck) {
    // Listening and closing again gives a port that was free a moment ago, so the connection is
    // refused at once and no deadline has to pass.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/latest.json").arg(closed.serverPort()));
    closed.close();
    const auto answer = fetch(url);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::nullopt);
}

// The fetch as the application runs it, in the program of its own: what that printed is the answer; a
// program that is missing answers nothing, and one still waiting when its owner ends goes with it, unheard.
TEST(UpdateCheckTest, TheFetchingProgramAnswersForTheApplication) {
    const QString program = HelperProgram::path(SiteChecks::kFetchingProgram);
    const QByteArray manifest = R"({"version":"9.0","download":"https://quenmar.app/get"})";
    // Like fetch() above, but through the separate program, whose path is a parameter so that a
    // missing one can be tried. The context lives until the wait is over.
    const auto fetchApart = [](const QString& program, const QUrl& url) {
        QObject context;
        std::optional<std::optional<QByteArray>> answer;
        SiteChecks::fetchReleaseManifestApart(
            program, url, &context, [&answer](std::optional<QByteArray> body) { answer = std::move(body); });
        QDeadlineTimer wait(20000);
        while (!answer && !wait.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return answer;
    };
    using Answer = std::optional<std::optional<QByteArray>>;
    // in_place engages the outer optional and leaves the inner one empty: the callback ran and
    // brought nothing. A default-made Answer would mean that the callback did not run.
    const Answer none{std::in_place};
    {
        LoopbackServer server(head("200 OK", manifest.size()), manifest);
        EXPECT_EQ(fetchApart(program, server.url()), Answer(manifest));
        EXPECT_TRUE(server.request.contains("\r\nUser-Agent: Quenmar\r\n")) << server.request.constData();
    }
    {
        LoopbackServer server(head("404 Not Found", manifest.size()), manifest);
        EXPECT_EQ(fetchApart(program, server.url()), none);
    }
    // A program that cannot start must still lead to a callback. The address plays no part, since
    // nothing is there to request it.
    EXPECT_EQ(fetchApart(program + QStringLiteral("-missing"), QUrl("http://127.0.0.1:9/latest.json")), none);

    LoopbackServer dripping(head("200 OK", std::nullopt), {}, LoopbackServer::Body::drip);
    auto owner = std::make_unique<QObject>();
    bool answered = false;
    SiteChecks::fetchReleaseManifestApart(program, dripping.url(), owner.get(),
                                          [&answered](std::optional<QByteArray>) { answered = true; });
    QDeadlineTimer wait(20000);
    // Waits until the request has reached the server, so the owner is destroyed while the program
    // is in the middle of a fetch and not before it has started.
    while (dripping.request.isEmpty() && !wait.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(dripping.request.isEmpty());
    // Linux keeps the first 15 characters of a process name, so the expected name is cut to the
    // same length.
    EXPECT_TRUE(test::childProcessNames().contains(QString(SiteChecks::kFetchingProgram).left(15)));
    // Destroying the context must drop the callback and end the program. The single round of
    // events lets anything already queued come out; the child has to be gone by then, with no
    // further wait.
    owner.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_FALSE(test::childProcessNames().contains(QString(SiteChecks::kFetchingProgram).left(15)));
}

// A program standing in for the fetching one: its output is read as it comes and held to the limit; one
// that prints without end is stopped there and killed, at once and without holding what it printed.
TEST(UpdateCheckTest, TheFetchingProgramsOutputIsHeldToTheLimit) {
    // Holds the scripts and removes them when the test ends, so it is declared before the cases
    // that run them.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto script = [&dir](const QString& name, const QByteArray& body) {
        return test::writeScript(dir.filePath(name), body);
    };
    const QByteArray limit = QByteArray::number(SiteChecks::kManifestLimit);
    const QByteArray pastLimit = QByteArray::number(SiteChecks::kManifestLimit + 1);
    struct Case {
        const char* name;
        QString program;
        std::optional<QByteArray> answer;
    };
    // The zero bytes also show that the output is carried by length and not ended at the first
    // NUL. "exec" puts yes in the place of the shell, so killing the started process ends the
    // printing itself and leaves no grandchild behind.
    const Case cases[] = {
        {"as much as the limit", script("limit", "head -c " + limit + " /dev/zero"),
         QByteArray(SiteChecks::kManifestLimit, '\0')},
        {"a byte past the limit", script("past", "head -c " + pastLimit + " /dev/zero"), std::nullopt},
        {"without end", script("endless", "exec yes"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject context;
        std::optional<std::optional<QByteArray>> answer;
        // The scripts make no request, so this address is not contacted.
        SiteChecks::fetchReleaseManifestApart(
            c.program, QUrl("https://quenmar.app/latest.json"), &context,
            [&answer](std::optional<QByteArray> body) { answer = std::move(body); });
        // Far below the program's deadline, after which even a program left to print is killed.
        QDeadlineTimer wait(10000);
        while (!answer && !wait.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.answer);
        // Ended and reaped.
        const auto running = [&c] {
            const QStringList names = test::childProcessNames();
            return names.contains("yes") || names.contains(QFileInfo(c.program).fileName());
        };
        // The answer may come before the killed process has been collected, and that collecting
        // needs the event loop, so events are processed while waiting.
        QDeadlineTimer reaped(5000);
        while (running() && !reaped.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(running());
    }
}

}  // namespace
}  // namespace quenmar
