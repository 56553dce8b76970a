#pragma once

#include <QCommandLineOption>
#include <QHostAddress>
#include <memory>

#include "simulator/search_responder.h"
#include "simulator/sim_role.h"

namespace tavik::sim {

class TargetRole;

// Everything the search role's options select.
struct SearchRoleOptions {
    SearchIdentity identity;
    QHostAddress address;
    quint16 port = 0;
};

// tavik-sim --search: answers the UDP target search on the address. With
// --address 0.0.0.0 it hears broadcasts on every interface and reports the
// address of the interface each request came in on.
class SearchRole final : public SimRole {
public:
    // When the target role runs too, the answers advertise its ports unless
    // the options name others.
    explicit SearchRole(const TargetRole* target = nullptr);

    [[nodiscard]] QString name() const override { return QStringLiteral("search"); }
    [[nodiscard]] QString description() const override;
    void addOptions(QCommandLineParser& parser) override;
    void start(const QCommandLineParser& parser, const QString& address) override;

    // The options as values; fails with std::runtime_error for an invalid one.
    [[nodiscard]] SearchRoleOptions parse(const QCommandLineParser& parser,
                                          const QString& address) const;

    [[nodiscard]] SearchResponder* responder() const { return m_responder.get(); }

private:
    const TargetRole* m_target;
    QCommandLineOption m_enable;
    QCommandLineOption m_port;
    QCommandLineOption m_serial;
    QCommandLineOption m_product;
    QCommandLineOption m_firmware;
    QCommandLineOption m_lane;
    QCommandLineOption m_busy;
    QCommandLineOption m_reportedIp;
    QCommandLineOption m_tcpPort;
    QCommandLineOption m_udpPort;

    std::unique_ptr<SearchResponder> m_responder;
};

}  // namespace tavik::sim
