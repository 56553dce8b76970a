#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace tavik {

// Where the live view's feed hands what the pages show: the server, or a test's recorder.
class LiveViewSink {
public:
    virtual ~LiveViewSink() = default;

    // "en" or "ru": the page's language.
    virtual void setLanguage(const QString& language) = 0;
    // The SVG served as the face until the next one.
    virtual void setFaceSvg(QByteArray svg) = 0;
    // What a page gets first is asked of source when the page connects: a page that connects
    // now gets the snapshot of now, and no snapshot is built for pages that are not there.
    virtual void setSnapshotSource(std::function<nlohmann::json()> source) = 0;
    // One message to every page connected now.
    virtual void broadcast(const nlohmann::json& message) = 0;
};

// The live-view server as the program drives it: the sink, and its start and stop.
class LiveViewEndpoint : public LiveViewSink {
public:
    // None when the server listens; else why it does not (the port in use, say).
    virtual std::optional<QString> start(quint16 port) = 0;
    // The token every later start serves with (see LiveViewServer::useToken).
    virtual void useToken(const QString& token) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isListening() const = 0;
    [[nodiscard]] virtual quint16 port() const = 0;
    // What every address of the server carries as its query item "t".
    [[nodiscard]] virtual QString token() const = 0;
    [[nodiscard]] virtual int viewerCount() const = 0;
};

// Any server class with the live-view server's members, as an endpoint.
template <typename Server>
class LiveViewServerEndpoint final : public LiveViewEndpoint {
public:
    void setLanguage(const QString& language) override { m_server.setLanguage(language); }
    void setFaceSvg(QByteArray svg) override { m_server.setFaceSvg(std::move(svg)); }
    void setSnapshotSource(std::function<nlohmann::json()> source) override {
        m_server.setSnapshotSource(std::move(source));
    }
    void broadcast(const nlohmann::json& message) override { m_server.broadcast(message); }
    std::optional<QString> start(quint16 port) override { return m_server.start(port); }
    void useToken(const QString& token) override { m_server.useToken(token); }
    void stop() override { m_server.stop(); }
    [[nodiscard]] bool isListening() const override { return m_server.isListening(); }
    [[nodiscard]] quint16 port() const override { return m_server.port(); }
    [[nodiscard]] QString token() const override { return m_server.token(); }
    [[nodiscard]] int viewerCount() const override { return m_server.viewerCount(); }

    [[nodiscard]] Server& server() { return m_server; }

private:
    Server m_server;
};

// Makes the program's live-view server when the settings switch it on.
using LiveViewServerFactory = std::function<std::unique_ptr<LiveViewEndpoint>()>;

// The factory as a service of the program; not registered where the program has no server.
struct LiveViewServers {
    LiveViewServerFactory make;
};

}  // namespace tavik
