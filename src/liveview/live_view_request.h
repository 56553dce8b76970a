#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtHttpServer/QHttpServerRequest>

namespace tavik {

// The rules the live-view server applies to a request before anything is served: pure, so
// that they are table-tested and fuzzed without sockets.

// What a request asks for. Only a fixed table of addresses is served: a request's path is
// compared with it and never used to find a file or a resource.
enum class LiveViewRoute {
    Page,    // "/" and "/index.html"
    Style,   // "/live.css"
    Script,  // "/live.js"
    Face,    // "/face.svg"
    Socket,  // "/live": the viewers' WebSocket
    Forbidden,
    NotFound,
    MethodNotAllowed,
};

// The decision for one request: the token first (without it nothing, not even whether an
// address exists, is told), then the method (GET only), then the address. path and query
// are the request's, percent-encoded as they came; token is the server's (empty: the server
// has none and every request is forbidden). The query must hold exactly one item "t", equal
// to the token.
[[nodiscard]] LiveViewRoute liveViewRoute(QHttpServerRequest::Method method, QStringView path,
                                          QStringView query, QStringView token);

// How far a request's head (request line and headers, up to the empty line) has come.
enum class RequestHead {
    Incomplete,   // no empty line yet, within the limit
    Complete,     // ends within the limit
    LineTooLong,  // the limit reached inside the request line: 414
    TooLarge,     // the limit reached inside the headers: 431
};

// The state of a connection's first bytes against a head of at most maxBytes bytes, the
// empty line included. Only the first maxBytes + 1 bytes are looked at. A line may end with
// CRLF or a bare LF. This counts bytes and finds line ends; it does not parse the request
// (Qt's server does, once the head is known to be small enough).
[[nodiscard]] RequestHead requestHeadState(QByteArrayView bytes, qsizetype maxBytes);

// A new token: 24 random bytes from the system's generator in base64url without padding,
// 32 characters of [A-Za-z0-9_-].
[[nodiscard]] QString newLiveViewToken();

}  // namespace tavik
