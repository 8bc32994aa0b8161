#include "app/config/modellist/ModelDiscoveryTransfer.h"

#include "app/config/ModelDiscovery.h"
#include "common/DeliverOn.h"
#include "common/UrlOrigin.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace quenmar::ModelDiscoveryTransfer {
namespace {

using ModelDiscoveryFetch::kLargestReply;
using ModelDiscoveryFetch::Outcome;

// What the socket holds for us at most while we have not read it: a server that sends faster than we parse
// is held back rather than buffered without bound.
constexpr qint64 kReadBuffer = 64 * 1024;
// A chunk-size line is a number and maybe an extension: a longer one is no chunked body.
constexpr qsizetype kLongestChunkLine = 1024;

ModelListFetchError discoveryFailure(ModelDiscoveryError error) {
    return ModelListFetchError{error, {}};
}
ModelListFetchError transferFailure(QString description) {
    return ModelListFetchError{std::nullopt, description};
}

// The headers this program writes itself, and those that say how a message is framed or what becomes of
// the connection: one given again in a request would be sent twice, or change how the reply is read.
bool isOwnHeader(const QByteArray& name) {
    static const char* const own[] = {"host",           "user-agent",        "accept-encoding",
                                      "connection",     "keep-alive",        "proxy-connection",
                                      "content-length", "transfer-encoding", "te",
                                      "trailer",        "upgrade",           "expect"};
    const QByteArray lower = name.toLower();
    return std::any_of(std::begin(own), std::end(own),
                       [&lower](const char* header) { return lower == header; });
}

// A header name is a token (RFC 9110), so no line break, NUL, blank or colon can end it early or start
// another header.
bool isSendableName(const QByteArray& name) {
    static const QByteArray punctuation = "!#$%&'*+-.^_`|~";
    const auto tokenCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               punctuation.contains(c);
    };
    return !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), tokenCharacter) && !isOwnHeader(name);
}

// A value is a header's text (RFC 9110): visible ASCII, with spaces and tabs. A line break would start a
// header of its own, a NUL ends it early for some servers, and other control characters, DEL and bytes
// beyond ASCII (U+2028 and U+0085 among them) are read as line ends, dropped or re-encoded on the way by one
// program or another. No key, version or workspace id needs them. Blanks at either end are the recipient's
// to drop, and the bearer of an empty key ends in one.
bool isSendableValue(const QByteArray& value) {
    return std::all_of(value.cbegin(), value.cend(),
                       [](char c) { return (c >= 0x21 && c <= 0x7e) || c == ' ' || c == '\t'; });
}

// Checked here whatever the caller checked: this program is what sends the headers. A name given twice
// would send two keys, of which the server picks one.
bool isSendable(const QList<ModelDiscoveryRequest::Header>& headers) {
    QList<QByteArray> names;
    for (const ModelDiscoveryRequest::Header& header : headers) {
        if (!isSendableName(header.name) || !isSendableValue(header.value)) return false;
        const QByteArray name = header.name.toLower();
        if (names.contains(name)) return false;
        names.append(name);
    }
    return true;
}

// How a body was sent packed (Content-Encoding), when it was.
enum class Packing { none, zlib, unknown };

Packing packingOf(const QByteArray& contentEncoding) {
    const QByteArray coding = contentEncoding.trimmed().toLower();
    if (coding.isEmpty() || coding == "identity") return Packing::none;
    if (coding == "gzip" || coding == "x-gzip" || coding == "deflate") return Packing::zlib;
    return Packing::unknown;
}

// A body sent packed with gzip or deflate, unpacked: none when it does not unpack, and `tooLarge` once it
// unpacks past a model list (a small reply can unpack to gigabytes, so it is never unpacked further).
std::optional<QByteArray> unpacked(const QByteArray& packed, bool& tooLarge) {
    z_stream stream{};
    // 32: gzip or zlib, as the data's own header says.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    QByteArray out;
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    int status = Z_OK;
    while (status == Z_OK && !tooLarge) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.append(chunk.constData(), chunk.size() - qsizetype(stream.avail_out));
        tooLarge = out.size() > kLargestReply;
    }
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (tooLarge || !whole) return std::nullopt;
    return out;
}

// The reply to one request: its final status line and headers, and for a success its body, read from a
// connection of its own as it arrives. Interim answers (1xx) before the final one are read past.
class Reply {
public:
    enum class Progress { more, headersDone, bodyDone, failed };

    // Takes what arrived.
    Progress feed(const QByteArray& bytes) {
        buffer_ += bytes;
        return advance();
    }
    // The server closed the connection.
    Progress closed() {
        if (stage_ == Stage::body && framing_ == Framing::untilClosed) return finishBody();
        failure_ = transferFailure(ModelDiscoveryFetch::kClosedEarly);
        return Progress::failed;
    }
    // After headersDone: the body is wanted (a success), so go on reading it.
    Progress readBody() {
        stage_ = Stage::body;
        return advance();
    }

