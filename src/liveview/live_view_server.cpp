#include "liveview/live_view_server.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrl>
#include <QWebSocket>
#include <utility>

#include "core/logging.h"
#include "liveview/live_view_http.h"
#include "liveview/live_view_request.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace tavik {

namespace {

constexpr auto kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Close codes of a WebSocket refused after its handshake.
constexpr int kCloseForbidden = 4403;
constexpr int kCloseFull = 4503;
constexpr int kCloseIdle = 4408;

QByteArray resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcLiveView).noquote() << "The live view's" << path << "is missing";
        return {};
    }
    return file.readAll();
}

QByteArray fullPageText(int maxViewers) {
    return QStringLiteral("This live view has the most viewers it can serve (%1). Try again later.")
        .arg(maxViewers)
        .toUtf8();
}

void shutdownSending(QTcpSocket* socket) {
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor < 0) {
        return;
    }
#ifdef Q_OS_WIN
    ::shutdown(static_cast<SOCKET>(descriptor), SD_SEND);
#else
    ::shutdown(static_cast<int>(descriptor), SHUT_WR);
#endif
}

// The page's ping: {"type":"ping"}, which the server answers with {"type":"pong"} so that the
// page can tell a network gone dead from a quiet lane.
bool isPing(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    const nlohmann::json message = nlohmann::json::parse(utf8.begin(), utf8.end(), nullptr, false);
    return message.is_object() && message.value("type", nlohmann::json()) == "ping";
}

constexpr std::chrono::milliseconds kPongSpacing{1000};

ConnectionTicket* ticketOf(QTcpSocket* socket) {
    return socket->findChild<ConnectionTicket*>(QString(), Qt::FindDirectChildrenOnly);
}

// The message's JSON text without its opening brace and without "seq", which each viewer's
// connection puts in: "{\"seq\":N," + body. nullopt when it is not an object.
std::optional<QString> messageBody(const nlohmann::json& message) {
    if (!message.is_object()) {
        qCWarning(lcLiveView).noquote()
            << "Not sending a live-view message that is not an object:" << message.type_name();
        return std::nullopt;
    }
    std::string text;
    if (message.contains("seq")) {
        nlohmann::json copy = message;
        copy.erase("seq");
        text = copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } else {
        text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return QString::fromUtf8(text.data() + 1, static_cast<qsizetype>(text.size()) - 1);
}

QString numbered(qint64 seq, const QString& body) {
    QString text;
    text.reserve(body.size() + 24);
    text += u"{\"seq\":";
    text += QString::number(seq);
    if (body != u"}") {
        text += u',';
    }
    text += body;
    return text;
}

QString validLanguage(const QString& lang) {
    const bool valid =
        lang.size() >= 2 && lang.size() <= 3 &&
        std::all_of(lang.cbegin(), lang.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    return valid ? lang : QStringLiteral("en");
}

}  // namespace

QByteArray plainResponse(int status, QByteArrayView reason, QByteArrayView body) {
    QByteArray response;
    response.reserve(512 + body.size());
    response += "HTTP/1.1 " + QByteArray::number(status) + ' ';
    response += reason;
    response += "\r\n";
    response += "Content-Type: text/plain; charset=utf-8\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += QByteArray("Content-Security-Policy: ") + kContentSecurityPolicy + "\r\n";
    response +=
        "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
        "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    response += body;
    return response;
}

// --- ConnectionTicket

ConnectionTicket::ConnectionTicket(QTcpSocket* socket, std::shared_ptr<int> openCount)
    : QObject(socket), m_openCount(std::move(openCount)) {
    ++*m_openCount;
    deadline.setSingleShot(true);
}

ConnectionTicket::~ConnectionTicket() {
    --*m_openCount;
}

// --- HeadWatchingTcpServer

HeadWatchingTcpServer::HeadWatchingTcpServer(const LiveViewLimits& limits, QObject* parent)
    : QTcpServer(parent), m_limits(limits) {}

void HeadWatchingTcpServer::incomingConnection(qintptr handle) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    if (*m_open >= m_limits.maxConnections) {
        // Refusals are bounded too: past four times as many, a connection is closed unanswered.
        if (*m_refusing >= 4 * m_limits.maxConnections) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        // Debug only: a flood of connections would flood the log.
        qCDebug(lcLiveView).noquote()
            << "Refusing a connection: all" << m_limits.maxConnections << "are in use";
        auto* ticket = new ConnectionTicket(socket, m_refusing);
        ticket->deadline.setInterval(m_limits.idleTimeout);
        connect(&ticket->deadline, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::disconnected, ticket, [socket] { socket->deleteLater(); });
        finishWith(socket, plainResponse(503, "Service Unavailable",
                                         "This live view is serving all the connections it "
                                         "can. Try again later."));
        return;
    }

    auto* ticket = new ConnectionTicket(socket, m_open);
    // The head has a deadline of its own: a client trickling bytes is not idle, but its
    // head must still be complete in time.
    ticket->deadline.setInterval(m_limits.idleTimeout);
    connect(&ticket->deadline, &QTimer::timeout, socket, [socket, ticket] {
        if (!ticket->handedOver) {
            finishWith(socket, plainResponse(408, "Request Timeout", "Request Timeout"));
            ticket->deadline.start();
            ticket->handedOver = true;
            return;
        }
        socket->abort();
        socket->deleteLater();
    });
    ticket->deadline.start();
    // The read buffer holds one byte more than a head may have: enough to tell that it is
    // too large, and nothing more is taken from the network meanwhile.
    socket->setReadBufferSize(m_limits.maxRequestHeadBytes + 1);
    connect(socket, &QTcpSocket::readyRead, ticket,
            [this, socket, ticket] { watch(socket, ticket); });
    connect(socket, &QTcpSocket::disconnected, ticket, [socket] { socket->deleteLater(); });
    if (socket->bytesAvailable() > 0) {
        watch(socket, ticket);
    }
}

