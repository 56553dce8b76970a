#pragma once

// A simulated target on loopback connected to the rig's window, and shots fired from it.

#include <QTest>
#include <cmath>
#include <memory>

#include "devices/device_connection_holder.h"
#include "devices/device_fixtures.h"
#include "protocol/et_shot.h"
#include "session/session_holder.h"
#include "simulator/target_simulator.h"
#include "ui/holder_providers.h"
#include "ui_rig.h"

namespace uitest {

class SimulatedTarget {
public:
    explicit SimulatedTarget(Rig& rig) : m_rig(rig) {
        m_target.start();
        tavik::provideDeviceConnectionHolder(rig.registry)
            .add(tavik::ConnectDevice{tavik::test::targetRecord(m_target.tcpPort())});
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<tavik::DeviceReady>(
                                     tavik::provideDeviceConnectionHolder(rig.registry).state()),
                                 10000);
    }

    // Fires a shot at (x, y) mm from the centre, y upwards as the target reports it, and
    // waits until the session holds it.
    void fire(double x, double y) {
        auto& holder = tavik::provideSessionHolder(m_rig.registry);
        const std::size_t before = shotCount(holder);
        m_time += 1500;
        QCOMPARE(m_target.sendShot(tavik::EtShot{m_time, x, y}), 1);
        QTRY_COMPARE_WITH_TIMEOUT(shotCount(holder), before + 1, 5000);
    }

    // A group around the centre, spread by `radius` mm, the same for every run.
    void fireGroup(int shots, double radius, double centreX = 0.0, double centreY = 0.0) {
        for (int i = 0; i < shots; ++i) {
            const double angle = i * 2.39996;  // the golden angle spreads the holes evenly
            const double r = radius * std::sqrt((i + 0.5) / shots);
            fire(centreX + r * std::cos(angle), centreY + r * std::sin(angle));
        }
    }

    static std::size_t shotCount(tavik::SessionHolder& holder) {
        const auto& session = holder.state().session;
        if (!session) {
            return 0;
        }
        std::size_t count = 0;
        for (const auto& series : session->session.series) {
            count += series.shots.size();
        }
        return count;
    }

private:
    Rig& m_rig;
    tavik::sim::TargetSimulator m_target{tavik::sim::TargetSimulatorConfig{}};
    quint32 m_time = 0;
};

}  // namespace uitest
