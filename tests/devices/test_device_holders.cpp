// The connection holder and the device list holder over a real device manager, a hand-set
// discovery list and the simulated target on loopback.

#include <QtTest>
#include <memory>

#include "core/app_diagnostics.h"
#include "devices/blink_connection.h"
#include "devices/device_connection_holder.h"
#include "devices/device_fixtures.h"
#include "devices/device_list_holder.h"
#include "devices/device_manager.h"
#include "discovery/discovery_aggregator.h"
#include "session/session_controller.h"
#include "settings/preferences_fixture.h"
#include "settings/preferences_store.h"
#include "simulator/target_simulator.h"
#include "targets/catalogue.h"
#include "transport/async_wait.h"

using namespace tavik;

namespace {

using S = DeviceStatus;

// The kind of a connection state and its record's name.
QString describe(const DeviceConnectionState& state) {
    // Indexed by the variant's alternative number, so the names must keep the order of the
    // alternatives in DeviceConnectionState. A new alternative needs an entry here, or the lookup
    // reads past the end.
    static const char* const kinds[] = {"NoDevice", "DeviceNotConnected", "DeviceConnected",
                                        "DeviceConnectedNotReady", "DeviceReady"};
    QString text = QString::fromLatin1(kinds[state.index()]);
    std::visit(
        [&text](const auto& s) {
            // Alternatives without an info member, such as NoDevice, compile to nothing here and
            // keep the bare kind name; the others become, for example, "DeviceReady
            // TAVIK_0011AABBCCDDEEFF".
            if constexpr (requires { s.info; }) {
                text += QStringLiteral(" ") + nameOf(s.info);
            }
        },
        state);
    return text;
}

// Wires up a real manager, session and discovery for one test, with the hand-set source as the
// sole origin of devices. Each test builds its own, so no state carries over.
struct Rig {
    Rig()
        : store(prefs.path()),
          catalogue(test::runTask(TargetCatalogue::load())),
          discovery(std::vector<DiscoverySource*>{&source}, makeBlinkDeviceFactory(&diagnostics)),
          manager(store, discovery, &diagnostics),
          session(manager, store, catalogue, diagnostics) {}

    // Members are built in this order, whatever the initialiser list says, and destroyed in
    // reverse. The store needs the path from prefs, discovery takes the addresses of source and
    // diagnostics, and the manager and session build on all of these, so moving a line can hand
    // out an object that does not exist yet.
    PreferencesFixture prefs;
    PreferencesStore store;
    TargetCatalogue catalogue;
    test::FakeSource source;
    AppDiagnostics diagnostics{QStringLiteral("26.3.0"), QStringLiteral("b")};
    DiscoveryAggregator discovery;
    DeviceManager manager;
    SessionController session;
};

}  // namespace

// Lets the status be used as a QTest column type; the macro has to stand at global scope, before
// the first use.
Q_DECLARE_METATYPE(DeviceStatus)