void HeadWatchingTcpServer::watch(QTcpSocket* socket, ConnectionTicket* ticket) {
    if (ticket->handedOver) {
        // Qt's server reads all there is at each readyRead, after this (connected earlier), so
        // each byte it is given is counted once. A GET needs nothing after its head: the head's
        // limit bounds the head and anything after it together.
        ticket->bytesHandedOver += socket->bytesAvailable();
        if (ticket->bytesHandedOver > m_limits.maxRequestHeadBytes) {
            qCInfo(lcLiveView) << "Refusing a request of" << ticket->bytesHandedOver
                               << "bytes or more";
            finishWith(socket, plainResponse(413, "Content Too Large", "Content Too Large"));
            ticket->deadline.start();
        }
        return;
    }
    const QByteArray head = socket->peek(m_limits.maxRequestHeadBytes + 1);
    switch (requestHeadState(head, m_limits.maxRequestHeadBytes)) {
        case RequestHead::Incomplete:
            return;
        case RequestHead::LineTooLong:
            qCInfo(lcLiveView) << "Refusing a request line over" << m_limits.maxRequestHeadBytes
                               << "bytes";
            ticket->handedOver = true;
            finishWith(socket, plainResponse(414, "URI Too Long", "URI Too Long"));
            ticket->deadline.start();
            return;
        case RequestHead::TooLarge:
            qCInfo(lcLiveView) << "Refusing a request head over" << m_limits.maxRequestHeadBytes
                               << "bytes";
            ticket->handedOver = true;
            finishWith(socket, plainResponse(431, "Request Header Fields Too Large",
                                             "Request Header Fields Too Large"));
            ticket->deadline.start();
            return;
        case RequestHead::Complete:
            break;
    }
    ticket->handedOver = true;
    // From here the request has the same time again to be answered and read.
    ticket->deadline.start();
    socket->setReadBufferSize(0);
    // Qt's server connects to the socket now, after the watcher, and reads what is buffered
    // at the next readyRead.
    addPendingConnection(socket);
    QMetaObject::invokeMethod(socket, &QIODevice::readyRead, Qt::QueuedConnection);
}

void HeadWatchingTcpServer::releaseToWebSocket(QTcpSocket* socket) {
    if (auto* ticket = ticketOf(socket)) {
        ticket->deadline.stop();
        QObject::disconnect(socket, nullptr, ticket, nullptr);
    }
}

void HeadWatchingTcpServer::finishWith(QTcpSocket* socket, const QByteArray& response) {
    QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    auto* ticket = ticketOf(socket);
    QObject* context = ticket ? static_cast<QObject*>(ticket) : socket;
    socket->setReadBufferSize(64 * 1024);
    QObject::connect(socket, &QIODevice::readyRead, context, [socket] { socket->readAll(); });
    QObject::connect(socket, &QIODevice::bytesWritten, context, [socket] {
        if (socket->bytesToWrite() == 0) {
            shutdownSending(socket);
        }
    });
    socket->write(response);
    socket->readAll();
}

