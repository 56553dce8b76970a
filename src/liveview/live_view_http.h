#pragma once
// The live-view server's connection handling, private to live_view_server.cpp.

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <memory>

#include "liveview/live_view_server.h"

class QTcpSocket;

namespace tavik {

// A child of each connection's socket while that socket lives, however it goes (deleted by
// Qt's server, by the QWebSocket it became, or with the server): it counts the connection and
// holds its deadline.
class ConnectionTicket final : public QObject {
    Q_OBJECT
public:
    ConnectionTicket(QTcpSocket* socket, std::shared_ptr<int> openCount);
    ~ConnectionTicket() override;

    QTimer deadline;
    // The head is complete and Qt's server has the socket.
    bool handedOver = false;
    // Bytes given to Qt's server to read since the hand-over.
    qint64 bytesHandedOver = 0;

private:
    std::shared_ptr<int> m_openCount;
};

// Accepts connections and holds each one until its request head has come in complete and
// small enough; only then does Qt's HTTP server see its bytes. Answers itself what must not
// reach the parser: too many connections (503), a head over the limit (414 or 431), a head
// that does not complete in time (408), more bytes after the head than a GET needs (413).
class HeadWatchingTcpServer final : public QTcpServer {
    Q_OBJECT
public:
    HeadWatchingTcpServer(const LiveViewLimits& limits, QObject* parent);

    // Hands socket to the WebSocket handshake: the ticket stops watching it.
    static void releaseToWebSocket(QTcpSocket* socket);
    // Writes response, ends the sending side once it is out and drops what the client still
    // sends until it closes (closing with unread bytes would reset the connection and could
    // lose the response).
    static void finishWith(QTcpSocket* socket, const QByteArray& response);

protected:
    void incomingConnection(qintptr handle) override;

private:
    void watch(QTcpSocket* socket, ConnectionTicket* ticket);

    LiveViewLimits m_limits;
    std::shared_ptr<int> m_open = std::make_shared<int>(0);
    std::shared_ptr<int> m_refusing = std::make_shared<int>(0);
};

// Qt's HTTP server with the live view's answers.
class LiveViewHttpFront final : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit LiveViewHttpFront(LiveViewServer* owner);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void answer(const QHttpServerRequest& request, QTcpSocket* socket, bool upgrade);

    LiveViewServer* m_owner;
};

// One open WebSocket of a browser.
class LiveViewViewer final : public QObject {
    Q_OBJECT
public:
    LiveViewViewer(std::unique_ptr<QWebSocket> socket, QObject* parent);

    QWebSocket* socket;  // a child
    QTimer idle;
    qint64 seq = 0;
    bool closing = false;
    // When the last "pong" went out: a viewer pinging faster than the page does gets no more
    // than one a second.
    QElapsedTimer lastPong;
};

// The fixed answer for status, with the live view's headers and a short plain body.
[[nodiscard]] QByteArray plainResponse(int status, QByteArrayView reason, QByteArrayView body);

}  // namespace tavik
