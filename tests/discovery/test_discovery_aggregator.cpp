/*
 * Runs the aggregator against fake sources and fake blink devices to check the merged list, the
 * starting and stopping of sources, and the life of blink connections. A list set on a FakeSource
 * travels through the aggregator to the observers registered by the test. Observing is what starts
 * the sources; when the last observer goes, the aggregator stops them, empties its list and
 * disconnects the blink devices. Those disconnects are coroutines, so tests wait on the event loop
 * before checking them. Device factories keep a shared pointer to what they make, which lets a
 * test inspect or break a connection later.
 */
#include <QtTest>

#include "core/failures.h"
#include "discovery/discovery_aggregator.h"

using namespace tavik;

namespace {

// Counts changes between unobserved and observed, not single observers: a second observer leaves
// starts as it is. The hooks capture this, so an instance must stay where it was constructed.
class FakeSource : public DiscoverySource {
public:
    FakeSource() : list(DeviceInfoList{}) {
        list.setOnFirstObserver([this] { ++starts; });
        list.setOnLastObserverGone([this] { ++stops; });
    }
    ObservableValue<DeviceInfoList>& deviceList() override { return list; }
    ObservableValue<DeviceInfoList> list;
    int starts = 0;
    int stops = 0;
};

class FakeBlinkDevice : public BlinkDevice {
public:
    [[nodiscard]] bool isConnected() const override { return connected; }
    // The callback runs when the subscription ends, so watchers is the number of live
    // subscriptions. It captures this, so the device must outlive them; the tests ensure that by
    // holding the device in their made list.
    [[nodiscard]] Subscription watchStatus() override {
        ++watchers;
        return Subscription([this] { --watchers; });
    }
    QCoro::Task<void> connect() override {
        connected = true;
        co_return;
    }
    QCoro::Task<void> blinkBacklight() override {
        ++blinks;
        co_return;
    }
    QCoro::Task<void> disconnect() override {
        // Throws before any state changes. The device still counts as connected and disconnects is
        // not raised, so a later attempt can succeed.
        if (failDisconnect) {
            throw ConnectionFailure(QStringLiteral("stuck"));
        }
        connected = false;
        ++disconnects;
        co_return;
    }
    bool connected = false;
    bool failDisconnect = false;
    int watchers = 0;
    int blinks = 0;
    int disconnects = 0;
};

ServerDeviceInfo server(const QString& name) {
    return ServerDeviceInfo{name, Endpoint{QHostAddress("10.0.0.1"), 4000}};
}

// The defaults describe a target that can blink; blinkArguments() removes one precondition at a
// time.
IpDeviceInfo target(const QString& serial, int udpPort = 1471, bool canBlink = true) {
    IpDeviceInfo info;
    info.vendor = 0x1224;
    info.product = 0xF000;
    info.serialNumber = serial;
    info.host = QHostAddress("10.0.0.2");
    info.udpPort = udpPort;
    info.canBlink = canBlink;
    return info;
}

// Renders each entry as type number and name, such as "3:TAVIK_02" for a target or "1:Lane B" for
// a server. The numbers are enum values, so reordering TavikDeviceType breaks the expected lists.
QStringList names(const DeviceInfoList& list) {
    QStringList result;
    for (const auto& info : list) {
        result.append(QString::number(int(deviceTypeOf(info))) + ":" + nameOf(info));
    }
    return result;
}

// Runs a task to its end and gives the text of its failure, or "ok".
QString outcome(QCoro::Task<void> task) {
    // Turns a Failure into a return value, then waitFor spins the event loop until the wrapper
    // ends. The task is a by-value parameter and the lambda captures nothing, so the coroutine
    // frame owns what it uses. Other exceptions pass through to the caller.
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<QString> {
        try {
            co_await std::move(t);
        } catch (const Failure& f) {
            co_return f.text();
        }
        co_return QStringLiteral("ok");
    };
    return QCoro::waitFor(wrapped(std::move(task)));
}

}  // namespace

class TestDiscoveryAggregator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mergesInSourceOrderEarlierNameWins();
    void followsObserversAndSharesSources();
    void blinkOpensOnceAndStopClosesConnections();
    void blinkArguments();
    void stopEndsAtFailingDisconnect();
};