class TestDeviceHolders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectionStates_data() {
        QTest::addColumn<bool>("hasRecord");
        QTest::addColumn<DeviceStatus>("status");
        QTest::addColumn<QString>("state");
        // Without a record the status has no say: even ready gives NoDevice.
        QTest::newRow("no record") << false << S::ready << "NoDevice";
        const std::pair<S, const char*> rows[] = {
            {S::disconnecting, "DeviceNotConnected"},
            {S::disconnected, "DeviceNotConnected"},
            {S::error, "DeviceNotConnected"},
            {S::connecting, "DeviceNotConnected"},
            {S::connected, "DeviceConnected"},
            {S::initializing, "DeviceConnected"},
            {S::connectedNotReady, "DeviceConnectedNotReady"},
            {S::ready, "DeviceReady"},
        };
        for (const auto& [status, state] : rows) {
            // The status text goes in as an argument to "%s", since addRow treats its first
            // parameter as a printf format.
            QTest::addRow("%s", qPrintable(deviceStatusText(status)))
                << true << status << QStringLiteral("%1 TAVIK_0011AABBCCDDEEFF").arg(state);
        }
    }

    void connectionStates() {
        QFETCH(bool, hasRecord);
        QFETCH(DeviceStatus, status);
        QFETCH(QString, state);
        std::optional<TavikDeviceInfo> record;
        if (hasRecord) {
            // The port is mere data here; nothing connects to it.
            record = test::targetRecord(1470);
        }
        QCOMPARE(describe(connectionStateOf(record, status)), state);
    }

    // The holder follows the manager; a disconnect restarts the session without its shooter
    // first, and a connect sent right after it starts once the old device is closed.
    void connectionHolderFollowsTheManager() {
        Rig rig;
        sim::TargetSimulator target(sim::TargetSimulatorConfig{});
        target.start();
        // Built after the simulator has started, so the record carries the port it is actually
        // listening on.
        const IpDeviceInfo record = test::targetRecord(target.tcpPort());
        test::runTask(rig.session.loadLastTarget());
        // Stored before the connection so that the empty name and number checked later can be put
        // down to the disconnect.
        test::runTask(rig.session.setShooterData(12, QStringLiteral("Berg Anna")));

        DeviceConnectionHolder holder(rig.manager, rig.session);
        QStringList states;
        // Subscribed before the first event is added, so the replayed NoDevice opens the recorded
        // list.
        auto watching =
            holder.watch([&](const DeviceConnectionState& s) { states << describe(s); });
        holder.add(WatchConnection{});
        holder.add(ConnectDevice{record});
        settle(holder);
        QCOMPARE(states.first(), QStringLiteral("NoDevice"));
        QCOMPARE(states.last(), QStringLiteral("DeviceReady TAVIK_0011AABBCCDDEEFF"));
        // Checked with contains because the states between the first and the last are not fixed
        // one by one.
        QVERIFY(states.contains(QStringLiteral("DeviceConnected TAVIK_0011AABBCCDDEEFF")));

        states.clear();
        // The two events are added back to back on purpose: the connect has to wait in the queue
        // until the disconnect has finished.
        holder.add(DisconnectDevice{});
        holder.add(ConnectDevice{record});
        settle(holder);
        QCOMPARE(rig.session.state()->session.shooterName, std::nullopt);
        QCOMPARE(rig.session.state()->session.shooterNumber, std::nullopt);
        // One grant for each connect event, which proves that the second one opened a new
        // connection instead of reusing the old.
        QCOMPARE(target.accessGranted(), 2);
        // The old device is first reported as not connected, still under its name; NoDevice
        // follows, and then the same target becomes ready again.
        QCOMPARE(states.first(), QStringLiteral("DeviceNotConnected TAVIK_0011AABBCCDDEEFF"));
        QVERIFY(states.contains(QStringLiteral("NoDevice")));
        QCOMPARE(states.last(), QStringLiteral("DeviceReady TAVIK_0011AABBCCDDEEFF"));
    }

    // A failed connection drops its event and the holder goes on with the next one.
    void failingConnectKeepsTheHolderWorking() {
        Rig rig;
        DeviceConnectionHolder holder(rig.manager, rig.session);
        holder.add(WatchConnection{});
        // A server record with nothing in its second field cannot be connected, which makes the
        // handler fail without any network.
        holder.add(ConnectDevice{ServerDeviceInfo{QStringLiteral("Range"), {}}});
        holder.add(DisconnectDevice{});
        settle(holder);
        // The disconnect queued behind the failure was still handled, and no half-made connection
        // is left in the state.
        QVERIFY(std::holds_alternative<NoDevice>(holder.state()));
    }

    // Closing the search keeps the last list and stops discovery, unless the manager's
    // look-up still watches it.
    void deviceListHolderRunsTheSearch() {
        Rig rig;
        const IpDeviceInfo record = test::targetRecord(1470);
        DeviceListHolder holder(rig.discovery);
        QVERIFY(std::holds_alternative<DeviceSearchStopped>(holder.state()));
        QList<DeviceListState> states;
        // Uses listen and not watch, so the initial stopped state is not recorded and the list
        // begins with the running search.
        auto watching = holder.listen([&](const DeviceListState& s) { states << s; });

        holder.add(StartDeviceSearch{});
        settle(holder);
        QVERIFY(rig.source.observed());
        rig.source.publish({record});
        // Starting gives a running search with an empty list; the published record then replaces
        // that list.
        QCOMPARE(states,
                 (QList<DeviceListState>{DeviceSearchRunning{}, DeviceSearchRunning{{record}}}));
        holder.add(StopDeviceSearch{});
        settle(holder);
        QCOMPARE(holder.state(), DeviceListState(DeviceSearchStopped{{record}}));
        QVERIFY(!rig.source.observed());

        // The manager waits for a stored device: stopping the search leaves discovery running.
        test::runTask(rig.store.setString(QStringLiteral("lastDevice"),
                                          deviceInfoToJsonText(test::targetRecord(1, 2, "FF"))));
        // The stored device, with serial FF, is not in any list the source publishes, so the
        // manager keeps observing discovery on its own account.
        rig.manager.restoreLastDevice();
        holder.add(StartDeviceSearch{});
        holder.add(StopDeviceSearch{});
        settle(holder);
        // The holder has let go of discovery, but the manager's observation remains, and the
        // source stops only when its last observer leaves.
        QVERIFY(rig.source.observed());
    }

    // A blink that fails drops its event without touching the state.
    void blinkFailureKeepsTheList() {
        Rig rig;
        DeviceListHolder holder(rig.discovery);
        IpDeviceInfo noUdp = test::targetRecord(1470);
        // targetRecord leaves the UDP port empty by default; the reset spells out the condition
        // this test depends on.
        noUdp.udpPort.reset();
        holder.add(StartDeviceSearch{});
        holder.add(BlinkBacklight{noUdp});
        // A second way to fail, using a server record instead of a target. It also shows that the
        // first failure did not block the queue.
        holder.add(BlinkBacklight{ServerDeviceInfo{QStringLiteral("Range"), {}}});
        settle(holder);
        QCOMPARE(holder.state(), DeviceListState(DeviceSearchRunning{}));
        // A failed blink must not leave its device listed as blinking.
        QVERIFY(rig.discovery.blinkDevices().empty());
    }
};

// Supplies the application object whose event loop the sockets and the queued events run on.
QTEST_MAIN(TestDeviceHolders)
#include "test_device_holders.moc"
