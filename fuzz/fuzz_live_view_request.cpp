// The live view's own request rules on arbitrary bytes: the head watcher's verdict, and the
// route and token decision on whatever Qt makes of a request target. Only the fixed table of
// addresses is ever served, only with the token, and a head's verdict never goes back as more
// bytes arrive.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "liveview/live_view_request.h"

using tavik::LiveViewRoute;
using tavik::RequestHead;
using tavik::fuzz::require;

namespace {

const QString kToken = QStringLiteral("abcdefghijklmnopqrstuvwxyz_-0123");

void checkHead(QByteArrayView bytes, qsizetype maxBytes, qsizetype chunk) {
    RequestHead last = RequestHead::Incomplete;
    for (qsizetype end = 0;; end = std::min(end + chunk, bytes.size())) {
        const RequestHead state = tavik::requestHeadState(bytes.first(end), maxBytes);
        // A verdict, once given, stays as more bytes come.
        require(last == RequestHead::Incomplete || state == last);
        // A head within the limit is never refused; one past it is never let through.
        if (end <= maxBytes) {
            require(state == RequestHead::Incomplete || state == RequestHead::Complete);
        }
        if (state == RequestHead::Complete) {
            const QByteArrayView within = bytes.first(std::min(end, maxBytes));
            require(within.contains("\n\n") || within.contains("\n\r\n"));
        }
        last = state;
        // Past one byte over the limit nothing more is looked at: the whole input must agree.
        if (end == bytes.size() || end > maxBytes) {
            break;
        }
    }
    const RequestHead whole = tavik::requestHeadState(bytes, maxBytes);
    require(last == RequestHead::Incomplete || whole == last);
}

void checkRoute(QHttpServerRequest::Method method, const QByteArray& target) {
    const QUrl url(QString::fromUtf8(target));
    const QString path = url.path(QUrl::FullyEncoded);
    const QString query = url.query(QUrl::FullyEncoded);
    const LiveViewRoute route = tavik::liveViewRoute(method, path, query, kToken);
    require(tavik::liveViewRoute(method, path, query, QString()) == LiveViewRoute::Forbidden);
    if (!query.contains(QStringLiteral("t=") + kToken)) {
        require(route == LiveViewRoute::Forbidden);
    }
    switch (route) {
        case LiveViewRoute::Page:
            require(path == u"/" || path == u"/index.html");
            break;
        case LiveViewRoute::Style:
            require(path == u"/live.css");
            break;
        case LiveViewRoute::Script:
            require(path == u"/live.js");
            break;
        case LiveViewRoute::Face:
            require(path == u"/face.svg");
            break;
        case LiveViewRoute::Socket:
            require(path == u"/live");
            break;
        case LiveViewRoute::MethodNotAllowed:
            require(method != QHttpServerRequest::Method::Get);
            break;
        case LiveViewRoute::Forbidden:
        case LiveViewRoute::NotFound:
            break;
    }
    if (route != LiveViewRoute::Forbidden && route != LiveViewRoute::MethodNotAllowed) {
        require(method == QHttpServerRequest::Method::Get);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte sets the head limit (1 to 256 bytes) and the method, the second the size
    // of the chunks the head arrives in.
    const qsizetype maxBytes = data[0] + 1;
    const auto method =
        (data[0] & 1) ? QHttpServerRequest::Method::Post : QHttpServerRequest::Method::Get;
    const qsizetype chunk = data[1] % 64 + 1;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 2,
                               static_cast<qsizetype>(size) - 2);
    checkHead(bytes, maxBytes, chunk);

    // The request target: the first line's text between the method and the version, or the
    // whole input with the token put in front of its query when it asks for it.
    QByteArray target = bytes.first(std::min(bytes.size(), qsizetype{4096})).toByteArray();
    target.replace("TOKEN", kToken.toLatin1());
    checkRoute(method, target);
    checkRoute(QHttpServerRequest::Method::Get, "/live.js?t=" + kToken.toLatin1() + target);
    return 0;
}