// --- LiveViewHttpFront

LiveViewHttpFront::LiveViewHttpFront(LiveViewServer* owner)
    : QAbstractHttpServer(owner), m_owner(owner) {}

bool LiveViewHttpFront::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const bool upgrade = request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    if (upgrade) {
        const QUrl url = request.url();
        const LiveViewRoute route = liveViewRoute(request.method(), url.path(QUrl::FullyEncoded),
                                                  url.query(QUrl::FullyEncoded), m_owner->m_token);
        if (route == LiveViewRoute::Socket && m_owner->hasRoomForViewer()) {
            // Qt's server does the handshake when this returns true and nothing was written.
            HeadWatchingTcpServer::releaseToWebSocket(socket);
            return true;
        }
        // Refused before the handshake: Qt's server calls missingHandler and then closes.
        return false;
    }
    answer(request, socket, false);
    return true;
}

void LiveViewHttpFront::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    answer(request, socket, true);
}

void LiveViewHttpFront::answer(const QHttpServerRequest& request, QTcpSocket* socket,
                               bool upgrade) {
    const QUrl url = request.url();
    const LiveViewRoute route = liveViewRoute(request.method(), url.path(QUrl::FullyEncoded),
                                              url.query(QUrl::FullyEncoded), m_owner->m_token);
    using Status = QHttpServerResponder::StatusCode;
    QByteArray body;
    QByteArray type = "text/plain; charset=utf-8";
    Status status = Status::Ok;
    switch (route) {
        case LiveViewRoute::Page:
            body = m_owner->page();
            type = "text/html; charset=utf-8";
            break;
        case LiveViewRoute::Style:
            body = m_owner->m_style;
            type = "text/css; charset=utf-8";
            break;
        case LiveViewRoute::Script:
            body = m_owner->m_script;
            type = "text/javascript; charset=utf-8";
            break;
        case LiveViewRoute::Face:
            body = m_owner->faceSvg();
            type = "image/svg+xml";
            if (body.isEmpty()) {
                status = Status::NotFound;
                body = "Not Found";
                type = "text/plain; charset=utf-8";
            }
            break;
        case LiveViewRoute::Socket:
            if (upgrade) {
                status = Status::ServiceUnavailable;
                body = fullPageText(m_owner->m_limits.maxViewers);
            } else {
                status = Status::UpgradeRequired;
                body = "This address is the live view's WebSocket.";
            }
            break;
        case LiveViewRoute::Forbidden:
            status = Status::Forbidden;
            body = "Forbidden";
            break;
        case LiveViewRoute::NotFound:
            status = Status::NotFound;
            body = "Not Found";
            break;
        case LiveViewRoute::MethodNotAllowed:
            status = Status::MethodNotAllowed;
            body = "Method Not Allowed";
            break;
    }
    {
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.write(body,
                        {{"Content-Type", type},
                         {"Content-Security-Policy", kContentSecurityPolicy},
                         {"X-Content-Type-Options", "nosniff"},
                         {"Referrer-Policy", "no-referrer"},
                         {"Cache-Control", "no-store"},
                         {"Connection", "close"}},
                        status);
    }
    // One request per connection: the head watcher sees every request's head.
    QObject::disconnect(socket, &QIODevice::readyRead, nullptr, nullptr);
    socket->disconnectFromHost();
}

// --- LiveViewViewer

LiveViewViewer::LiveViewViewer(std::unique_ptr<QWebSocket> webSocket, QObject* parent)
    : QObject(parent), socket(webSocket.release()) {
    socket->setParent(this);
    idle.setSingleShot(true);
}

// --- LiveViewServer

LiveViewServer::LiveViewServer(LiveViewLimits limits, QObject* parent)
    : QObject(parent),
      m_limits(limits),
      m_pageTemplate(resource(QStringLiteral(":/liveview/index.html"))),
      m_style(resource(QStringLiteral(":/liveview/live.css"))),
      m_script(resource(QStringLiteral(":/liveview/live.js"))) {
    setSnapshot(nlohmann::json{{"type", "snapshot"},
                               {"lang", "en"},
                               {"lane", ""},
                               {"shooter", ""},
                               {"connection", {{"state", "none"}, {"text", ""}}},
                               {"face", nullptr},
                               {"series", nullptr},
                               {"newest", nullptr},
                               {"current", nullptr},
                               {"matchTotal", ""}});
}

LiveViewServer::~LiveViewServer() {
    stop();
}

