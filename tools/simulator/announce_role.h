#pragma once

#include <QCommandLineOption>
#include <memory>

#include "simulator/mdns_announcer.h"
#include "simulator/sim_role.h"

namespace tavik::sim {

class LaneServerRole;

// tavik-sim --announce: announces the lane server by multicast DNS as a
// "_tavik-server._tcp" instance, only on the interface that holds --address.
// The port is the lane server role's when it runs, else --lane-port.
class AnnounceRole final : public SimRole {
public:
    explicit AnnounceRole(const LaneServerRole* laneServer);

    [[nodiscard]] QString name() const override { return QStringLiteral("announce"); }
    [[nodiscard]] QString description() const override;
    void addOptions(QCommandLineParser& parser) override;
    void start(const QCommandLineParser& parser, const QString& address) override;

    // The announcement the options select; fails with std::runtime_error for an
    // invalid one or when no interface holds the address.
    [[nodiscard]] MdnsAnnouncement parse(const QCommandLineParser& parser,
                                         const QString& address) const;

    [[nodiscard]] MdnsAnnouncer* announcer() const { return m_announcer.get(); }

private:
    const LaneServerRole* m_laneServer;
    QCommandLineOption m_enable;
    QCommandLineOption m_instance;
    QCommandLineOption m_host;

    std::unique_ptr<MdnsAnnouncer> m_announcer;
};

}  // namespace tavik::sim
