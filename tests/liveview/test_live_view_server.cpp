// The live-view server on loopback: what it serves, what it refuses, and that no refused or
// misbehaving client keeps it from answering the next one.

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QtTest>
#include <memory>
#include <vector>

#include "liveview/live_view_request.h"
#include "liveview/live_view_server.h"

using namespace std::chrono_literals;
using tavik::LiveViewLimits;
using tavik::LiveViewRoute;
using tavik::LiveViewServer;
using tavik::RequestHead;

namespace {

// Milliseconds. The waits end as soon as their condition holds, so a long limit costs time only
// when a test fails. It must stay well above the short idle times set below.
constexpr int kWait = 20000;

// What a raw client got back. Status 0 means that no HTTP status line came, and closed tells
// whether the connection ended before the wait ran out.
struct Reply {
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool closed = false;

    // Finds the first header of that name, ignoring case, and gives an empty value if there is
    // none. Splitting at the line feed leaves the carriage return on each line, which trimmed()
    // removes.
    [[nodiscard]] QByteArray header(const QByteArray& name) const {
        for (const QByteArray& line : head.split('\n')) {
            // Only the first colon separates, so a value with colons stays whole. The status line
            // has none and is passed over.
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.first(colon).trimmed().toLower() == name.toLower()) {
                return line.sliced(colon + 1).trimmed();
            }
        }
        return {};
    }
};

// Splits at the first blank line. Without one all the bytes count as head and the body stays
// empty, so a reply that was cut off still shows its status.
Reply parseReply(const QByteArray& bytes, bool closed) {
    Reply reply;
    reply.closed = closed;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    reply.head = end < 0 ? bytes : bytes.first(end);
    reply.body = end < 0 ? QByteArray() : bytes.sliced(end + 4);
    // The status line comes first, so the second word of the whole head is the code: "HTTP/1.1 200
    // OK" gives 200.
    const QList<QByteArray> statusLine = reply.head.split(' ');
    if (statusLine.size() >= 2 && statusLine[0].startsWith("HTTP/1.")) {
        reply.status = statusLine[1].toInt();
    }
    return reply;
}

// Sends bytes on a new connection and reads until the server closes it.
Reply exchange(quint16 port, const QByteArray& bytes) {
    // A plain socket rather than an HTTP client, so that malformed requests can be sent and the
    // exact bytes of the answer seen.
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, port);
    // This wait blocks without running the event loop. It still succeeds because the system
    // completes the connection for a listening port before the server accepts it.
    if (!socket.waitForConnected(kWait)) {
        return {};
    }
    socket.write(bytes);
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    // The wait runs the event loop, which lets a server in this thread work. It reports only
    // signals that arrive while it waits, so the spy's count covers one that came earlier.
    const bool wasClosed = closed.wait(kWait) || closed.size() > 0;
    // Takes bytes that were still buffered when the connection ended.
    received += socket.readAll();
    return parseReply(received, wasClosed);
}

QByteArray get(const QByteArray& target) {
    // HTTP/1.1 keeps connections open by default and no "Connection: close" is asked for, so
    // exchange() returns early only if the server closes by itself.
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

QByteArray upgradeRequest(const QString& token) {
    // The handshake written out by hand, so that a refusal can be read as an ordinary HTTP reply
    // with status and body. An empty token leaves "t=" without a value.
    return "GET /live?t=" + token.toLatin1() +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// A browser's WebSocket: collects the messages it gets.
struct Viewer {
    QWebSocket socket;
    std::vector<QJsonObject> messages;

    Viewer() {
        // The handler captures this, so a Viewer has to stay at its address. Text that is not a
        // JSON object is kept as an empty object and still counts as a message.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            messages.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
        });
    }
    // Returns when the handshake is done. The first snapshot may still be on its way, so the tests
    // wait for the message separately.
    bool open(const LiveViewServer& server) {
        socket.open(QUrl(
            QStringLiteral("ws://127.0.0.1:%1/live?t=%2").arg(server.port()).arg(server.token())));
        // Attaching the spy after open() loses nothing: the handshake needs the event loop, which
        // first runs in wait().
        QSignalSpy connected(&socket, &QWebSocket::connected);
        return connected.wait(kWait) || connected.size() > 0;
    }
};

// Starts from the default limits, so a test states only those it is about.
LiveViewLimits limitsWith(auto change) {
    LiveViewLimits limits;
    change(limits);
    return limits;
}

}  // namespace

