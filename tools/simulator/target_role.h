#pragma once

#include <QCommandLineOption>
#include <memory>

#include "simulator/shot_scheduler.h"
#include "simulator/sim_role.h"
#include "simulator/target_simulator.h"

namespace tavik::sim {

// Everything the target role's options select.
struct TargetRoleOptions {
    TargetSimulatorConfig config;
    ShotPlan plan;
    Fault fault;
};

// tavik-sim --target: an electronic target on TCP and UDP.
class TargetRole final : public SimRole {
public:
    TargetRole();

    [[nodiscard]] QString name() const override { return QStringLiteral("target"); }
    [[nodiscard]] QString description() const override;
    void addOptions(QCommandLineParser& parser) override;
    void start(const QCommandLineParser& parser, const QString& address) override;

    // The options as values; fails with std::runtime_error for an invalid one.
    // Error texts never repeat the given key.
    [[nodiscard]] TargetRoleOptions parse(const QCommandLineParser& parser,
                                          const QString& address) const;

    [[nodiscard]] TargetSimulator* simulator() const { return m_simulator.get(); }

private:
    QCommandLineOption m_enable;
    QCommandLineOption m_tcpPort;
    QCommandLineOption m_udpPort;
    QCommandLineOption m_key;
    QCommandLineOption m_shot;
    QCommandLineOption m_randomShots;
    QCommandLineOption m_spread;
    QCommandLineOption m_seed;
    QCommandLineOption m_interval;
    QCommandLineOption m_captureEvery;
    QCommandLineOption m_fault;
    QCommandLineOption m_faultCode;

    std::unique_ptr<TargetSimulator> m_simulator;
    std::unique_ptr<ShotScheduler> m_scheduler;
};

}  // namespace tavik::sim
