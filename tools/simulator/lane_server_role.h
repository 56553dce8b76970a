#pragma once

#include <QCommandLineOption>
#include <QHostAddress>
#include <chrono>
#include <memory>
#include <vector>

#include "simulator/lane_server.h"
#include "simulator/sim_role.h"

namespace tavik::sim {

// Everything the lane server role's options select.
struct LaneServerRoleOptions {
    QHostAddress address;
    quint16 port = 4000;
    // One connected RealShot/ETarget device per lane, serial "ET-<lane>".
    std::vector<SimLane> lanes;
    // Generated shots on every lane at this interval; 0 fires none.
    std::chrono::milliseconds shotInterval{0};
    // Every answer is held back this long.
    std::chrono::milliseconds answerDelay{0};
    // Every write cut into chunks of this many bytes; 0 writes whole.
    int chunkBytes = 0;
};

// tavik-sim --lane-server: a lane server speaking the JSON lane protocol on TCP.
class LaneServerRole final : public SimRole {
public:
    LaneServerRole();

    [[nodiscard]] QString name() const override { return QStringLiteral("lane-server"); }
    [[nodiscard]] QString description() const override;
    void addOptions(QCommandLineParser& parser) override;
    void start(const QCommandLineParser& parser, const QString& address) override;

    // The options as values; fails with std::runtime_error for an invalid one.
    [[nodiscard]] LaneServerRoleOptions parse(const QCommandLineParser& parser,
                                              const QString& address) const;
    // The port the options ask for, for a role that points at the lane server.
    [[nodiscard]] quint16 requestedPort(const QCommandLineParser& parser) const;

    // Null until the role has started.
    [[nodiscard]] LaneServerSimulator* server() const { return m_server.get(); }

private:
    QCommandLineOption m_enable;
    QCommandLineOption m_port;
    QCommandLineOption m_lanes;
    QCommandLineOption m_shotInterval;
    QCommandLineOption m_answerDelay;
    QCommandLineOption m_chunk;

    std::unique_ptr<LaneServerSimulator> m_server;
};

}  // namespace tavik::sim