// Each test that needs a server starts its own, mostly on port 0, where the system picks a free
// one, so tests share no port, token or viewers. Most end with an ordinary request or broadcast,
// to show that the server still works after the trouble.
class TestLiveViewServer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void route_data();
    void route();
    void requestHead_data();
    void requestHead();
    void tokenIsNewAtEachStartUnlessChosen();

    void servesFiles_data();
    void servesFiles();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void slowHead_data();
    void slowHead();
    void refusesConnectionsOverLimit();
    void portInUse();

    void viewerGetsSnapshotThenBroadcasts();
    void refusesViewerOverLimit();
    void closesViewerOnLargeMessage();
    void closesSilentViewer();
    void answersPings();
    void freesConnectionsOfClosedViewers();
    void dropsViewerThatDoesNotRead();
};

void TestLiveViewServer::route_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<LiveViewRoute>("expected");
    // The token that route() passes as the server's own.
    const QString t = QStringLiteral("t=abc_DEF-123");
    QTest::newRow("page") << "GET"
                          << "/" << t << LiveViewRoute::Page;
    QTest::newRow("index") << "GET"
                           << "/index.html" << t << LiveViewRoute::Page;
    QTest::newRow("css") << "GET"
                         << "/live.css" << t << LiveViewRoute::Style;
    QTest::newRow("js") << "GET"
                        << "/live.js" << t << LiveViewRoute::Script;
    // Parameters other than the token do not affect the route.
    QTest::newRow("face, with v") << "GET"
                                  << "/face.svg" << t + "&v=3" << LiveViewRoute::Face;
    QTest::newRow("socket") << "GET"
                            << "/live" << t << LiveViewRoute::Socket;
    QTest::newRow("no token") << "GET"
                              << "/"
                              << "" << LiveViewRoute::Forbidden;
    // This one differs in the last character and the next is one character short, so neither a
    // partial nor a prefix match is enough.
    QTest::newRow("other token") << "GET"
                                 << "/"
                                 << "t=abc_DEF-124" << LiveViewRoute::Forbidden;
    QTest::newRow("token prefix") << "GET"
                                  << "/"
                                  << "t=abc_DEF-12" << LiveViewRoute::Forbidden;
    // Exactly one t is accepted; a second is refused even when both are right.
    QTest::newRow("token twice") << "GET"
                                 << "/" << t + "&" + t << LiveViewRoute::Forbidden;
    QTest::newRow("token and another") << "GET"
                                       << "/" << t + "&t=x" << LiveViewRoute::Forbidden;
    QTest::newRow("t without value") << "GET"
                                     << "/"
                                     << "t" << LiveViewRoute::Forbidden;
    // The token is judged before the path: without it an unknown file gives the same answer as a
    // known one.
    QTest::newRow("unknown file, no token") << "GET"
                                            << "/x"
                                            << "" << LiveViewRoute::Forbidden;
    QTest::newRow("POST") << "POST"
                          << "/" << t << LiveViewRoute::MethodNotAllowed;
    QTest::newRow("HEAD") << "HEAD"
                          << "/" << t << LiveViewRoute::MethodNotAllowed;
    // Paths are compared exactly as they come. Percent escapes are not decoded, case counts, and a
    // trailing slash makes another path.
    for (const char* path : {"/../", "/%2e%2e/", "/..%2f", "/%2E%2E%2Fetc/passwd", "//etc/passwd",
                             "/live.css/", "/LIVE.CSS", "/live.css%00", "\\live.css", "",
                             "/preferences.conf", "/liveview/index.html"}) {
        // The path is passed as an argument and not as the format, because some of these contain
        // percent signs.
        QTest::addRow("path %s", path) << "GET" << path << t << LiveViewRoute::NotFound;
    }
}

void TestLiveViewServer::route() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(LiveViewRoute, expected);
    // Any name other than GET and POST becomes HEAD, so a row for a further method needs a branch
    // here.
    const auto verb = method == u"GET"    ? QHttpServerRequest::Method::Get
                      : method == u"POST" ? QHttpServerRequest::Method::Post
                                          : QHttpServerRequest::Method::Head;
    QCOMPARE(tavik::liveViewRoute(verb, path, query, u"abc_DEF-123"), expected);
    // Without a token of its own the server serves nothing.
    QCOMPARE(tavik::liveViewRoute(verb, path, u"t=", u""), LiveViewRoute::Forbidden);
}

