#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "core/service_registry.h"
#include "liveview/live_view_sink.h"

namespace tavik {

class AppTexts;
class LiveViewFeed;

inline constexpr quint16 kDefaultLiveViewPort = 8765;

// This computer's address on the range network: the first IPv4 address, not a loopback one, of
// an interface that is up and running; the loopback address when there is none.
[[nodiscard]] QHostAddress rangeNetworkAddress(const QList<QNetworkInterface>& interfaces);
// What a browser opens: "http://<address>:<port>/?t=<token>".
[[nodiscard]] QString liveViewAddress(const QHostAddress& host, quint16 port, const QString& token);
// A port as the preferences or the settings sheet write it: 1 … 65535 in decimal.
[[nodiscard]] std::optional<quint16> parsePort(const QString& text);

// The live view as the settings switch it: while on, a server made by the program's factory
// listens on the chosen port and a feed keeps it current. The choice and the port are kept in
// the preferences; a start that fails leaves it off with the server's reason.
class LiveViewService : public QObject {
    Q_OBJECT

public:
    LiveViewService(ServiceRegistry& registry, AppTexts& texts, LiveViewServerFactory make,
                    QObject* parent = nullptr);
    ~LiveViewService() override;

    [[nodiscard]] bool isOn() const { return m_server != nullptr; }
    [[nodiscard]] quint16 port() const { return m_port; }
    // The address to type or scan; empty while off.
    [[nodiscard]] QString address() const { return m_address; }
    // Why the last start failed; empty after a start that worked and after switching off.
    [[nodiscard]] QString failure() const { return m_failure; }

    // Switches on when the preferences say the live view was on at the end of the last run.
    void restore();
    // Each emits changed once.
    void switchOn();
    void switchOff();
    // Kept in the preferences; a running server moves to the new port.
    void setPort(quint16 port);

Q_SIGNALS:
    void changed();

private:
    // Starts the server on m_port; on failure nothing runs and m_failure says why.
    void start();
    void stop();
    void remember(bool on);

    ServiceRegistry& m_registry;
    AppTexts& m_texts;
    LiveViewServerFactory m_make;
    quint16 m_port = kDefaultLiveViewPort;
    // Made once for the program's run: the address stays the same when the live view is
    // switched off and on or moved to another port, and open pages come back to it.
    QString m_token;
    QString m_address;
    QString m_failure;
    std::unique_ptr<LiveViewEndpoint> m_server;
    std::unique_ptr<LiveViewFeed> m_feed;
};

}  // namespace tavik
