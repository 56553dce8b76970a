/*
 * Checks that a discovery source browses for lane servers only while its device list is observed,
 * and that it turns browse events into that list. A fake browser stands in for the network: the
 * source asks it for a handle per service type, and the tests emit found and lost events through
 * that handle. Observers record each published list, and their lifetime starts and stops the
 * browsing. An observer must therefore exist before a test can use a handle.
 */
#include <QtTest>

#include "core/completer.h"
#include "core/event_stream.h"
#include "core/failures.h"
#include "discovery/lane_server_discovery_source.h"

using namespace tavik;

namespace {

// The test emits through the public events stream, and whatever the source registered with
// addListener receives them. The stopped flag is set by FakeBrowser::stopBrowse, not by the
// handle.
class FakeHandle : public MdnsBrowseHandle {
public:
    explicit FakeHandle(QString type) : m_type(std::move(type)) {}
    [[nodiscard]] QString serviceType() const override { return m_type; }
    [[nodiscard]] Subscription addListener(
        std::function<void(const MdnsServiceEvent&)> listener) override {
        return events.listen(std::move(listener));
    }
    EventStream<MdnsServiceEvent> events;
    bool stopped = false;

private:
    QString m_type;
};

// A browser whose start answers at once, fails, or waits for the test.
class FakeBrowser : public MdnsServiceBrowser {
public:
    enum class Mode { immediate, fail, held };

    QCoro::Task<std::shared_ptr<MdnsBrowseHandle>> startBrowse(QString serviceType) override {
        // Recorded before the mode is looked at, so starts also counts attempts that fail or are
        // still waiting.
        starts.append(serviceType);
        const Mode mode = modes.value(serviceType, Mode::immediate);
        if (mode == Mode::fail) {
            // Thrown inside a coroutine, the error is kept in the task and reaches the caller when
            // it awaits the result.
            throw ArgumentError(QStringLiteral("unsupported"));
        }
        auto handle = std::make_shared<FakeHandle>(serviceType);
        // Stored before the wait below, so in held mode a test can look at a handle that the
        // source has not received yet.
        handles.append(handle);
        if (mode == Mode::held) {
            co_await held;
        }
        co_return handle;
    }
    QCoro::Task<void> stopBrowse(std::shared_ptr<MdnsBrowseHandle> handle) override {
        // The cast holds because startBrowse hands out nothing but FakeHandle objects.
        static_cast<FakeHandle*>(handle.get())->stopped = true;
        ++stops;
        co_return;
    }

    QMap<QString, Mode> modes;
    Completer<bool> held;
    QStringList starts;
    QList<std::shared_ptr<FakeHandle>> handles;
    int stops = 0;
};

MdnsServiceEvent found(const QString& name, const char* address, int port = 4000) {
    MdnsServiceInfo info;
    info.name = name;
    info.type = kLaneServerServiceType;
    info.host = name + ".local";
    info.port = port;
    // The second address is the same for every service and appears in no expected list: the source
    // has to take the first one.
    info.addresses = QList<QHostAddress>{QHostAddress(address), QHostAddress("10.0.0.99")};
    return MdnsServiceEvent{MdnsServiceEvent::Kind::found, info};
}

// Carries the name alone, so the source has to find the entry to remove by name.
MdnsServiceEvent lost(const QString& name) {
    MdnsServiceInfo info;
    info.name = name;
    return MdnsServiceEvent{MdnsServiceEvent::Kind::lost, info};
}

// Observing starts in the constructor and ends with the object, which is why the tests use blocks
// to control the number of observers. The callback keeps the this pointer, so an Observer must
// stay where it was built.
struct Observer {
    explicit Observer(DiscoverySource& source)
        : subscription(source.deviceList().observe(
              [this](const DeviceInfoList& list) { lists.append(list); })) {}
    [[nodiscard]] QStringList last() const {
        QStringList texts;
        for (const auto& info : lists.last()) {
            const auto& server = std::get<ServerDeviceInfo>(info);
            texts.append(QStringLiteral("%1@%2:%3")
                             .arg(server.name, server.endpoint.address.toString())
                             .arg(server.endpoint.port));
        }
        return texts;
    }
    // Must stay declared before subscription: members are built in this order, and the callback
    // may already append while subscription is being set up. On destruction the subscription goes
    // first.
    QList<DeviceInfoList> lists;
    Subscription subscription;
};

}  // namespace

class TestLaneServerDiscoverySource : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void browsesOnlyWhileObserved();
    void foundAndLostKeepInsertionOrder();
    void startFailuresLeaveNoBrowse();
    void startOverTimeLimitIsAbandoned();
};