void TestLiveViewServer::requestHead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<RequestHead>("expected");
    // The limit in requestHead() is 30 bytes, and the rows are built around it.
    QTest::newRow("empty") << QByteArray() << RequestHead::Incomplete;
    QTest::newRow("line only") << QByteArray("GET / HTTP/1.1\r\n") << RequestHead::Incomplete;
    QTest::newRow("CRLF head") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n\r\n")
                               << RequestHead::Complete;
    // Bare line feeds end a head just as CRLF pairs do.
    QTest::newRow("LF head") << QByteArray("GET / HTTP/1.1\nA: b\n\n") << RequestHead::Complete;
    // 5 + 21 + 4 = 30 bytes: the blank line ends exactly on the limit and still counts.
    QTest::newRow("exactly the limit")
        << QByteArray("GET /" + QByteArray(21, 'a') + "\r\n\r\n") << RequestHead::Complete;
    // 5 + 25 = 30 bytes without a line end: the limit is reached but not passed, so more may come.
    QTest::newRow("at the limit, incomplete")
        << QByteArray("GET /" + QByteArray(25, 'a')) << RequestHead::Incomplete;
    // The 31st byte arrives with the request line still open, so the line is to blame.
    QTest::newRow("line over") << QByteArray("GET /" + QByteArray(26, 'a'))
                               << RequestHead::LineTooLong;
    // Here the request line does end within 30 bytes, but the blank line is complete only at byte
    // 31.
    QTest::newRow("end past the limit")
        << QByteArray("GET /" + QByteArray(22, 'a') + "\r\n\r\n") << RequestHead::TooLarge;
    // The request line takes 16 bytes and is finished; the 20 after it make 36, so the headers are
    // too large.
    QTest::newRow("headers over") << QByteArray("GET / HTTP/1.1\r\n" + QByteArray(20, 'h'))
                                  << RequestHead::TooLarge;
}

void TestLiveViewServer::requestHead() {
    QFETCH(QByteArray, bytes);
    QFETCH(RequestHead, expected);
    QCOMPARE(tavik::requestHeadState(bytes, 30), expected);
}

void TestLiveViewServer::tokenIsNewAtEachStartUnlessChosen() {
    LiveViewServer server;
    // start() returns an error text or nothing, so a negated result means success.
    QVERIFY(!server.start(0));
    const QString first = server.token();
    // These characters can stand in a query without percent escapes; 32 of them at 6 bits each
    // make 192 bits.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{32}$")).match(first).hasMatch());
    const quint16 port = server.port();
    server.stop();
    QVERIFY(!server.isListening());
    // Starting again on the same port also shows that stop() released it.
    QVERIFY(!server.start(port));
    QVERIFY(server.token() != first);
    // Links from the earlier run stop working, while the new token is accepted on the same port.
    QCOMPARE(exchange(port, get("/?t=" + first.toLatin1())).status, 403);
    QCOMPARE(exchange(port, get("/?t=" + server.token().toLatin1())).status, 200);

    // A token chosen for the program's run is kept from start to start.
    const QString chosen = tavik::newLiveViewToken();
    // Set while the server runs, then checked over two restarts: the first must take up the token
    // and the second must not replace it.
    server.useToken(chosen);
    server.stop();
    QVERIFY(!server.start(port));
    QCOMPARE(server.token(), chosen);
    server.stop();
    QVERIFY(!server.start(port));
    QCOMPARE(exchange(port, get("/?t=" + chosen.toLatin1())).status, 200);
}

void TestLiveViewServer::servesFiles_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("page") << QByteArray("/") << QByteArray("text/html; charset=utf-8");
    QTest::newRow("index") << QByteArray("/index.html") << QByteArray("text/html; charset=utf-8");
    QTest::newRow("css") << QByteArray("/live.css") << QByteArray("text/css; charset=utf-8");
    QTest::newRow("js") << QByteArray("/live.js") << QByteArray("text/javascript; charset=utf-8");
    QTest::newRow("face") << QByteArray("/face.svg") << QByteArray("image/svg+xml");
}