std::optional<QString> LiveViewServer::start(quint16 port) {
    stop();
    auto tcp = std::make_unique<HeadWatchingTcpServer>(m_limits, nullptr);
    // A burst of connections waits in the kernel's queue to be accepted and answered (a 503
    // past the limit) at once; a short queue would leave the rest to the clients' retries.
    tcp->setListenBacklogSize(std::max(1024, 4 * m_limits.maxConnections));
    if (!tcp->listen(QHostAddress::Any, port)) {
        const QString detail = tcp->errorString();
        qCWarning(lcLiveView).noquote()
            << "The live view cannot listen on port" << port << ":" << detail;
        switch (tcp->serverError()) {
            case QAbstractSocket::AddressInUseError:
                return tr("Port %1 is in use by another program.").arg(port);
            case QAbstractSocket::SocketAccessError:
                return tr("Port %1 needs administrator rights: choose a port above 1023.")
                    .arg(port);
            default:
                return tr("The live view cannot listen on port %1: %2").arg(port).arg(detail);
        }
    }
    m_token = m_chosenToken.isEmpty() ? newLiveViewToken() : m_chosenToken;
    updatePage();
    m_front = new LiveViewHttpFront(this);
    m_tcp = tcp.release();
    m_front->bind(m_tcp);
    connect(m_front, &QAbstractHttpServer::newWebSocketConnection, this,
            &LiveViewServer::takeWebSockets);
    qCInfo(lcLiveView) << "The live view listens on port" << m_tcp->serverPort();
    return std::nullopt;
}

void LiveViewServer::stop() {
    const bool hadViewers = !m_viewers.empty();
    for (LiveViewViewer* viewer : std::exchange(m_viewers, {})) {
        QObject::disconnect(viewer->socket, nullptr, this, nullptr);
        viewer->idle.stop();
        viewer->socket->abort();
        viewer->deleteLater();
    }
    for (QWebSocket* refused : findChildren<QWebSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
        refused->abort();
        refused->deleteLater();
    }
    if (m_tcp) {
        m_tcp->close();
        for (QTcpSocket* socket : m_tcp->findChildren<QTcpSocket*>()) {
            socket->abort();
        }
    }
    if (m_front) {
        m_front->deleteLater();
    }
    m_front = nullptr;
    m_tcp = nullptr;
    m_token.clear();
    if (hadViewers) {
        Q_EMIT viewerCountChanged();
    }
}

bool LiveViewServer::isListening() const {
    return m_tcp && m_tcp->isListening();
}

quint16 LiveViewServer::port() const {
    return m_tcp ? m_tcp->serverPort() : 0;
}

QString LiveViewServer::token() const {
    return m_token;
}

void LiveViewServer::setLanguage(const QString& lang) {
    m_language = validLanguage(lang);
    updatePage();
}

void LiveViewServer::setFaceSvg(QByteArray svg) {
    m_faceSvg = std::move(svg);
}

void LiveViewServer::setSnapshot(nlohmann::json snapshot) {
    m_snapshotSource = nullptr;
    if (auto body = messageBody(snapshot)) {
        m_snapshotBody = std::move(*body);
    }
}

void LiveViewServer::setSnapshotSource(std::function<nlohmann::json()> source) {
    m_snapshotSource = std::move(source);
}

void LiveViewServer::broadcast(const nlohmann::json& message) {
    if (m_viewers.empty()) {
        return;
    }
    const std::optional<QString> body = messageBody(message);
    if (!body) {
        return;
    }
    std::vector<LiveViewViewer*> behind;
    for (LiveViewViewer* viewer : m_viewers) {
        if (viewer->closing) {
            continue;
        }
        send(*viewer, *body);
        if (viewer->socket->bytesToWrite() > m_limits.maxQueuedBytesPerViewer) {
            behind.push_back(viewer);
        }
    }
    for (LiveViewViewer* viewer : behind) {
        qCInfo(lcLiveView) << "Dropping a viewer with" << viewer->socket->bytesToWrite()
                           << "bytes not yet sent";
        removeViewer(viewer);
    }
}

int LiveViewServer::viewerCount() const {
    return static_cast<int>(m_viewers.size());
}

bool LiveViewServer::hasRoomForViewer() const {
    return viewerCount() < m_limits.maxViewers;
}

void LiveViewServer::updatePage() {
    m_page = m_pageTemplate;
    m_page.replace("__TOKEN__", m_token.toLatin1());
    m_page.replace("__LANG__", m_language.toLatin1());
}