void TestDiscoveryAggregator::mergesInSourceOrderEarlierNameWins() {
    // Sources are declared before the aggregator, which receives plain pointers to them, so they
    // are destroyed after it.
    FakeSource lanes;
    FakeSource targets;
    DiscoveryAggregator aggregator({&lanes, &targets});
    // Set before anyone observes, and deliberately out of serial order: the value must still
    // arrive, and unsorted.
    targets.list.set({target("02"), target("01")});
    QList<DeviceInfoList> seen;
    auto sub = aggregator.deviceList().observe([&](const DeviceInfoList& l) { seen.append(l); });
    // Only targets: the list equals the search list in its order.
    QCOMPARE(names(seen.last()), (QStringList{"3:TAVIK_02", "3:TAVIK_01"}));

    // Six entries go in and four come out. The second "Lane B" repeats an earlier name, and the
    // target named TAVIK_01 loses to the server of that name, leaving three servers followed by
    // TAVIK_02.
    lanes.list.set({server("Lane B"), server("TAVIK_01"), server("Lane A"), server("Lane B")});
    QCOMPARE(names(seen.last()), (QStringList{"1:Lane B", "1:TAVIK_01", "1:Lane A", "3:TAVIK_02"}));
    // The lane server named like a target wins over the target.
    QVERIFY(std::holds_alternative<ServerDeviceInfo>(seen.last()[1]));

    // A late observer gets the current list at once and nobody gets a new one.
    const auto deliveries = seen.size();
    QList<DeviceInfoList> late;
    auto lateSub =
        aggregator.deviceList().observe([&](const DeviceInfoList& l) { late.append(l); });
    QCOMPARE(late.size(), 1);
    QCOMPARE(names(late.first()), names(seen.last()));
    QCOMPARE(seen.size(), deliveries);
}

void TestDiscoveryAggregator::followsObserversAndSharesSources() {
    FakeSource lanes;
    FakeSource targets;
    DiscoveryAggregator aggregator({&lanes, &targets});
    // Constructing the aggregator must not start a source; the first observer does that.
    QCOMPARE(lanes.starts + targets.starts, 0);
    {
        auto a = aggregator.deviceList().observe([](const DeviceInfoList&) {});
        auto b = aggregator.deviceList().observe([](const DeviceInfoList&) {});
        QCOMPARE(lanes.starts, 1);
        QCOMPARE(targets.starts, 1);
        targets.list.set({target("01")});
        QCOMPARE(aggregator.deviceList().value().size(), 1u);
        // b is still observing, so nothing stops yet. The sources stop when b goes out of scope at
        // the closing brace.
        a.cancel();
        QCOMPARE(targets.stops, 0);
    }
    QCOMPARE(lanes.stops, 1);
    QCOMPARE(targets.stops, 1);
    // The targets source still holds its entry. The empty value shows that the aggregator clears
    // its own list on stopping.
    QVERIFY(aggregator.deviceList().value().empty());
    QVERIFY(!aggregator.isRunning());

    // Someone else watching a source keeps it running after the aggregator stops.
    auto direct = targets.list.observe([](const DeviceInfoList&) {});
    {
        auto a = aggregator.deviceList().observe([](const DeviceInfoList&) {});
        // The second start comes from the direct observer. The aggregator joins a source that is
        // already running and adds none.
        QCOMPARE(targets.starts, 2);
    }
    QCOMPARE(lanes.stops, 2);
    QCOMPARE(targets.stops, 1);
}