void TestLiveViewServer::servesFiles() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, type);
    LiveViewServer server;
    // The language and the face are set before the start and must be there for the first request.
    server.setLanguage(QStringLiteral("ru"));
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-40 -40 80 80\"/>";
    server.setFaceSvg(svg);
    QVERIFY(!server.start(0));
    const QByteArray token = server.token().toLatin1();

    // Every path is asked for with an extra v parameter, which only the face address uses.
    const Reply reply = exchange(server.port(), get(path + "?t=" + token + "&v=2"));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Type"), type);
    // A missing header would read as 0, so the check for a body that is not empty belongs to this
    // one.
    QCOMPARE(reply.header("Content-Length").toLongLong(), reply.body.size());
    QVERIFY(!reply.body.isEmpty());
    // Everything is forbidden first, then scripts, styles, images and connections are allowed from
    // the page's own server only. An inline script or style added to the page would therefore not
    // run.
    QCOMPARE(reply.header("Content-Security-Policy"),
             QByteArray("default-src 'none'; script-src 'self'; style-src 'self'; img-src "
                        "'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; "
                        "frame-ancestors 'none'"));
    QCOMPARE(reply.header("X-Content-Type-Options"), QByteArray("nosniff"));
    QCOMPARE(reply.header("Referrer-Policy"), QByteArray("no-referrer"));
    QCOMPARE(reply.header("Cache-Control"), QByteArray("no-store"));
    QVERIFY(reply.closed);
    if (type.startsWith("text/html")) {
        // The page is a template: both placeholders must be gone and the token and language in
        // their place.
        QVERIFY(!reply.body.contains("__TOKEN__"));
        QVERIFY(!reply.body.contains("__LANG__"));
        QVERIFY(reply.body.contains(token));
        QVERIFY(reply.body.contains("lang=\"ru\""));
    }
    if (type == "image/svg+xml") {
        QCOMPARE(reply.body, svg);
    }
}

void TestLiveViewServer::refusesBadRequests_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    // The rows are built before any server exists, so TOKEN stands for the real token, which
    // refusesBadRequests() puts in.
    const QByteArray t = "?t=TOKEN";
    QTest::newRow("no token") << get("/") << 403;
    // Has the length and characters of a real token and fails only by its value.
    QTest::newRow("other token") << get("/?t=AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA") << 403;
    for (const char* path :
         {"/../", "/%2e%2e/", "/..%2f", "/%2E%2E%2Fetc/passwd", "//etc/passwd", "/.."}) {
        // Each path is tried twice: with the token it is not found, without it forbidden, so only
        // a holder of the token learns that nothing is there.
        QTest::addRow("path %s", path) << get(path + t) << 404;
        QTest::addRow("path %s, no token", path) << get(path) << 403;
    }
    QTest::newRow("POST") << "POST /" + t + " HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\nabc"
                          << 405;
    QTest::newRow("PUT") << "PUT /" + t + " HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n\r\n"
                         << 405;
    // The address is right and so is the token; 426 tells the client that it must ask for a
    // WebSocket.
    QTest::newRow("WebSocket address without upgrade") << get("/live" + t) << 426;
    QTest::newRow("upgrade, no token") << upgradeRequest(QString()) << 403;
    // The request line is short here and a single header is too long, hence 431; the next row
    // overruns the line itself and gets 414.
    QTest::newRow("headers over the limit")
        << "GET /" + t + " HTTP/1.1\r\nHost: a\r\nX-Filler: " + QByteArray(9000, 'x') + "\r\n\r\n"
        << 431;
    QTest::newRow("1 MiB request line") << get("/" + QByteArray(1024 * 1024, 'a') + t) << 414;
    // Qt's parser closes the connection without an answer (status 0 here).
    QTest::newRow("not HTTP") << QByteArray("\x16\x03\x01 hello\r\n\r\n") << 0;
    // The size is judged before the method: a small POST gets 405, this one 413.
    QTest::newRow("1 MiB body") << "POST /" + t + " HTTP/1.1\r\nHost: a\r\nContent-Length: " +
                                       QByteArray::number(1024 * 1024) + "\r\n\r\n" +
                                       QByteArray(1024 * 1024, 'b')
                                << 413;
}

void TestLiveViewServer::refusesBadRequests() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    LiveViewServer server;
    QVERIFY(!server.start(0));
    request.replace("TOKEN", server.token().toLatin1());

    const Reply refused = exchange(server.port(), request);
    QCOMPARE(refused.status, status);
    // The server must end the connection itself; false would mean that the client's wait ran out.
    QVERIFY(refused.closed);
    // Refusals carry the same protective headers as pages. Status 0 has no reply to look at.
    if (status != 0) {
        QVERIFY(!refused.header("Content-Security-Policy").isEmpty());
        QCOMPARE(refused.header("X-Content-Type-Options"), QByteArray("nosniff"));
    }

    // The next client must be served as if nothing had happened.
    const Reply good = exchange(server.port(), get("/?t=" + server.token().toLatin1()));
    QCOMPARE(good.status, 200);
}