void TestLaneServerDiscoverySource::browsesOnlyWhileObserved() {
    FakeBrowser browser;
    LaneServerDiscoverySource source(browser, {kLaneServerServiceType});
    QVERIFY(browser.starts.isEmpty());
    QVERIFY(source.deviceList().value().empty());
    {
        Observer first(source);
        Observer second(source);
        // Two observers share one browse. No event loop runs in between, so the start has to
        // finish while the first observer is being constructed.
        QCOMPARE(browser.starts, QStringList{kLaneServerServiceType});
        QCOMPARE(source.browseCount(), 1);
        browser.handles[0]->events.emit(found("A", "10.0.0.1"));
        QCOMPARE(first.last(), QStringList{"A@10.0.0.1:4000"});
        QCOMPARE(second.last(), QStringList{"A@10.0.0.1:4000"});
    }
    // Both observers are gone here, yet there is one stop: only the last to leave ends the browse.
    QCOMPARE(browser.stops, 1);
    QVERIFY(browser.handles[0]->stopped);
    QCOMPARE(source.browseCount(), 0);
    QVERIFY(source.deviceList().value().empty());
    // Events of a stopped browse do not reach the list.
    browser.handles[0]->events.emit(found("B", "10.0.0.2"));
    QVERIFY(source.deviceList().value().empty());

    Observer again(source);
    QCOMPARE(browser.starts.size(), 2);
    // Needs a list to have arrived although nothing was emitted, so a new observer is given the
    // current list at once.
    QVERIFY(again.lists.last().empty());
}

void TestLaneServerDiscoverySource::foundAndLostKeepInsertionOrder() {
    FakeBrowser browser;
    LaneServerDiscoverySource source(browser, {kLaneServerServiceType});
    Observer observer(source);
    auto& events = browser.handles[0]->events;
    events.emit(found("A", "10.0.0.1"));
    events.emit(found("B", "10.0.0.2"));
    // Announced again: same place, latest endpoint.
    events.emit(found("A", "10.0.0.3", 4001));
    QCOMPARE(observer.last(), (QStringList{"A@10.0.0.3:4001", "B@10.0.0.2:4000"}));

    // Counting the published lists is stricter than comparing their content: an unchanged list
    // sent again would also fail.
    const auto published = observer.lists.size();
    MdnsServiceEvent noAddress = found("C", "10.0.0.4");
    noAddress.service.addresses = QList<QHostAddress>{};
    events.emit(noAddress);
    MdnsServiceEvent noHost = found("C", "10.0.0.4");
    noHost.service.host.reset();
    events.emit(noHost);
    MdnsServiceEvent noPort = found("C", "10.0.0.4");
    noPort.service.port.reset();
    events.emit(noPort);
    events.emit(lost("unknown"));
    QCOMPARE(observer.lists.size(), published);

    events.emit(lost("A"));
    QCOMPARE(observer.last(), QStringList{"B@10.0.0.2:4000"});
    events.emit(found("A", "10.0.0.1"));
    // A lost server gives up its place, so A now comes after B, unlike the repeated announcement
    // above.
    QCOMPARE(observer.last(), (QStringList{"B@10.0.0.2:4000", "A@10.0.0.1:4000"}));
}

void TestLaneServerDiscoverySource::startFailuresLeaveNoBrowse() {
    FakeBrowser browser;
    browser.modes["_second._tcp"] = FakeBrowser::Mode::fail;
    LaneServerDiscoverySource source(browser,
                                     {kLaneServerServiceType, "_second._tcp", "_third._tcp"});
    {
        Observer observer(source);
        // The failing type ends the start: the one before stays, the one after never starts.
        QCOMPARE(browser.starts, (QStringList{kLaneServerServiceType, "_second._tcp"}));
        QCOMPARE(source.browseCount(), 1);
    }
    browser.modes[kLaneServerServiceType] = FakeBrowser::Mode::fail;
    {
        Observer observer(source);
        // Now the first of the three types fails, so nothing is left running.
        QCOMPARE(source.browseCount(), 0);
    }
    // The next first observer tries again.
    browser.modes.clear();
    Observer observer(source);
    QCOMPARE(source.browseCount(), 3);
}

void TestLaneServerDiscoverySource::startOverTimeLimitIsAbandoned() {
    FakeBrowser browser;
    browser.modes[kLaneServerServiceType] = FakeBrowser::Mode::held;
    LaneServerDiscoverySource source(browser, {kLaneServerServiceType});
    Observer observer(source);
    QCOMPARE(browser.starts.size(), 1);
    QTest::qWait(4500);
    // A pending start does not count as a browse; the count is zero before the limit as well as
    // after it.
    QCOMPARE(source.browseCount(), 0);
    QTest::qWait(1000);
    // Past the limit: a handle that arrives now is stopped, not used.
    browser.held.complete(true);
    // Checked without another turn of the event loop, so completing the wait has to resume the
    // start and stop the late handle within that call.
    QCOMPARE(source.browseCount(), 0);
    QVERIFY(browser.handles[0]->stopped);
}

QTEST_MAIN(TestLaneServerDiscoverySource)
#include "test_lane_server_discovery_source.moc"