    int status() const { return status_; }
    // The value of the first header of that name (lower case); empty when there is none.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers_) {
            if (key == name) return value;
        }
        return {};
    }
    bool hasHeader(const QByteArray& name) const {
        return std::any_of(headers_.cbegin(), headers_.cend(),
                           [&name](const auto& header) { return header.first == name; });
    }
    const QByteArray& body() const { return body_; }
    const ModelListFetchError& failure() const { return failure_; }

private:
    enum class Stage { statusLine, headers, waiting, body, done };
    enum class Framing { length, chunked, untilClosed };
    enum class ChunkPart { size, data, dataEnd, trailers };

    Progress fail(ModelDiscoveryError error) {
        failure_ = discoveryFailure(error);
        stage_ = Stage::done;
        return Progress::failed;
    }

    // One line of the head, without its line end; none while it is still coming. The head, interim answers
    // included, is held to what a model list may take: past that the reply is too large.
    std::optional<QByteArray> headLine(bool& tooLarge) {
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0) {
            tooLarge = headBytes_ + buffer_.size() > kLargestReply;
            return std::nullopt;
        }
        headBytes_ += end + 1;
        tooLarge = headBytes_ > kLargestReply;
        QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        if (line.endsWith('\r')) line.chop(1);
        return line;
    }

    Progress advance() {
        while (stage_ == Stage::statusLine || stage_ == Stage::headers) {
            bool tooLarge = false;
            const std::optional<QByteArray> line = headLine(tooLarge);
            if (tooLarge) return fail(ModelDiscoveryError::tooLarge());
            if (!line) return Progress::more;
            if (stage_ == Stage::statusLine) {
                if (!readStatusLine(*line)) return fail(ModelDiscoveryError::invalidResponse());
                stage_ = Stage::headers;
            } else if (!line->isEmpty()) {
                if (!readHeaderLine(*line)) return fail(ModelDiscoveryError::invalidResponse());
            } else if (status_ >= 100 && status_ <= 199 && status_ != 101) {
                // An interim answer (102 Processing, 103 Early Hints, ...): the final one follows.
                headers_.clear();
                stage_ = Stage::statusLine;
            } else {
                stage_ = Stage::waiting;
                return Progress::headersDone;
            }
        }
        if (stage_ != Stage::body) return Progress::more;
        if (!framed_) {
            if (!chooseFraming()) return fail(ModelDiscoveryError::invalidResponse());
            framed_ = true;
        }
        return readBodyBytes();
    }

    // "HTTP/1.1 200 OK"; the reason may be empty or missing.
    bool readStatusLine(const QByteArray& line) {
        if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ') return false;
        const QByteArray code = line.mid(9, 3);
        if (!std::all_of(code.cbegin(), code.cend(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        if (line.size() > 12 && line.at(12) != ' ') return false;
        status_ = code.toInt();
        return status_ >= 100;
    }

    // "Name: value"; a line folded onto the one before, or a name with blanks, is no header of ours.
    bool readHeaderLine(const QByteArray& line) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return false;
        const QByteArray name = line.left(colon);
        if (std::any_of(name.cbegin(), name.cend(), [](char c) { return c == ' ' || c == '\t'; }))
            return false;
        headers_.append({name.toLower(), line.mid(colon + 1).trimmed()});
        return true;
    }

    bool chooseFraming() {
        if (hasHeader("transfer-encoding")) {
            if (header("transfer-encoding").trimmed().toLower() != "chunked") return false;
            framing_ = Framing::chunked;
        } else if (hasHeader("content-length")) {
            bool number = false;
            const QByteArray text = header("content-length").trimmed();
            remaining_ = text.toLongLong(&number);
            if (!number || remaining_ < 0 || text.startsWith('+')) return false;
            framing_ = Framing::length;
        } else {
            framing_ = Framing::untilClosed;
        }
        return true;
    }

    // Takes `count` bytes of the buffer into the body; false once the body outgrows a model list.
    bool take(qsizetype count) {
        body_ += buffer_.left(count);
        buffer_.remove(0, count);
        return body_.size() <= kLargestReply;
    }

    Progress readBodyBytes() {
        switch (framing_) {
            case Framing::length: {
                if (remaining_ > kLargestReply) return fail(ModelDiscoveryError::tooLarge());
                const qsizetype count = qsizetype(std::min<qint64>(remaining_, buffer_.size()));
                take(count);
                remaining_ -= count;
                buffer_.clear();  // anything past the length is no part of this reply
                return remaining_ == 0 ? finishBody() : Progress::more;
            }
            case Framing::untilClosed:
                if (!take(buffer_.size())) return fail(ModelDiscoveryError::tooLarge());
                return Progress::more;
            case Framing::chunked:
                return readChunks();
        }
        return Progress::more;
    }

    Progress readChunks() {
        for (;;) {
            if (chunkPart_ == ChunkPart::data) {
                const qsizetype count = qsizetype(std::min<qint64>(remaining_, buffer_.size()));
                if (!take(count)) return fail(ModelDiscoveryError::tooLarge());
                remaining_ -= count;
                if (remaining_ > 0) return Progress::more;
                chunkPart_ = ChunkPart::dataEnd;
                continue;
            }
            const qsizetype end = buffer_.indexOf('\n');
            if (end < 0) {
                if (buffer_.size() > kLongestChunkLine) return fail(ModelDiscoveryError::invalidResponse());
                return Progress::more;
            }
            QByteArray line = buffer_.left(end);
            buffer_.remove(0, end + 1);
            if (line.endsWith('\r')) line.chop(1);
            if (chunkPart_ == ChunkPart::dataEnd) {
                if (!line.isEmpty()) return fail(ModelDiscoveryError::invalidResponse());
                chunkPart_ = ChunkPart::size;
            } else if (chunkPart_ == ChunkPart::trailers) {
                trailerBytes_ += end + 1;
                if (trailerBytes_ > kLongestChunkLine * 64)
                    return fail(ModelDiscoveryError::invalidResponse());
                if (line.isEmpty()) return finishBody();
            } else {
                const qsizetype extension = line.indexOf(';');
                const QByteArray size = (extension < 0 ? line : line.left(extension)).trimmed();
                bool number = false;
                remaining_ = size.toLongLong(&number, 16);
                if (!number || size.isEmpty() || size.size() > 15 || size.startsWith('+') || remaining_ < 0)
                    return fail(ModelDiscoveryError::invalidResponse());
                if (remaining_ > kLargestReply) return fail(ModelDiscoveryError::tooLarge());
                chunkPart_ = remaining_ == 0 ? ChunkPart::trailers : ChunkPart::data;
            }
        }
    }

    Progress finishBody() {
        stage_ = Stage::done;
        switch (packingOf(header("content-encoding"))) {
            case Packing::none:
                return Progress::bodyDone;
            case Packing::unknown:
                return fail(ModelDiscoveryError::invalidResponse());
            case Packing::zlib: {
                bool tooLarge = false;
                std::optional<QByteArray> plain = unpacked(body_, tooLarge);
                if (tooLarge) return fail(ModelDiscoveryError::tooLarge());
                if (!plain) return fail(ModelDiscoveryError::invalidResponse());
                body_ = std::move(*plain);
                return Progress::bodyDone;
            }
        }
        return Progress::bodyDone;
    }

    Stage stage_ = Stage::statusLine;
    QByteArray buffer_;
    qint64 headBytes_ = 0;
    int status_ = 0;
    QList<std::pair<QByteArray, QByteArray>> headers_;
    bool framed_ = false;
    Framing framing_ = Framing::untilClosed;
    ChunkPart chunkPart_ = ChunkPart::size;
    qint64 remaining_ = 0;
    qint64 trailerBytes_ = 0;
    QByteArray body_;
    ModelListFetchError failure_;
};

// The statuses that repeat the request elsewhere.
bool isRedirect(int status) {
    static constexpr int kRedirects[] = {301, 302, 303, 307, 308};
    return std::find(std::begin(kRedirects), std::end(kRedirects), status) != std::end(kRedirects);
}

// One model-list request, sent to the endpoint and then, redirect by redirect, to the addresses on the
// endpoint's own server that the replies name, each address asked once, each over a connection of its own
// (HTTP/1.1). One deadline holds for the whole walk, connections, interim answers and headers included:
// whatever the server does, the answer is given then.
class Walk : public QObject {
public:
    Walk(ModelDiscoveryRequest request, AIProvider provider, QObject* context,
         ModelDiscoveryFetch::Completion completion)
        : QObject(context),  // ended with its context, without a call
          request_(std::move(request)),
          provider_(provider),
          completion_(std::move(completion)),
          origin_(UrlOrigin::of(request_.url)) {
        if (request_.transferTimeout <= 0)
            request_.transferTimeout = ModelDiscoveryRequest::kDefaultTransferTimeout;
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this,
                [this] { end(transferFailure(ModelDiscoveryFetch::kTimedOut)); });
    }

    ~Walk() override { drop(); }

    void start() {
        deadline_.start(request_.transferTimeout);
        ask(request_.url);
    }

private:
    void ask(const QUrl& url) {
        asked_.append(url.adjusted(QUrl::NormalizePathSegments));
        current_ = url;
        reply_ = Reply();
        const bool secure = url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
        QTcpSocket* socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
        socket_ = socket;
        socket->setReadBufferSize(kReadBuffer);
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket] { progress(reply_.feed(socket->readAll())); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            const QByteArray rest = socket->readAll();
            if (!rest.isEmpty() && !progress(reply_.feed(rest))) return;
            progress(reply_.closed());
        });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            // A close is an ending the reply judges (a body read to the close is whole).
            if (error == QAbstractSocket::RemoteHostClosedError) return;
            end(transferFailure(socket->errorString()));
        });
        const int port = url.port(secure ? 443 : 80);
        const auto send = [this, socket, url] { socket->write(requestBytes(url)); };
        if (secure) {
            auto* tls = static_cast<QSslSocket*>(socket);
            connect(tls, &QSslSocket::encrypted, this, send);
            tls->connectToHostEncrypted(url.host(), quint16(port));
        } else {
            connect(socket, &QTcpSocket::connected, this, send);
            socket->connectToHost(url.host(), quint16(port));
        }
    }

    QByteArray requestBytes(const QUrl& url) const {
        QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty()) target = "/";
        if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':')) host = '[' + host + ']';
        if (url.port() != -1) host += ':' + QByteArray::number(url.port());
        QByteArray bytes = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                           "\r\nUser-Agent: Quenmar\r\nAccept-Encoding: identity\r\nConnection: close\r\n";
        for (const ModelDiscoveryRequest::Header& header : request_.headers)
            bytes += header.name + ": " + header.value + "\r\n";
        return bytes + "\r\n";
    }

    // Returns whether the reply is still being read.
    bool progress(Reply::Progress step) {
        switch (step) {
            case Reply::Progress::more:
                return true;
            case Reply::Progress::failed:
                end(reply_.failure());
                return false;
            case Reply::Progress::bodyDone: {
                auto names = ModelDiscovery::models(reply_.body(), provider_);
                if (!names) {
                    end(discoveryFailure(names.error()));
                } else {
                    end(std::move(*names));
                }
                return false;
            }
            case Reply::Progress::headersDone:
                break;
        }
        const int status = reply_.status();
        if (isRedirect(status)) {
            follow();
            return false;
        }
        if (status < 200 || status > 299) {
            // A refusal is told by its status; its page is never read.
            end(discoveryFailure(status == 101 ? ModelDiscoveryError::invalidResponse()
                                               : ModelDiscoveryError::unsuccessfulResponse(status)));
            return false;
        }
        return progress(reply_.readBody());
    }

    // Takes the reply's redirect: the next address is asked, or the walk ends there. The headers, API key
    // included, go to the endpoint's own scheme, host and port only.
    void follow() {
        const QByteArray location = reply_.header("location");
        const QUrl relative = QUrl::fromEncoded(location, QUrl::StrictMode);
        if (location.isEmpty() || !relative.isValid()) {
            end(discoveryFailure(ModelDiscoveryError::redirectWithoutAddress()));
            return;
        }
        const QUrl target = current_.resolved(relative).adjusted(QUrl::RemoveFragment);
        if (UrlOrigin::of(target) != origin_) {
            end(discoveryFailure(ModelDiscoveryError::redirectedElsewhere()));
        } else if (asked_.size() > ModelDiscoveryFetch::kMostRedirects ||
                   asked_.contains(target.adjusted(QUrl::NormalizePathSegments))) {
            end(discoveryFailure(ModelDiscoveryError::tooManyRedirects()));
        } else {
            drop();
            ask(target);
        }
    }

    // Lets go of the connection in flight, if any, without hearing from it again.
    void drop() {
        if (!socket_) return;
        QTcpSocket* socket = socket_;
        socket_ = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }

    void end(Outcome result) {
        deadline_.stop();
        drop();
        if (const ModelDiscoveryFetch::Completion completion = std::exchange(completion_, nullptr))
            completion(std::move(result));
        deleteLater();
    }

    ModelDiscoveryRequest request_;
    AIProvider provider_;
    ModelDiscoveryFetch::Completion completion_;
    UrlOrigin origin_;
    QList<QUrl> asked_;
    QUrl current_;
    QPointer<QTcpSocket> socket_;
    Reply reply_;
    QTimer deadline_;
};

}  // namespace

void fetch(const ModelDiscoveryRequest& request, AIProvider provider, QObject* context,
           ModelDiscoveryFetch::Completion completion) {
    const QString scheme = request.url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
        deliverOn(context,
                  std::move(completion))(Outcome(discoveryFailure(ModelDiscoveryError::invalidResponse())));
        return;
    }
    if (!isSendable(request.headers)) {
        deliverOn(context,
                  std::move(completion))(Outcome(transferFailure(ModelDiscoveryFetch::kUnsendableHeader)));
        return;
    }
    (new Walk(request, provider, context, deliverOn(context, std::move(completion))))->start();
}

}  // namespace quenmar::ModelDiscoveryTransfer
