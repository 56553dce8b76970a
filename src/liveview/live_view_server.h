#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class QTcpServer;
class QWebSocket;

namespace tavik {

struct LiveViewLimits {
    int maxViewers = 64;                           // open WebSockets
    int maxConnections = 256;                      // open TCP connections of any kind
    std::chrono::milliseconds idleTimeout{10000};  // a connection that sends nothing is closed
    qsizetype maxRequestHeadBytes = 8 * 1024;      // request line + headers
    qint64 maxIncomingMessageBytes = 4 * 1024;     // WebSocket frame/message from a viewer
    qint64 maxQueuedBytesPerViewer = 1024 * 1024;  // a viewer that does not read is dropped
};

class LiveViewHttpFront;
class LiveViewViewer;

// Serves the lane's live session to browsers: the page and its files from the resources, the
// face as SVG, and a WebSocket per viewer that gets the snapshot first and then every
// broadcast, each numbered by "seq" on its connection. Every request needs the token made at
// start; everything runs on the GUI thread without blocking it.
class LiveViewServer : public QObject {
    Q_OBJECT
public:
    explicit LiveViewServer(LiveViewLimits limits = {}, QObject* parent = nullptr);
    ~LiveViewServer() override;

    // The token every start from now on serves with, instead of a new one at each start: the
    // program keeps one for as long as it runs, so that pages already open come back after the
    // live view was switched off and on or moved to another port.
    void useToken(const QString& token) { m_chosenToken = token; }
    // Listens on every address at port (0: any free port, for tests). Makes a new token unless
    // one was chosen.
    // Returns an error text for the settings row when it cannot listen.
    [[nodiscard]] std::optional<QString> start(quint16 port);
    void stop();  // closes every connection
    [[nodiscard]] bool isListening() const;
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString token() const;
    void setLanguage(const QString& lang);  // "en" / "ru", put in the page for __LANG__
    void setFaceSvg(QByteArray svg);        // served at /face.svg
    // The message a viewer gets first when it connects. The server puts "seq" in: each
    // viewer's messages are numbered 1, 2, 3 …
    void setSnapshot(nlohmann::json snapshot);
    // The same, asked of source at each viewer's connection (the feed's snapshot of now); an
    // empty source or a later setSnapshot goes back to the snapshot set last.
    void setSnapshotSource(std::function<nlohmann::json()> source);
    // Sends to every open viewer, in order.
    void broadcast(const nlohmann::json& message);
    [[nodiscard]] int viewerCount() const;

    [[nodiscard]] const LiveViewLimits& limits() const { return m_limits; }

Q_SIGNALS:
    void viewerCountChanged();

private:
    friend class LiveViewHttpFront;

    [[nodiscard]] bool hasRoomForViewer() const;
    [[nodiscard]] QByteArray page() const { return m_page; }
    [[nodiscard]] QByteArray faceSvg() const { return m_faceSvg; }
    void takeWebSockets();
    void addViewer(std::unique_ptr<QWebSocket> socket);
    void refuseWebSocket(std::unique_ptr<QWebSocket> socket, int closeCode, const QString& reason);
    void removeViewer(LiveViewViewer* viewer);
    // Answers the page's ping with a "pong" outside the numbered messages.
    void answerPing(LiveViewViewer& viewer, const QString& text);
    void send(LiveViewViewer& viewer, const QString& messageBody);
    void updatePage();

    LiveViewLimits m_limits;
    QPointer<LiveViewHttpFront> m_front;
    QPointer<QTcpServer> m_tcp;
    QString m_token;
    QString m_chosenToken;
    QString m_language = QStringLiteral("en");
    QByteArray m_pageTemplate;
    QByteArray m_style;
    QByteArray m_script;
    QByteArray m_page;
    QByteArray m_faceSvg;
    // The snapshot's JSON text without "seq" and without its opening brace.
    QString m_snapshotBody;
    std::function<nlohmann::json()> m_snapshotSource;
    // Children of this server.
    std::vector<LiveViewViewer*> m_viewers;
};

}  // namespace tavik
