#pragma once

// The transfer of a model-list request, as the model-list program runs it (see ModelDiscoveryFetch for
// what the application sees of it): HTTP/1.1 of its own over Qt's sockets, so that every part of the
// exchange is ours to bound. Asynchronous, on the calling thread's event loop.

#include "app/config/ModelDiscoveryFetch.h"

#include <QObject>

namespace quenmar::ModelDiscoveryTransfer {

// How a transfer ends when a proxy asks for its login (407) and is given none: it did not accept the one its
// address carries (sent once), its address carries none, or it asks for a kind of login that is not sent
// (a forwarding proxy gets Basic authentication only).
inline const QString kProxyRefusedLogin = QStringLiteral(
    "The proxy did not accept the login its address gives (HTTP 407). Check the user name and password in "
    "the proxy's address.");
inline const QString kProxyAsksForAnotherLogin = QStringLiteral(
    "The proxy asks for a login (HTTP 407) in a way Quenmar does not answer: it offers no Basic login, so "
    "the "
    "login its address gives was not sent.");
inline const QString kProxyAsksForALogin = QStringLiteral(
    "The proxy asks for a login (HTTP 407), and its address gives none. Give it in the proxy's address "
    "(http://user:password@host:port).");

// Sends `request` as a GET and calls `completion` once, on the calling thread (the main thread).
// Destroying `context` first ends the transfer without a call. Only http and https are sent; any other
// scheme is answered as an invalid response without a transfer, and headers that could change the request
// (ModelDiscoveryFetch::kUnsendableHeader) with that failure. The transfer time-out is the deadline of the
// whole exchange, connections, interim answers and headers included. Interim answers (1xx) are read past;
// a body sent packed (gzip, deflate) is unpacked, never past ModelDiscoveryFetch::kLargestReply. Redirects
// are followed on the endpoint's own scheme, host and port only, each address asked once; one to any other
// address ends the transfer as `redirectedElsewhere`, one without a usable address as
// `redirectWithoutAddress`, one back to an address already asked or past ModelDiscoveryFetch::kMostRedirects
// as `tooManyRedirects`. Each address goes the way Qt's network manager would send it: directly, or through
// the proxy the system names for it (on Linux the proxy variables: the scheme's own, https falling back to
// http_proxy, and no_proxy), which gets a plain-http request whole and an https one as a tunnel; a proxy
// that asks for its login gets the one its address carries, once, and one that asks again (or asks for
// one its address does not carry, or only in a way other than Basic) ends the transfer as kProxyRefusedLogin
// (kProxyAsksForALogin, kProxyAsksForAnotherLogin). A login in
// the endpoint's address is sent in Basic authentication once the endpoint asks for it (401), and from then
// on to the endpoint's own scheme, host and port only.
void fetch(const ModelDiscoveryRequest& request, AIProvider provider, QObject* context,
           ModelDiscoveryFetch::Completion completion);

}  // namespace quenmar::ModelDiscoveryTransfer