void TestLiveViewServer::slowHead_data() {
    QTest::addColumn<int>("idleMs");
    QTest::addColumn<int>("status");
    // A head in pieces is served once complete; one still coming at the deadline is not,
    // although every byte arrived well within the idle time of the one before.
    QTest::newRow("complete in time") << 60000 << 200;
    QTest::newRow("past the deadline") << 300 << 408;
}

void TestLiveViewServer::slowHead() {
    QFETCH(int, idleMs);
    QFETCH(int, status);
    // The one limit serves as the deadline for the whole head, counted from its start and not from
    // the last byte.
    LiveViewServer server(
        limitsWith([&](LiveViewLimits& l) { l.idleTimeout = std::chrono::milliseconds(idleMs); }));
    QVERIFY(!server.start(0));
    const QByteArray request = get("/?t=" + server.token().toLatin1());
    QTcpSocket slow;
    QByteArray received;
    connect(&slow, &QTcpSocket::readyRead, [&] { received += slow.readAll(); });
    slow.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(slow.waitForConnected(kWait));
    qsizetype sent = 0;
    QTimer trickle;
    connect(&trickle, &QTimer::timeout, [&] {
        // Stops at the end of the request, or as soon as the server has hung up.
        if (sent < request.size() && slow.state() == QAbstractSocket::ConnectedState) {
            slow.write(request.mid(sent++, 1));
            // Sends the byte at once, so that the pieces are not gathered into one write.
            slow.flush();
        }
    });
    trickle.start(20);
    // Both rows end with the server closing, after the page or after the refusal.
    QTRY_VERIFY_WITH_TIMEOUT(slow.state() == QAbstractSocket::UnconnectedState, kWait);
    QCOMPARE(parseReply(received, true).status, status);
    if (status == 408) {
        // Shows that the head was cut off while still arriving, and not refused once complete.
        QVERIFY(sent < request.size());
    }
    QCOMPARE(exchange(server.port(), request).status, 200);
}

void TestLiveViewServer::refusesConnectionsOverLimit() {
    constexpr int kLimit = 50;
    constexpr int kClients = 200;
    LiveViewServer server(limitsWith([](LiveViewLimits& l) {
        l.maxConnections = kLimit;
        // Longer than kWait, so no silent connection times out during the test; that would free a
        // place and upset both counts.
        l.idleTimeout = 60s;
    }));
    QVERIFY(!server.start(0));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    int refused = 0;
    int closed = 0;
    for (int i = 0; i < kClients; ++i) {
        // Held by pointer, since a QTcpSocket cannot be moved and the handlers keep its address
        // while the vector grows.
        auto& client = clients.emplace_back(std::make_unique<QTcpSocket>());
        QTcpSocket* socket = client.get();
        connect(socket, &QTcpSocket::readyRead, [socket, &refused] {
            // Only the chunk with the status line matches, so a reply that arrives in several
            // pieces is counted once.
            if (socket->readAll().startsWith("HTTP/1.1 503")) {
                ++refused;
            }
        });
        connect(socket, &QTcpSocket::disconnected, [&closed] { ++closed; });
        socket->connectToHost(QHostAddress::LocalHost, server.port());
    }
    // The silent connections hold their places; every other one is answered at once.
    QTRY_COMPARE_WITH_TIMEOUT(refused, kClients - kLimit, kWait);
    // The same number closed means that the 50 admitted connections are still open.
    QTRY_COMPARE_WITH_TIMEOUT(closed, kClients - kLimit, kWait);

    clients.clear();
    // The server notices the closed sockets only as the event loop runs, so the request is
    // repeated until a place is free.
    QTRY_COMPARE_WITH_TIMEOUT(
        exchange(server.port(), get("/?t=" + server.token().toLatin1())).status, 200, kWait);
}

void TestLiveViewServer::portInUse() {
    LiveViewServer first;
    QVERIFY(!first.start(0));
    LiveViewServer second;
    const std::optional<QString> error = second.start(first.port());
    // The caller gets a text it can show to the user, with the port in it.
    QCOMPARE(error, QStringLiteral("Port %1 is in use by another program.").arg(first.port()));
    QVERIFY(!second.isListening());
    // The failed attempt must not disturb the server that holds the port.
    QVERIFY(first.isListening());
}