void TestDiscoveryAggregator::blinkOpensOnceAndStopClosesConnections() {
    FakeSource source;
    QList<std::shared_ptr<FakeBlinkDevice>> made;
    DiscoveryAggregator aggregator({&source}, [&made](const IpDeviceInfo&) {
        made.append(std::make_shared<FakeBlinkDevice>());
        return made.last();
    });
    auto observer = aggregator.deviceList().observe([](const DeviceInfoList&) {});

    QCOMPARE(outcome(aggregator.blinkBacklight(target("01"))), QStringLiteral("ok"));
    // The same serial finds its connected device again, so the factory is not called a second
    // time; the device blinks twice under one status subscription.
    QCOMPARE(outcome(aggregator.blinkBacklight(target("01"))), QStringLiteral("ok"));
    QCOMPARE(made.size(), 1);
    QCOMPARE(made[0]->blinks, 2);
    QCOMPARE(made[0]->watchers, 1);
    QCOMPARE(aggregator.blinkDevices().size(), 1u);

    // A connection that dropped is replaced.
    made[0]->connected = false;
    QCOMPARE(outcome(aggregator.blinkBacklight(target("01"))), QStringLiteral("ok"));
    QCOMPARE(made.size(), 2);
    // Replacing a dropped device also ends the subscription on the old one.
    QCOMPARE(made[0]->watchers, 0);
    QCOMPARE(outcome(aggregator.blinkBacklight(target("02"))), QStringLiteral("ok"));
    QCOMPARE(aggregator.blinkDevices().size(), 2u);

    observer.cancel();
    // cancel() returns without waiting for the disconnects, so the map is polled until it is
    // empty.
    QTRY_VERIFY(aggregator.blinkDevices().empty());
    QVERIFY(aggregator.blinkSubscriptions().empty());
    QCOMPARE(made[1]->disconnects, 1);
    QCOMPARE(made[2]->disconnects, 1);
    QCOMPARE(made[1]->watchers + made[2]->watchers, 0);
}

void TestDiscoveryAggregator::blinkArguments() {
    FakeSource source;
    int made = 0;
    DiscoveryAggregator aggregator({&source}, [&made](const IpDeviceInfo&) {
        ++made;
        return std::make_shared<FakeBlinkDevice>();
    });
    // A target that cannot blink is a silent success, not a failure. The next case can blink but
    // has no UDP port, and that fails. Neither may reach the factory, hence made stays 0.
    QCOMPARE(outcome(aggregator.blinkBacklight(target("01", 1471, false))), QStringLiteral("ok"));
    IpDeviceInfo noPort = target("01");
    noPort.udpPort.reset();
    QCOMPARE(outcome(aggregator.blinkBacklight(noPort)), QStringLiteral("No valid udp port value"));
    QCOMPARE(made, 0);

    // Without a factory the aggregator still works as a list, but blinking reports a failure.
    DiscoveryAggregator unwired({&source});
    QCOMPARE(outcome(unwired.blinkBacklight(target("01"))),
             QStringLiteral("No blink connection for this build"));
}

void TestDiscoveryAggregator::stopEndsAtFailingDisconnect() {
    FakeSource source;
    QList<std::shared_ptr<FakeBlinkDevice>> made;
    DiscoveryAggregator aggregator({&source}, [&made](const IpDeviceInfo&) {
        made.append(std::make_shared<FakeBlinkDevice>());
        return made.last();
    });
    auto observer = aggregator.deviceList().observe([](const DeviceInfoList&) {});
    source.list.set({target("01")});
    QCOMPARE(outcome(aggregator.blinkBacklight(target("01"))), QStringLiteral("ok"));
    QCOMPARE(outcome(aggregator.blinkBacklight(target("02"))), QStringLiteral("ok"));
    made[0]->failDisconnect = true;  // serial "01" comes first
    observer.cancel();
    // A fixed wait, because the expected outcome is that the devices remain, and there is no
    // change to poll for.
    QTest::qWait(50);
    // The failing device and the one after it stay; the subscriptions are gone.
    QCOMPARE(aggregator.blinkDevices().size(), 2u);
    QVERIFY(aggregator.blinkSubscriptions().empty());
    // Devices are disconnected in order, and the first failure ends the pass, so "02" was not even
    // tried.
    QCOMPARE(made[1]->disconnects, 0);

    // The next stop finishes the job.
    made[0]->failDisconnect = false;
    // Stopping is triggered by losing the last observer, so one has to be added and cancelled to
    // start another pass over the devices left behind.
    auto again = aggregator.deviceList().observe([](const DeviceInfoList&) {});
    again.cancel();
    QTRY_VERIFY(aggregator.blinkDevices().empty());
    QVERIFY(aggregator.deviceList().value().empty());
}

QTEST_MAIN(TestDiscoveryAggregator)
#include "test_discovery_aggregator.moc"
