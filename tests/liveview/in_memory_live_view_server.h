#pragma once

// The live-view server's members as the program drives them, kept in memory: what the feed and
// the settings are tested against. It listens on loopback only, so that a port in use fails
// its start as the real server's would; it serves nothing, so it has no viewers and no
// viewerCountChanged signal to send.

#include <QByteArray>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace livetest {

class InMemoryLiveViewServer {
public:
    std::optional<QString> start(quint16 port) {
        if (!m_listener.listen(QHostAddress::LocalHost, port)) {
            return m_listener.errorString();
        }
        if (!m_chosenToken.isEmpty()) {
            m_token = m_chosenToken;
            return std::nullopt;
        }
        QByteArray bytes(24, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 6);
        m_token = QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        return std::nullopt;
    }
    void useToken(const QString& token) { m_chosenToken = token; }
    void stop() {
        m_listener.close();
        m_token.clear();
    }
    [[nodiscard]] bool isListening() const { return m_listener.isListening(); }
    [[nodiscard]] quint16 port() const { return m_listener.serverPort(); }
    [[nodiscard]] QString token() const { return m_token; }
    void setLanguage(const QString& language) { languages.push_back(language); }
    void setFaceSvg(QByteArray svg) { faces.push_back(std::move(svg)); }
    void setSnapshotSource(std::function<nlohmann::json()> source) { m_source = std::move(source); }
    // What a page that connected now would get first.
    [[nodiscard]] nlohmann::json snapshot() const { return m_source ? m_source() : nullptr; }
    void broadcast(const nlohmann::json& message) { sent.push_back(message); }
    [[nodiscard]] int viewerCount() const { return 0; }

    // What the feed handed over, in order.
    std::vector<QString> languages;
    std::vector<QByteArray> faces;
    std::vector<nlohmann::json> sent;

private:
    std::function<nlohmann::json()> m_source;
    QTcpServer m_listener;
    QString m_token;
    QString m_chosenToken;
};

}  // namespace livetest