void LiveViewServer::takeWebSockets() {
    while (m_front && m_front->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_front->nextPendingWebSocketConnection();
        if (!socket) {
            return;
        }
        // Decided before the handshake already; checked again on what was handed over.
        const QUrl url = socket->requestUrl();
        if (liveViewRoute(QHttpServerRequest::Method::Get, url.path(QUrl::FullyEncoded),
                          url.query(QUrl::FullyEncoded), m_token) != LiveViewRoute::Socket) {
            refuseWebSocket(std::move(socket), kCloseForbidden, QStringLiteral("Forbidden"));
        } else if (!hasRoomForViewer()) {
            refuseWebSocket(std::move(socket), kCloseFull,
                            QString::fromUtf8(fullPageText(m_limits.maxViewers)));
        } else {
            addViewer(std::move(socket));
        }
    }
}

void LiveViewServer::refuseWebSocket(std::unique_ptr<QWebSocket> socket, int closeCode,
                                     const QString& reason) {
    QWebSocket* refused = socket.release();
    refused->setParent(this);
    connect(refused, &QWebSocket::disconnected, refused, &QObject::deleteLater);
    QTimer::singleShot(m_limits.idleTimeout, refused, [refused] { refused->abort(); });
    refused->close(static_cast<QWebSocketProtocol::CloseCode>(closeCode), reason);
}

void LiveViewServer::addViewer(std::unique_ptr<QWebSocket> webSocket) {
    webSocket->setMaxAllowedIncomingFrameSize(
        static_cast<quint64>(m_limits.maxIncomingMessageBytes));
    webSocket->setMaxAllowedIncomingMessageSize(
        static_cast<quint64>(m_limits.maxIncomingMessageBytes));
    auto* viewer = new LiveViewViewer(std::move(webSocket), this);
    QWebSocket* socket = viewer->socket;
    viewer->idle.setInterval(m_limits.idleTimeout);
    const auto heard = [viewer] {
        if (!viewer->closing) {
            viewer->idle.start();
        }
    };
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, viewer, heard](const QString& text) {
                heard();
                answerPing(*viewer, text);
            });
    connect(socket, &QWebSocket::binaryMessageReceived, this, heard);
    connect(socket, &QWebSocket::pong, this, heard);
    connect(socket, &QWebSocket::disconnected, this, [this, viewer] { removeViewer(viewer); });
    connect(&viewer->idle, &QTimer::timeout, this, [this, viewer] {
        if (viewer->closing) {
            removeViewer(viewer);
            return;
        }
        qCInfo(lcLiveView) << "Closing a viewer that sent nothing for"
                           << m_limits.idleTimeout.count() << "ms";
        viewer->closing = true;
        viewer->idle.start();
        viewer->socket->close(static_cast<QWebSocketProtocol::CloseCode>(kCloseIdle),
                              QStringLiteral("Nothing received in time"));
    });
    viewer->idle.start();
    m_viewers.push_back(viewer);
    std::optional<QString> snapshot;
    if (m_snapshotSource) {
        snapshot = messageBody(m_snapshotSource());
    }
    send(*viewer, snapshot ? *snapshot : m_snapshotBody);
    Q_EMIT viewerCountChanged();
}

void LiveViewServer::removeViewer(LiveViewViewer* viewer) {
    const auto it = std::find(m_viewers.begin(), m_viewers.end(), viewer);
    if (it == m_viewers.end()) {
        return;
    }
    m_viewers.erase(it);
    QObject::disconnect(viewer->socket, nullptr, this, nullptr);
    viewer->idle.stop();
    viewer->socket->abort();
    viewer->deleteLater();
    Q_EMIT viewerCountChanged();
}

void LiveViewServer::answerPing(LiveViewViewer& viewer, const QString& text) {
    if (viewer.closing || !isPing(text)) {
        return;
    }
    if (viewer.lastPong.isValid() && viewer.lastPong.elapsed() < kPongSpacing.count()) {
        return;
    }
    // Not worth sending to a viewer that does not read: the next broadcast drops it.
    if (viewer.socket->bytesToWrite() > m_limits.maxQueuedBytesPerViewer) {
        return;
    }
    viewer.lastPong.start();
    viewer.socket->sendTextMessage(QStringLiteral(R"({"type":"pong"})"));
}

void LiveViewServer::send(LiveViewViewer& viewer, const QString& messageBody) {
    ++viewer.seq;
    viewer.socket->sendTextMessage(numbered(viewer.seq, messageBody));
}

}  // namespace tavik
