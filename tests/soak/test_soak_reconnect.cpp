// Soak: 10 000 shots from the simulated target on loopback, with the target ending the
// connection after every 500 shots it sent. The program reconnects by itself each time
// (the device manager's look-up over a discovery list that shows the target free), and every
// shot the target sent while connected must reach the session exactly once, in order.
//
// The target runs on a thread of its own. It sends a shot only while a peer has passed the
// access-level handshake, so "sent" means written to a live connection; the cut is the
// target's own close, right after the 500th shot, without waiting for anything to arrive.

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <optional>
#include <vector>

#include "core/app_diagnostics.h"
#include "devices/device_fixtures.h"
#include "devices/device_manager.h"
#include "discovery/discovery_aggregator.h"
#include "session/session_controller.h"
#include "settings/preferences_store.h"
#include "simulator/target_simulator.h"
#include "targets/catalogue.h"
#include "transport/async_wait.h"

using namespace tavik;

namespace {

constexpr int kShots = 10000;
constexpr int kShotsPerConnection = 500;

// The target's side: fires the next shot whenever a peer is authorised, in bursts of a few
// shots per timer tick, and closes the connection after every kShotsPerConnection shots.
class SoakTarget : public QThread {
public:
    void startTarget() {
        start();
        while (m_port.load() == 0) {
            QThread::msleep(1);
        }
    }
    [[nodiscard]] quint16 port() const { return m_port.load(); }
    [[nodiscard]] int sent() const { return m_sent.load(); }
    [[nodiscard]] int cuts() const { return m_cuts.load(); }
    [[nodiscard]] int handshakes() const { return m_handshakes.load(); }
    // Lets the shots go: the first connection's start must not be overtaken by its own cut.
    void openFire() { m_firing.store(true); }

protected:
    void run() override {
        sim::TargetSimulatorConfig config;
        config.udpPort.reset();
        sim::TargetSimulator target(config);
        target.start();
        QObject::connect(&target, &sim::TargetSimulator::accessChecked,
                         [this](bool granted) { m_handshakes.fetch_add(granted ? 1 : 0); });
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!m_firing.load()) {
                return;
            }
            // After a cut, shots go on only on the program's next connection, once the closed
            // one is gone: a shot written to the closing socket would count as sent. The
            // program may well be back before the target has seen its old client go.
            if (m_grantedAtCut) {
                if (target.accessGranted() <= *m_grantedAtCut || target.tcpClientCount() != 1) {
                    return;
                }
                m_grantedAtCut.reset();
            }
            for (int burst = 0; burst < 5 && m_sent.load() < kShots; ++burst) {
                if (target.authorisedPeerCount() == 0) {
                    return;
                }
                const int index = m_sent.load();
                // Spread over the face; the time field carries the shot's sequence number.
                const double x = static_cast<double>(index % 41) - 20.0;
                const double y = static_cast<double>(index % 37) - 18.0;
                if (target.sendShot(EtShot{static_cast<quint32>(index), x, y}) == 0) {
                    return;
                }
                m_sent.store(index + 1);
                if ((index + 1) % kShotsPerConnection == 0) {
                    target.dropTcpClients();
                    m_cuts.fetch_add(1);
                    m_grantedAtCut = target.accessGranted();
                    return;
                }
            }
            if (m_sent.load() >= kShots) {
                tick.stop();
            }
        });
        tick.start();
        m_port.store(target.tcpPort());
        exec();
    }

private:
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_sent{0};
    std::atomic<int> m_cuts{0};
    std::atomic<int> m_handshakes{0};
    std::atomic<bool> m_firing{false};
    std::optional<int> m_grantedAtCut;  // the target's thread only
};

}  // namespace

class TestSoakReconnect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyShotSentWhileConnectedArrivesOnceInOrder() {
        QTemporaryDir dir;
        PreferencesStore preferences(dir.filePath(QStringLiteral("prefs.ini")));
        AppDiagnostics diagnostics(QStringLiteral("26.3.0"), QStringLiteral("soak"));
        test::FakeSource source;
        DiscoveryAggregator discovery({&source});
        DeviceManager devices(preferences, discovery, &diagnostics);
        const TargetCatalogue catalogue = QCoro::waitFor(TargetCatalogue::load());
        SessionController session(devices, preferences, catalogue, diagnostics);
        test::runTask(session.loadLastTarget());

        SoakTarget target;
        target.startTarget();
        const IpDeviceInfo record = test::targetRecord(target.port());
        source.publish({record});
        // The first connection's start ends before the shots begin: a busy machine could
        // otherwise take longer over it than the target over its first 500 shots and their cut,
        // and the start would fail on the cut. Later connections start under fire.
        test::runTask(devices.connectToDevice(record));
        target.openFire();

        // Generous: the whole run takes seconds; a stalled reconnection fails here.
        QElapsedTimer clock;
        clock.start();
        const auto received = [&]() -> qsizetype {
            const auto& state = session.state();
            return state ? static_cast<qsizetype>(state->session.shots.size()) : 0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(received(), qsizetype(kShots), 240000);
        const qint64 elapsedMs = clock.elapsed();
        QCOMPARE(target.sent(), kShots);

        const auto& shots = session.state()->session.shots;
        for (qsizetype i = 0; i < kShots; ++i) {
            QVERIFY2(shots[i].time == i,
                     qPrintable(QStringLiteral("shot %1 has the sequence number %2")
                                    .arg(i)
                                    .arg(shots[i].time)));
            QCOMPARE(shots[i].x, static_cast<double>(i % 41) - 20.0);
            // The session holds y downwards.
            QCOMPARE(shots[i].y, -(static_cast<double>(i % 37) - 18.0));
        }
        // One cut after every 500 shots, the last one included, and a handshake after each
        // cut but the last: the program came back by itself every time.
        QCOMPARE(target.cuts(), kShots / kShotsPerConnection);
        QTRY_COMPARE(target.handshakes(), kShots / kShotsPerConnection + 1);
        qInfo("soak: %d shots over %d connections in %lld ms", kShots, target.handshakes(),
              static_cast<long long>(elapsedMs));

        test::runTask(devices.disconnect());
        target.quit();
        target.wait();
    }
};

QTEST_GUILESS_MAIN(TestSoakReconnect)
#include "test_soak_reconnect.moc"
