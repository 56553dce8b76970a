#pragma once

// Serves the live view's page the way the program's server does, for the page's tests: the
// three page files with __TOKEN__ and __LANG__ filled in, a face SVG, and the WebSocket /live
// that sends each viewer the current snapshot first and then what the test pushes, every
// message with the connection's next seq. Loopback only, on a port of the system's choosing;
// stop() and start() take the whole server away and bring it back on the same port, as when the
// program is closed and opened again.

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "liveview/face_svg.h"
#include "targets/target_colours.h"
#include "targets/target_definition.h"

namespace liveviewtest {

// The face as the program draws it, in the light face colours, as an SVG whose viewBox is
// [-extent, -extent, 2 extent, 2 extent] millimetres with the rings' centre at 0,0.
struct FaceSvg {
    QByteArray svg;
    double extentMm = 0.0;
};

inline FaceSvg paintFaceSvg(const tavik::TargetDefinition& target) {
    return {tavik::faceSvg(target), tavik::faceExtentMm(target)};
}

class LivePageServer {
public:
    // `pageDir` holds index.html, live.css and live.js.
    LivePageServer(QString pageDir, QByteArray faceSvg, QString language)
        : m_pageDir(std::move(pageDir)),
          m_faceSvg(std::move(faceSvg)),
          m_language(std::move(language)) {}

    // Listens on loopback (on the port it had before, after a stop()); false when it cannot.
    bool start() {
        m_server = std::make_unique<QHttpServer>();
        m_server->setMissingHandler(
            [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                answer(request, std::move(responder));
            });
        // Qt 6.4 upgrades a request to a WebSocket only when a route handled it without
        // answering (and the signal is connected): /live answers plain requests alone.
        m_server->route(QStringLiteral("/live"), [this](const QHttpServerRequest& request,
                                                        QHttpServerResponder&& responder) {
            // As the program: an old address is refused before the
            // handshake, so the page's socket never opens.
            if (request.query().queryItemValue(QStringLiteral("t")) != m_token) {
                responder.write(QByteArrayLiteral("Forbidden"), {{"Content-Type", "text/plain"}},
                                QHttpServerResponder::StatusCode::Forbidden);
            } else if (request.value(QByteArrayLiteral("upgrade"))
                           .compare("websocket", Qt::CaseInsensitive) != 0) {
                responder.write(QByteArrayLiteral("Not a WebSocket"),
                                {{"Content-Type", "text/plain"}},
                                QHttpServerResponder::StatusCode::BadRequest);
            }
        });
        QObject::connect(m_server.get(), &QHttpServer::newWebSocketConnection, m_server.get(),
                         [this] { acceptViewers(); });
        const quint16 port = m_server->listen(QHostAddress::LocalHost, m_port);
        if (port == 0) {
            m_server.reset();
            return false;
        }
        m_port = port;
        return true;
    }

    // Closes every viewer's socket and stops listening.
    void stop() {
        for (const auto& viewer : m_viewers) {
            viewer.socket->close();
        }
        m_viewers.clear();
        m_server.reset();
    }

    [[nodiscard]] QString token() const { return m_token; }
    // A program started again has a new token: what it serves from then on.
    void setToken(QString token) { m_token = std::move(token); }

    [[nodiscard]] QUrl pageUrl() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/?t=%2").arg(m_port).arg(m_token));
    }

    // The face's address as a snapshot gives it.
    [[nodiscard]] QString faceAddress(int version) const {
        return QStringLiteral("/face.svg?t=%1&v=%2").arg(m_token).arg(version);
    }

    // How many viewers have their socket open now.
    [[nodiscard]] int viewerCount() const {
        return int(std::count_if(m_viewers.begin(), m_viewers.end(), [](const Viewer& viewer) {
            return viewer.socket->state() == QAbstractSocket::ConnectedState;
        }));
    }

    // How many sockets were opened to this server, closed ones too.
    [[nodiscard]] int connections() const { return m_connections; }

    // Whether pings get the program's "pong" (on by default): off, the server is as silent as
    // one behind a network gone dead.
    void setAnswersPings(bool answers) { m_answersPings = answers; }

