// The search on loopback: the source's sockets bind to 127.0.0.x and send their
// requests straight to a simulated target on 127.0.0.1.
#include <QtTest>

#include "core/logging.h"
#include "discovery/udp_search_discovery_source.h"
#include "simulator/search_responder.h"
#include "transport/log_capture.h"

using namespace tavik;

namespace {

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));

// The tests listen on port 0, so the responder's port is known only at run time and has to be
// passed in here after `listen`. A single made-up interface named "lo" carries all the given
// addresses.
UdpSearchConfig loopbackConfig(quint16 responderPort, QList<QHostAddress> addresses = {kLoopback}) {
    UdpSearchConfig config;
    // The addresses are captured by value because the source calls this function long after
    // `loopbackConfig` has returned.
    config.sockets.interfaces = [addresses] {
        return QList<SearchInterface>{SearchInterface{QStringLiteral("lo"), addresses}};
    };
    config.sockets.destination = kLoopback;
    config.sockets.destinationPort = responderPort;
    return config;
}

sim::SearchIdentity identity(const QString& serial) {
    sim::SearchIdentity id;
    id.serial = serial;
    return id;
}

// Observes a source and keeps every list it delivers.
struct Observer {
    // Observing delivers the current list at once, so `lists` already holds one entry when the
    // constructor ends. The callback keeps `this`, so an Observer must stay where it was made.
    explicit Observer(DiscoverySource& source)
        : subscription(source.deviceList().observe(
              [this](const DeviceInfoList& list) { lists.append(list); })) {}
    // Must be declared before `subscription`: the first delivery comes while `subscription` is
    // being initialised and appends here. On destruction the subscription goes first, so no
    // delivery reaches a destroyed list.
    QList<DeviceInfoList> lists;
    Subscription subscription;
    [[nodiscard]] QStringList names() const {
        QStringList result;
        // `last()` needs a non-empty `lists`, which the delivery in the constructor provides.
        for (const auto& info : lists.last()) {
            result.append(nameOf(info));
        }
        return result;
    }
};

}  // namespace

class TestUdpSearchDiscoverySource : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and `cleanup` after it. The rule turns on the
    // debug lines that several tests search for.
    void init() {
        m_logs = std::make_unique<test::LogCapture>(QStringLiteral("tavik.discovery.debug=true"));
    }
    void cleanup() { m_logs.reset(); }

    void findsTargetAndRepublishesOnlyOnChange();
    void sendsOneRequestPerAddressEachSecond();
    void silentTargetExpires();
    void rejectsAnswerFromAnotherAddress();
    void targetOnAnotherPortIsRepublished();
    void lastObserverStopsEverything();

private:
    std::unique_ptr<test::LogCapture> m_logs;
};

void TestUdpSearchDiscoverySource::findsTargetAndRepublishesOnlyOnChange() {
    sim::SearchResponder first(identity(QStringLiteral("1111111111111111")));
    QVERIFY(first.listen(kLoopback, 0));
    UdpSearchDiscoverySource source(loopbackConfig(first.port()));
    // Building the source opens nothing; the search starts with the first observer.
    QVERIFY(!source.socketSet().isRunning());

    Observer observer(source);
    QCOMPARE(observer.lists.size(), 1);  // the empty list, at once
    QVERIFY(observer.lists.first().empty());
    QTRY_COMPARE_WITH_TIMEOUT(observer.lists.size(), 2, 3000);
    QCOMPARE(observer.names(), QStringList{"TAVIK_1111111111111111"});
    // 1470 is the port named in the answer record, not the UDP port the responder listens on.
    QVERIFY(test::LogCapture::lines().join('\n').contains("discovered host 127.0.0.1\nport  1470"));

    // Three more passes answer the same record: nothing new is published.
    QTest::qWait(3200);
    // Passes at about 0, 1, 2 and 3 s make four requests. Without this check the next one would
    // also pass if the search had simply stopped.
    QVERIFY(first.requestsReceived() >= 4);
    QCOMPARE(observer.lists.size(), 2);

    // A change of the busy flag is a change of the record.
    auto busy = first.identity();
    busy.busy = 1;
    // The responder keeps its port, so the next pass brings the changed record from the same
    // target.
    first.setIdentity(busy);
    QTRY_COMPARE_WITH_TIMEOUT(observer.lists.size(), 3, 3000);
    QCOMPARE(std::get<IpDeviceInfo>(observer.lists.last().front()).busy, std::optional<bool>(true));
}

void TestUdpSearchDiscoverySource::sendsOneRequestPerAddressEachSecond() {
    sim::SearchResponder responder(identity(QStringLiteral("2222222222222222")));
    QVERIFY(responder.listen(kLoopback, 0));
    QMultiMap<QString, qint64> requests;
    QElapsedTimer clock;
    clock.start();
    // Connected before the source exists, so that the pass sent at once is counted too.
    connect(&responder, &sim::SearchResponder::requestReceived, this,
            [&](const QHostAddress& from) { requests.insert(from.toString(), clock.elapsed()); });
    UdpSearchDiscoverySource source(
        loopbackConfig(responder.port(), {kLoopback, QHostAddress(QStringLiteral("127.0.0.2")),
                                          QHostAddress(QStringLiteral("::1"))}));
    Observer observer(source);
    // Passes fall at about 0, 1 and 2 s; stopping at 2.5 s leaves half a second of margin on
    // either side of the count of three.
    QTest::qWait(2500);
    // A pass at once and one each second: three from each IPv4 address, none from IPv6.
    QCOMPARE(requests.count("127.0.0.1"), 3);
    QCOMPARE(requests.count("127.0.0.2"), 3);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(source.socketSet().socketAddresses(), (QStringList{"127.0.0.1", "127.0.0.2"}));
}

