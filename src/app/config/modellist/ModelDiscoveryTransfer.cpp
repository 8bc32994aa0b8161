#include "app/config/modellist/ModelDiscoveryTransfer.h"

#include "app/config/ModelDiscovery.h"
#include "app/config/modellist/ModelListReply.h"
#include "common/DeliverOn.h"
#include "common/UrlOrigin.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace quenmar::ModelDiscoveryTransfer {
namespace {

using ModelDiscoveryFetch::Outcome;

// What the socket holds for us at most while we have not read it: a server that sends faster than we parse
// is held back rather than buffered without bound.
constexpr qint64 kReadBuffer = 64 * 1024;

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

// The statuses that repeat the request elsewhere.
bool isRedirect(int status) {
    static constexpr int kRedirects[] = {301, 302, 303, 307, 308};
    return std::find(std::begin(kRedirects), std::end(kRedirects), status) != std::end(kRedirects);
}

bool isSecure(const QUrl& url) {
    return url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
}

// The proxy Qt's network manager takes for this address, asked the way it asks: on Linux the environment
// (http_proxy for http; https_proxy, else http_proxy, for https; either name in capitals too; no_proxy),
// or the desktop's settings where the system's proxy library reads them. Its first proxy that can carry
// the scheme; none (a direct connection) when there is none.
QNetworkProxy proxyFor(const QUrl& url) {
    const bool secure = isSecure(url);
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        switch (proxy.type()) {
            case QNetworkProxy::NoProxy:
            case QNetworkProxy::Socks5Proxy:
            case QNetworkProxy::HttpProxy:
                return proxy;
            case QNetworkProxy::HttpCachingProxy:
                if (!secure) return proxy;
                break;
            case QNetworkProxy::DefaultProxy:
            case QNetworkProxy::FtpCachingProxy:
                break;
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

// Whether a reply's challenges (WWW-Authenticate or Proxy-Authenticate, each a comma-separated list of
// "scheme [parameters]") offer Basic authentication.
bool offersBasic(const QList<QByteArray>& challenges) {
    for (const QByteArray& challenge : challenges) {
        for (const QByteArray& element : challenge.split(',')) {
            const QByteArray trimmed = element.trimmed();
            const qsizetype blank = trimmed.indexOf(' ');
            const QByteArray scheme = blank < 0 ? trimmed : trimmed.left(blank);
            if (scheme.compare("basic", Qt::CaseInsensitive) == 0) return true;
        }
    }
    return false;
}

// "Basic " and the user name and password, as HTTP Basic authentication sends them (UTF-8).
QByteArray basicCredentials(const QString& user, const QString& password) {
    return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

// One model-list request, sent to the endpoint and then, redirect by redirect, to the addresses on the
// endpoint's own server that the replies name, each address asked once, each over a connection of its own
// (HTTP/1.1). One deadline holds for the whole walk, connections, interim answers and headers included:
// whatever the server does, the answer is given then.
//
// Each address goes the way Qt's network manager sends it (proxyFor): direct, through a SOCKS proxy, or
// through an HTTP proxy, which gets a plain-http request whole (its absolute address as the target) and
// an https one as a tunnel (CONNECT) that carries nothing but encrypted bytes. A proxy that asks for its
// login (407) gets the one its address carries, in Basic authentication, once; asked again, asked for
// a login its address does not carry, or asked only in a way other than Basic, the walk ends there, telling
// which.
//
// A login in the endpoint's address is the endpoint's: it goes in Basic authentication only once the
// endpoint asks for it (401 with a Basic challenge), never before, so a server that wants none never
// sees it; from then on with every request of the walk, all of them to the endpoint's own scheme, host
// and port. It takes the place of a bearer key in Authorization, since the server asked for a login. The
// login of an address a redirect names is never used.
class Walk : public QObject {
public:
    Walk(ModelDiscoveryRequest request, AIProvider provider, QObject* context,
         ModelDiscoveryFetch::Completion completion)
        : QObject(context),  // ended with its context, without a call
          request_(std::move(request)),
          provider_(provider),
          completion_(std::move(completion)),
          origin_(UrlOrigin::of(request_.url)),
          login_{!request_.url.userName().isEmpty() || !request_.url.password().isEmpty(),
                 request_.url.userName(QUrl::FullyDecoded), request_.url.password(QUrl::FullyDecoded)} {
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
        reply_ = ModelListReply();
        const bool secure = isSecure(url);
        const QNetworkProxy proxy = proxyFor(url);
        // Plain http through an HTTP proxy: the proxy is asked for the address, as its client.
        forwarded_ = !secure && (proxy.type() == QNetworkProxy::HttpProxy ||
                                 proxy.type() == QNetworkProxy::HttpCachingProxy);
        proxy_ = proxy;
        QTcpSocket* socket = secure ? new QSslSocket(this) : new QTcpSocket(this);
        socket_ = socket;
        // Set on the socket itself, so that the socket does not ask the system again as a bare connection
        // (which knows no scheme, and so neither https_proxy nor forwarding).
        socket->setProxy(forwarded_ ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy);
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
            // A tunnelling proxy's login is Qt's to send: the one the proxy's address carries goes once it
            // asks, and it is asked of us (proxyAuthenticationRequired, left unanswered) only once that
            // was refused or there is none; then the socket fails.
            if (error == QAbstractSocket::ProxyAuthenticationRequiredError) {
                end(proxyRefusal());
                return;
            }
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
            if (forwarded_) {
                socket->connectToHost(proxy.hostName(), proxy.port());
            } else {
                socket->connectToHost(url.host(), quint16(port));
            }
        }
    }

    QByteArray requestBytes(const QUrl& url) const {
        QByteArray target;
        if (forwarded_) {
            // The absolute address, without the login, which travels in a header of its own when asked.
            QUrl absolute = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
            if (absolute.path().isEmpty()) absolute.setPath(QStringLiteral("/"));
            target = absolute.toEncoded(QUrl::FullyEncoded);
        } else {
            target = url.path(QUrl::FullyEncoded).toLatin1();
            if (target.isEmpty()) target = "/";
            if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        }
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':')) host = '[' + host + ']';
        if (url.port() != -1) host += ':' + QByteArray::number(url.port());
        QByteArray bytes = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                           "\r\nUser-Agent: Quenmar\r\nAccept-Encoding: identity\r\nConnection: close\r\n";
        if (forwarded_ && proxyLoginSent_)
            bytes += "Proxy-Authorization: " + basicCredentials(proxy_.user(), proxy_.password()) + "\r\n";
        if (loginSent_) bytes += "Authorization: " + basicCredentials(login_.user, login_.password) + "\r\n";
        for (const ModelDiscoveryRequest::Header& header : request_.headers) {
            if (loginSent_ && header.name.compare("authorization", Qt::CaseInsensitive) == 0) continue;
            bytes += header.name + ": " + header.value + "\r\n";
        }
        return bytes + "\r\n";
    }

    // Asks the same address again with a login the reply asked for: the endpoint's own (401) or the
    // forwarding proxy's (407), each sent once; false when there is none to send, or it was sent already.
    bool answerChallenge(int status) {
        if (status == 401) {
            if (loginSent_ || !login_.present || !offersBasic(reply_.headers("www-authenticate")))
                return false;
            loginSent_ = true;
        } else if (status == 407) {
            if (!forwarded_ || proxyLoginSent_ || (proxy_.user().isEmpty() && proxy_.password().isEmpty()) ||
                !offersBasic(reply_.headers("proxy-authenticate")))
                return false;
            proxyLoginSent_ = true;
        } else {
            return false;
        }
        const QUrl again = current_;
        drop();
        ask(again);
        return true;
    }

    // Returns whether the reply is still being read.
    bool progress(ModelListReply::Progress step) {
        switch (step) {
            case ModelListReply::Progress::more:
                return true;
            case ModelListReply::Progress::failed:
                end(reply_.failure());
                return false;
            case ModelListReply::Progress::bodyDone: {
                auto names = ModelDiscovery::models(reply_.body(), provider_);
                if (!names) {
                    end(discoveryFailure(names.error()));
                } else {
                    end(std::move(*names));
                }
                return false;
            }
            case ModelListReply::Progress::headersDone:
                break;
        }
        const int status = reply_.status();
        if (isRedirect(status)) {
            follow();
            return false;
        }
        if (answerChallenge(status)) return false;
        if (status == 407 && forwarded_) {
            end(proxyRefusal());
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

    // A proxy asked for its login and gets none (any more). A forwarding proxy is sent the login its address
    // carries only in Basic authentication: one that offers nothing else never had it. A tunnelling proxy's
    // is sent by Qt, in whichever of its ways the proxy offers.
    ModelListFetchError proxyRefusal() const {
        const bool carriesLogin = !proxy_.user().isEmpty() || !proxy_.password().isEmpty();
        if (!carriesLogin) return transferFailure(kProxyAsksForALogin);
        if (forwarded_ && !proxyLoginSent_) return transferFailure(kProxyAsksForAnotherLogin);
        return transferFailure(kProxyRefusedLogin);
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

    // The login the endpoint's address carries.
    struct Login {
        bool present = false;
        QString user;
        QString password;
    };

    ModelDiscoveryRequest request_;
    AIProvider provider_;
    ModelDiscoveryFetch::Completion completion_;
    UrlOrigin origin_;
    Login login_;
    bool loginSent_ = false;       // the endpoint asked for the login: it goes with every request since
    QNetworkProxy proxy_;          // the way of the address being asked
    bool forwarded_ = false;       // that address is asked of an HTTP proxy, as its client
    bool proxyLoginSent_ = false;  // the forwarding proxy asked for its login
    QList<QUrl> asked_;
    QUrl current_;
    QPointer<QTcpSocket> socket_;
    ModelListReply reply_;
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