    // Every text message the viewers sent, in the order it came.
    [[nodiscard]] const QStringList& receivedFromViewers() const { return m_received; }

    // Every viewer gets `snapshot` now, and every viewer that comes later gets it first.
    void sendSnapshot(QJsonObject snapshot) {
        snapshot[QStringLiteral("type")] = QStringLiteral("snapshot");
        m_snapshot = snapshot;
        for (Viewer& viewer : m_viewers) {
            send(viewer, snapshot);
        }
    }

    // Every viewer gets `message` (a "shot"). Keeping the snapshot for later viewers in step is
    // the test's business (it sends the next snapshot when it needs one).
    void sendToViewers(const QJsonObject& message) {
        for (Viewer& viewer : m_viewers) {
            send(viewer, message);
        }
    }

private:
    struct Viewer {
        std::unique_ptr<QWebSocket> socket;
        int seq = 0;
    };

    void send(Viewer& viewer, QJsonObject message) {
        message[QStringLiteral("seq")] = ++viewer.seq;
        viewer.socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    void acceptViewers() {
        while (m_server && m_server->hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = m_server->nextPendingWebSocketConnection();
            const QUrl url = socket->requestUrl();
            if (url.path() != QStringLiteral("/live") ||
                QUrlQuery(url).queryItemValue(QStringLiteral("t")) != m_token) {
                socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
                continue;
            }
            QWebSocket* viewer = socket.get();
            QObject::connect(viewer, &QWebSocket::textMessageReceived, m_server.get(),
                             [this, viewer](const QString& message) {
                                 m_received.append(message);
                                 if (m_answersPings && message.contains(QLatin1String("ping"))) {
                                     viewer->sendTextMessage(QStringLiteral(R"({"type":"pong"})"));
                                 }
                             });
            ++m_connections;
            m_viewers.push_back({std::move(socket), 0});
            if (!m_snapshot.isEmpty()) {
                send(m_viewers.back(), m_snapshot);
            }
        }
    }

    void answer(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        using Status = QHttpServerResponder::StatusCode;
        if (request.query().queryItemValue(QStringLiteral("t")) != m_token) {
            responder.write(QByteArrayLiteral("Forbidden"), {{"Content-Type", "text/plain"}},
                            Status::Forbidden);
            return;
        }
        const QString path = request.url().path();
        if (path == QStringLiteral("/face.svg")) {
            responder.write(m_faceSvg, {{"Content-Type", "image/svg+xml"}}, Status::Ok);
            return;
        }
        const QString file =
            path == QStringLiteral("/") ? QStringLiteral("index.html") : path.mid(1);
        const QByteArray type =
            file == QStringLiteral("index.html") ? QByteArrayLiteral("text/html; charset=utf-8")
            : file == QStringLiteral("live.css") ? QByteArrayLiteral("text/css; charset=utf-8")
            : file == QStringLiteral("live.js")
                ? QByteArrayLiteral("text/javascript; charset=utf-8")
                : QByteArray();
        QFile source(m_pageDir + u'/' + file);
        if (type.isEmpty() || !source.open(QIODevice::ReadOnly)) {
            responder.write(QByteArrayLiteral("Not found"), {{"Content-Type", "text/plain"}},
                            Status::NotFound);
            return;
        }
        QByteArray body = source.readAll();
        body.replace("__TOKEN__", m_token.toLatin1()).replace("__LANG__", m_language.toLatin1());
        responder.write(
            body,
            {{"Content-Type", type},
             {"Content-Security-Policy",
              "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
              "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
             {"X-Content-Type-Options", "nosniff"},
             {"Cache-Control", "no-store"}},
            Status::Ok);
    }

    QString m_pageDir;
    QByteArray m_faceSvg;
    QString m_language;
    QString m_token = QStringLiteral("Tk3_-abcdefghijklmnopqrstuvwxyz0");
    quint16 m_port = 0;
    std::unique_ptr<QHttpServer> m_server;
    std::vector<Viewer> m_viewers;
    QJsonObject m_snapshot;
    QStringList m_received;
    int m_connections = 0;
    bool m_answersPings = true;
};

}  // namespace liveviewtest