void TestUdpSearchDiscoverySource::silentTargetExpires() {
    sim::SearchResponder responder(identity(QStringLiteral("3333333333333333")));
    QVERIFY(responder.listen(kLoopback, 0));
    qint64 lastAnswer = 0;
    connect(&responder, &sim::SearchResponder::requestReceived, this, [&] {
        // Requests one and two move `lastAnswer` forward, to about 1 s after the start; from the
        // third on the responder is silent.
        if (responder.requestsReceived() <= 2) {
            lastAnswer = QDateTime::currentMSecsSinceEpoch();
        } else {
            responder.setAnswering(false);
        }
    });
    UdpSearchConfig config = loopbackConfig(responder.port());
    // Longer than the one second between passes, so a target that answers each pass does not
    // expire.
    config.expiryMs = 2000;
    UdpSearchDiscoverySource source(config);
    Observer observer(source);
    QTRY_COMPARE_WITH_TIMEOUT(observer.lists.size(), 2, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(observer.lists.size(), 3, 6000);
    const qint64 gone = QDateTime::currentMSecsSinceEpoch() - lastAnswer;
    QVERIFY(observer.lists.last().empty());
    // Checked every second: gone between the expiry and one check later.
    QVERIFY2(gone >= 2000 && gone <= 3200, qPrintable(QString::number(gone)));
    QVERIFY(test::LogCapture::lines().join('\n').contains("no response from host 127.0.0.1"));
}

void TestUdpSearchDiscoverySource::rejectsAnswerFromAnotherAddress() {
    auto id = identity(QStringLiteral("4444444444444444"));
    id.reportedIp = QHostAddress(QStringLiteral("127.0.0.9"));
    sim::SearchResponder responder(id);
    QVERIFY(responder.listen(kLoopback, 0));
    UdpSearchDiscoverySource source(loopbackConfig(responder.port()));
    Observer observer(source);
    // A second request means the first answer had about a second to arrive; the short wait below
    // lets the second one be handled as well.
    QTRY_VERIFY_WITH_TIMEOUT(responder.requestsReceived() >= 2, 3000);
    QTest::qWait(200);
    QCOMPARE(observer.lists.size(), 1);
    QVERIFY(test::LogCapture::lines().join('\n').contains(
        "received answer from unexpected host 127.0.0.1\nport " +
        QString::number(responder.port())));
}

// Record equality leaves the endpoint out; a target that now answers with another port (or
// address) is republished once the listed one has been silent, so that the look-up connects
// to where the target is.
void TestUdpSearchDiscoverySource::targetOnAnotherPortIsRepublished() {
    sim::SearchResponder responder(identity(QStringLiteral("5555555555555555")));
    QVERIFY(responder.listen(kLoopback, 0));
    UdpSearchDiscoverySource source(loopbackConfig(responder.port()));
    Observer observer(source);
    QTRY_COMPARE_WITH_TIMEOUT(observer.lists.size(), 2, 3000);
    QCOMPARE(std::get<IpDeviceInfo>(observer.lists.last().front()).port, 1470);

    auto moved = responder.identity();
    moved.tcpPort = 1480;
    responder.setIdentity(moved);
    // Allows more time than the first discovery, because the old endpoint must fall silent before
    // the new one is published.
    QTRY_COMPARE_WITH_TIMEOUT(observer.lists.size(), 3, 6000);
    QCOMPARE(std::get<IpDeviceInfo>(observer.lists.last().front()).port, 1480);
    QVERIFY(test::LogCapture::lines().join('\n').contains("host moved to 127.0.0.1"));
}

void TestUdpSearchDiscoverySource::lastObserverStopsEverything() {
    sim::SearchResponder responder(identity(QStringLiteral("5555555555555555")));
    QVERIFY(responder.listen(kLoopback, 0));
    UdpSearchDiscoverySource source(loopbackConfig(responder.port()));
    {
        Observer first(source);
        Observer second(source);
        QTRY_COMPARE_WITH_TIMEOUT(first.lists.size(), 2, 3000);
        // Checked without waiting: both observers get the same publication.
        QCOMPARE(second.lists.size(), 2);
        // One of two observers leaves and the sockets must stay open; the end of the block
        // destroys the other's subscription, which stops the search.
        first.subscription.cancel();
        QVERIFY(source.socketSet().isRunning());
    }
    QVERIFY(!source.socketSet().isRunning());
    QVERIFY(source.socketSet().socketAddresses().isEmpty());
    QVERIFY(source.deviceList().value().empty());
    const int requests = responder.requestsReceived();
    // Longer than one pass interval, so a timer left running would show up as an extra request.
    QTest::qWait(1500);
    QCOMPARE(responder.requestsReceived(), requests);

    // A new observer starts from an empty list and finds the target again.
    Observer again(source);
    // The target found earlier must not be handed to the new observer from memory.
    QVERIFY(again.lists.first().empty());
    QTRY_COMPARE_WITH_TIMEOUT(again.lists.size(), 2, 3000);
}

// The class with `Q_OBJECT` is defined in this source file, so its generated moc code has to be
// included here for the test to link.
QTEST_MAIN(TestUdpSearchDiscoverySource)
#include "test_udp_search_discovery_source.moc"