void TestLiveViewServer::viewerGetsSnapshotThenBroadcasts() {
    LiveViewServer server;
    server.setSnapshot({{"type", "snapshot"}, {"lane", "Lane 1"}});
    QVERIFY(!server.start(0));
    // Attached before the first viewer, so its count starts with that connection.
    QSignalSpy count(&server, &LiveViewServer::viewerCountChanged);

    Viewer early;
    QVERIFY(early.open(server));
    QTRY_COMPARE_WITH_TIMEOUT(early.messages.size(), std::size_t{1}, kWait);
    QCOMPARE(server.viewerCount(), 1);
    QCOMPARE(count.size(), 1);
    QCOMPARE(early.messages[0]["type"].toString(), QStringLiteral("snapshot"));
    // The snapshot was set without a number; the server adds it, starting from 1 for each viewer.
    QCOMPARE(early.messages[0]["seq"].toInt(), 1);
    QCOMPARE(early.messages[0]["lane"].toString(), QStringLiteral("Lane 1"));

    // A new snapshot is for viewers still to come; those open get broadcasts.
    server.setSnapshot({{"type", "snapshot"}, {"lane", "Lane 2"}, {"seq", 99}});
    // Only early is connected, so this is its second message and late never sees it.
    server.broadcast({{"type", "shot"}, {"shot", {{"n", 1}}}});
    Viewer late;
    QVERIFY(late.open(server));
    QTRY_COMPARE_WITH_TIMEOUT(late.messages.size(), std::size_t{1}, kWait);
    QCOMPARE(late.messages[0]["seq"].toInt(), 1);
    QCOMPARE(late.messages[0]["lane"].toString(), QStringLiteral("Lane 2"));

    for (int n = 2; n <= 40; ++n) {
        server.broadcast({{"type", "shot"}, {"shot", {{"n", n}}}});
    }
    // early has the snapshot, shot 1 and the 39 shots from 2 to 40, which makes 41 messages. late
    // lacks shot 1 and has 40.
    QTRY_COMPARE_WITH_TIMEOUT(early.messages.size(), std::size_t{41}, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(late.messages.size(), std::size_t{40}, kWait);
    for (std::size_t i = 1; i < early.messages.size(); ++i) {
        // Numbers have no gaps for either viewer, but they belong to the viewer and not to the
        // shot: shot 2 is number 3 for early and number 2 for late.
        QCOMPARE(early.messages[i]["seq"].toInt(), int(i) + 1);
        QCOMPARE(early.messages[i]["shot"].toObject()["n"].toInt(), int(i));
    }
    for (std::size_t i = 1; i < late.messages.size(); ++i) {
        QCOMPARE(late.messages[i]["seq"].toInt(), int(i) + 1);
        QCOMPARE(late.messages[i]["shot"].toObject()["n"].toInt(), int(i) + 1);
    }
    QCOMPARE(early.messages.size(), std::size_t{41});  // the new snapshot was not sent to it

    // A name from the network that is not UTF-8 goes out with replacement characters.
    server.broadcast({{"type", "snapshot"}, {"shooter", "Anna \xff"}});
    QTRY_COMPARE_WITH_TIMEOUT(early.messages.size(), std::size_t{42}, kWait);
    QCOMPARE(early.messages[41]["shooter"].toString(), QStringLiteral("Anna \ufffd"));
    QCOMPARE(early.messages[41]["seq"].toInt(), 42);

    // A source is asked at each connection, for the snapshot of that moment.
    int asked = 0;
    // Takes the place of the stored snapshot. The first call gives "Lane 3", which neither earlier
    // snapshot contained.
    server.setSnapshotSource([&asked] {
        ++asked;
        return nlohmann::json{{"type", "snapshot"}, {"lane", "Lane " + std::to_string(asked + 2)}};
    });
    // Setting the source must not call it; only a connection does.
    QCOMPARE(asked, 0);
    Viewer third;
    QVERIFY(third.open(server));
    QTRY_COMPARE_WITH_TIMEOUT(third.messages.size(), std::size_t{1}, kWait);
    QCOMPARE(third.messages[0]["lane"].toString(), QStringLiteral("Lane 3"));
    QCOMPARE(asked, 1);

    early.socket.close();
    third.socket.close();
    // early and third have left, so late is the one that remains for stop() to close.
    QTRY_COMPARE_WITH_TIMEOUT(server.viewerCount(), 1, kWait);
    server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(late.socket.state(), QAbstractSocket::UnconnectedState, kWait);
    QCOMPARE(server.viewerCount(), 0);
}

void TestLiveViewServer::refusesViewerOverLimit() {
    LiveViewServer server(limitsWith([](LiveViewLimits& l) { l.maxViewers = 2; }));
    QVERIFY(!server.start(0));
    Viewer first;
    Viewer second;
    QVERIFY(first.open(server));
    QVERIFY(second.open(server));
    // The limit is tested only when the server has counted both viewers.
    QTRY_COMPARE_WITH_TIMEOUT(server.viewerCount(), 2, kWait);

    // Sent as raw bytes so that the status and the text of the refusal can be read.
    const Reply refused = exchange(server.port(), upgradeRequest(server.token()));
    QCOMPARE(refused.status, 503);
    // The number in the text is the limit set above.
    QCOMPARE(refused.body, QByteArray("This live view has the most viewers it can serve (2). Try "
                                      "again later."));
    QVERIFY(!refused.header("Content-Security-Policy").isEmpty());
    QCOMPARE(server.viewerCount(), 2);

    server.broadcast({{"type", "shot"}});
    // The snapshot and this broadcast make two: a refused third viewer leaves those already open
    // untouched.
    QTRY_COMPARE_WITH_TIMEOUT(second.messages.size(), std::size_t{2}, kWait);
    second.socket.close();
    // The place is free only after the server has seen the close, so wait for the count before
    // opening another.
    QTRY_COMPARE_WITH_TIMEOUT(server.viewerCount(), 1, kWait);
    Viewer third;
    QVERIFY(third.open(server));
    QTRY_COMPARE_WITH_TIMEOUT(third.messages.size(), std::size_t{1}, kWait);
}

void TestLiveViewServer::closesViewerOnLargeMessage() {
    LiveViewServer server;
    QVERIFY(!server.start(0));
    Viewer large;
    Viewer other;
    QVERIFY(large.open(server));
    QVERIFY(other.open(server));
    QTRY_COMPARE_WITH_TIMEOUT(server.viewerCount(), 2, kWait);

    // 5 KiB is more than the default limits accept from a viewer, whose messages are normally as
    // short as a ping.
    large.socket.sendTextMessage(QString(5 * 1024, u'x'));
    QTRY_COMPARE_WITH_TIMEOUT(large.socket.state(), QAbstractSocket::UnconnectedState, kWait);
    QCOMPARE(large.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    QTRY_COMPARE_WITH_TIMEOUT(server.viewerCount(), 1, kWait);
    // Closing one viewer must not affect the other, which still gets the snapshot and this
    // message.
    server.broadcast({{"type", "shot"}});
    QTRY_COMPARE_WITH_TIMEOUT(other.messages.size(), std::size_t{2}, kWait);
}

void TestLiveViewServer::closesSilentViewer() {
    // Pings every 100 ms leave several chances within the 500 ms, so one late timer does not end
    // the pinging viewer.
    LiveViewServer server(limitsWith([](LiveViewLimits& l) { l.idleTimeout = 500ms; }));
    QVERIFY(!server.start(0));
    Viewer pinging;
    QVERIFY(pinging.open(server));
    QTimer ping;
    connect(&ping, &QTimer::timeout,
            [&] { pinging.socket.sendTextMessage(QStringLiteral("{\"type\":\"ping\"}")); });
    ping.start(100);
    Viewer silent;
    QVERIFY(silent.open(server));
    QTRY_COMPARE_WITH_TIMEOUT(silent.socket.state(), QAbstractSocket::UnconnectedState, kWait);
    // Codes from 4000 to 4999 are left to applications by the WebSocket standard. Qt's enum has no
    // name for this one, hence the comparison as int.
    QCOMPARE(int(silent.socket.closeCode()), 4408);
    QTRY_COMPARE_WITH_TIMEOUT(server.viewerCount(), 1, kWait);
    // Both viewers had the same limit; only the messages sent kept this one open.
    QCOMPARE(pinging.socket.state(), QAbstractSocket::ConnectedState);
}

// The page tells a dead network from a quiet lane by the answers to its pings: a "pong" outside
// the numbered messages, at most one a second whatever a viewer sends.
void TestLiveViewServer::answersPings() {
    LiveViewServer server;
    server.setSnapshot({{"type", "snapshot"}});
    QVERIFY(!server.start(0));
    Viewer viewer;
    QVERIFY(viewer.open(server));
    QTRY_COMPARE_WITH_TIMEOUT(viewer.messages.size(), std::size_t{1}, kWait);

    // An unknown type and text that is not JSON are ignored: they get no answer and do not end the
    // connection.
    viewer.socket.sendTextMessage(QStringLiteral("{\"type\":\"hello\"}"));
    viewer.socket.sendTextMessage(QStringLiteral("not json"));
    for (int i = 0; i < 50; ++i) {
        viewer.socket.sendTextMessage(QStringLiteral("{\"type\":\"ping\"}"));
    }
    // Sent after the pings were read: whatever answers they got came before it.
    QTRY_COMPARE_WITH_TIMEOUT(viewer.messages.size(), std::size_t{2}, kWait);
    server.broadcast({{"type", "shot"}});
    QTRY_VERIFY_WITH_TIMEOUT(viewer.messages.back()["type"].toString() == QStringLiteral("shot"),
                             kWait);
    // Compared as a whole object, so a pong must carry no seq or other member.
    QCOMPARE(viewer.messages[1], QJsonObject({{"type", "pong"}}));
    // A burst read in well under a few seconds gets one answer, or a few on a crawling machine,
    // never one per ping.
    QVERIFY(viewer.messages.size() <= std::size_t{2 + 5});
    // The snapshot was 1 and the shot is 2 however many pongs came between, so a page does not
    // take them for a gap.
    QCOMPARE(viewer.messages.back()["seq"].toInt(), 2);
}

void TestLiveViewServer::freesConnectionsOfClosedViewers() {
    // A viewer's connection counts against the limit until it is gone, and no longer.
    LiveViewServer server(limitsWith([](LiveViewLimits& l) { l.maxConnections = 2; }));
    QVERIFY(!server.start(0));
    // Four viewers one after another against a limit of 2: if closed ones kept their places, the
    // third could not connect.
    for (int i = 0; i < 4; ++i) {
        Viewer viewer;
        QVERIFY(viewer.open(server));
        QTRY_COMPARE_WITH_TIMEOUT(server.viewerCount(), 1, kWait);
        viewer.socket.close();
        QTRY_COMPARE_WITH_TIMEOUT(server.viewerCount(), 0, kWait);
    }
    // The last viewer may leave the count before its connection is gone, so the request is tried
    // until it succeeds.
    QTRY_COMPARE_WITH_TIMEOUT(
        exchange(server.port(), get("/?t=" + server.token().toLatin1())).status, 200, kWait);
}

void TestLiveViewServer::dropsViewerThatDoesNotRead() {
    LiveViewServer server(limitsWith([](LiveViewLimits& l) {
        l.maxQueuedBytesPerViewer = 256 * 1024;
        // Neither viewer sends anything here, so a short idle time could close them for silence
        // instead of for the full queue.
        l.idleTimeout = 60s;
    }));
    QVERIFY(!server.start(0));
    Viewer reading;
    QVERIFY(reading.open(server));

    // Does the handshake, then reads nothing more.
    QTcpSocket stalled;
    stalled.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
    // Qt stops taking bytes from the system once 4096 are waiting unread. The rest backs up
    // through the system's buffers into the server's queue.
    stalled.setReadBufferSize(4096);
    stalled.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(stalled.waitForConnected(kWait));
    stalled.write(upgradeRequest(server.token()));
    // Both viewers must be admitted before the loop, which runs only while the count is 2.
    QTRY_COMPARE_WITH_TIMEOUT(server.viewerCount(), 2, kWait);

    const std::string filler(32 * 1024, 'f');
    int sent = 0;
    // Eight messages fill a queue of 256 KiB, but the system's buffers take an unknown amount
    // first, so the loop goes on until the viewer is dropped. The bound of 2000 ends it if that
    // never happens.
    while (server.viewerCount() == 2 && sent < 2000) {
        server.broadcast({{"type", "shot"}, {"filler", filler}, {"i", sent}});
        ++sent;
        // Waiting after each message keeps the queue of the reading viewer short, so only the
        // stalled one can pass the limit. The extra 1 is its snapshot.
        QTRY_COMPARE_WITH_TIMEOUT(reading.messages.size(), std::size_t(sent) + 1, kWait);
    }
    // Tells a drop from a loop that ended at its bound.
    QCOMPARE(server.viewerCount(), 1);
    QCOMPARE(reading.socket.state(), QAbstractSocket::ConnectedState);
    for (int i = 0; i < sent; ++i) {
        // Each broadcast reached the reading viewer once and in order, including those sent around
        // the drop.
        QCOMPARE(reading.messages[std::size_t(i) + 1]["i"].toInt(), i);
    }
}

// Needs an event loop but paints nothing, so it runs without a display.
QTEST_GUILESS_MAIN(TestLiveViewServer)
#include "test_live_view_server.moc"
