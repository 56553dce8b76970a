// The multicast-DNS browser fed with packets directly (captured avahi packets and
// built ones); the queries it sends are caught instead of going to the network.
#include <qcoro/qcorotask.h>
#include <QtTest>

#include "core/failures.h"
#include "discovery/mdns_browser.h"

using namespace tavik;

namespace {

QByteArray fixture(const QString& name) {
    QFile file(qEnvironmentVariable("TAVIK_SOURCE_DIR") + "/tests/discovery/fixtures/" + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", qPrintable(name));
    }
    return file.readAll();
}

const DnsName kType = DnsName::fromDotted("_tavik-server._tcp.local");
const DnsName kInstance{{"Lane Server 2", "_tavik-server", "_tcp", "local"}};
const DnsName kHost = DnsName::fromDotted("lane2.local");

DnsRecord ptr(quint32 ttl, const DnsName& instance = kInstance, const DnsName& type = kType) {
    return DnsRecord{type, dns::kTypePtr, dns::kClassIn, false, ttl, instance};
}
DnsRecord srv(quint32 ttl, quint16 port = 4100) {
    return DnsRecord{kInstance, dns::kTypeSrv, dns::kClassIn, true, ttl, DnsSrv{0, 0, port, kHost}};
}
DnsRecord a(quint32 ttl, const char* address = "10.9.0.5") {
    return DnsRecord{kHost, dns::kTypeA, dns::kClassIn, true, ttl, QHostAddress(address)};
}
QByteArray response(QList<DnsRecord> answers) {
    DnsMessage m;
    m.flags = dns::kFlagResponse;
    m.answers = std::move(answers);
    return encodeDnsMessage(m);
}

// A browser in override mode with its sent queries and reported events.
struct Harness {
    explicit Harness(MdnsBrowserConfig config = {}) {
        config.sendOverride = [this](const QByteArray& bytes) {
            sent.append(*parseDnsMessage(bytes));
            sentAt.append(clock.elapsed());
        };
        clock.start();
        browser = std::make_unique<MdnsBrowser>(config);
        handle = QCoro::waitFor(browser->startBrowse("_tavik-server._tcp"));
        listener = handle->addListener([this](const MdnsServiceEvent& e) { events.append(e); });
    }
    [[nodiscard]] QList<DnsQuestion> questionsSince(qsizetype from) const {
        QList<DnsQuestion> result;
        for (qsizetype i = from; i < sent.size(); ++i) {
            result += sent[i].questions;
        }
        return result;
    }
    QElapsedTimer clock;
    std::unique_ptr<MdnsBrowser> browser;
    std::shared_ptr<MdnsBrowseHandle> handle;
    Subscription listener;
    QList<DnsMessage> sent;
    QList<qint64> sentAt;
    QList<MdnsServiceEvent> events;
};

}  // namespace

class TestMdnsBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolvesAvahiAnnouncementAndGoodbye();
    void asksForWhatIsMissing();
    void reportsChangesOnceAndIgnoresOtherTypes();
    void hostBackAtAnotherAddressIsFoundThereOnly();
    void queriesBackOffAndStopWithTheBrowse();
    void recordsExpire();
    void refusesBadServiceType();
};

void TestMdnsBrowser::resolvesAvahiAnnouncementAndGoodbye() {
    Harness h;
    QCOMPARE(h.sent.size(), 1);
    QCOMPARE(h.sent[0].questions, (QList<DnsQuestion>{DnsQuestion{kType, dns::kTypePtr}}));

    // Probes are queries: nothing to learn from them.
    h.browser->processDatagram(fixture("avahi_service_probe.bin"));
    // avahi answers a browse with the PTR record alone.
    h.browser->processDatagram(fixture("avahi_ptr_answer.bin"));
    QVERIFY(h.events.isEmpty());
    const DnsName instance = DnsName::fromDotted("Range Lane Server 1._tavik-server._tcp.local");
    QCOMPARE(h.questionsSince(1), (QList<DnsQuestion>{DnsQuestion{instance, dns::kTypeSrv},
                                                      DnsQuestion{instance, dns::kTypeTxt}}));

    h.browser->processDatagram(fixture("avahi_announcement.bin"));
    QCOMPARE(h.events.size(), 1);
    QCOMPARE(h.events[0].kind, MdnsServiceEvent::Kind::found);
    const MdnsServiceInfo& found = h.events[0].service;
    QCOMPARE(found.name, std::optional<QString>("Range Lane Server 1"));
    QCOMPARE(found.type, QStringLiteral("_tavik-server._tcp"));
    QCOMPARE(found.host, std::optional<QString>("laneserver1.local"));
    QCOMPARE(found.port, std::optional<int>(4000));
    QCOMPARE(found.addresses, std::optional<QList<QHostAddress>>({QHostAddress("10.251.7.2")}));
    QCOMPARE(found.txt, QList<QByteArray>{"lanes=8"});

    // The same announcement again changes nothing.
    h.browser->processDatagram(fixture("avahi_announcement.bin"));
    QCOMPARE(h.events.size(), 1);

    h.browser->processDatagram(fixture("avahi_goodbye.bin"));
    QCOMPARE(h.events.size(), 2);
    QCOMPARE(h.events[1].kind, MdnsServiceEvent::Kind::lost);
    QCOMPARE(h.events[1].service.name, std::optional<QString>("Range Lane Server 1"));
}

void TestMdnsBrowser::asksForWhatIsMissing() {
    Harness h;
    h.browser->processDatagram(response({ptr(4500), srv(120)}));
    QVERIFY(h.events.isEmpty());
    // SRV known: the TXT and the host's address are asked for.
    QCOMPARE(h.questionsSince(1), (QList<DnsQuestion>{DnsQuestion{kInstance, dns::kTypeTxt},
                                                      DnsQuestion{kHost, dns::kTypeA}}));
    h.browser->processDatagram(response({a(120)}));
    QCOMPARE(h.events.size(), 1);
    QCOMPARE(h.events[0].service.port, std::optional<int>(4100));
    QCOMPARE(h.events[0].service.addresses->first(), QHostAddress("10.9.0.5"));

    // An address of a host nobody points at is not kept.
    h.browser->processDatagram(
        response({DnsRecord{DnsName::fromDotted("other.local"), dns::kTypeA, dns::kClassIn, true,
                            120, QHostAddress("10.9.0.6")}}));
    QCOMPARE(h.events.size(), 1);
}

void TestMdnsBrowser::reportsChangesOnceAndIgnoresOtherTypes() {
    Harness h;
    h.browser->processDatagram(response({ptr(4500), srv(120), a(120)}));
    QCOMPARE(h.events.size(), 1);
    // A second address keeps the first one first.
    h.browser->processDatagram(response({a(120, "10.9.0.8")}));
    QCOMPARE(h.events.size(), 2);
    QCOMPARE(*h.events[1].service.addresses,
             (QList<QHostAddress>{QHostAddress("10.9.0.5"), QHostAddress("10.9.0.8")}));
    // A new port is a new found report for the same name.
    h.browser->processDatagram(response({srv(120, 4200)}));
    QCOMPARE(h.events.size(), 3);
    QCOMPARE(h.events[2].kind, MdnsServiceEvent::Kind::found);
    QCOMPARE(h.events[2].service.port, std::optional<int>(4200));

    // Another service type, and a PTR whose target is outside our type.
    const DnsName http = DnsName::fromDotted("_http._tcp.local");
    h.browser->processDatagram(
        response({ptr(4500, DnsName{{"Printer", "_http", "_tcp", "local"}}, http),
                  ptr(4500, DnsName::fromDotted("x.example.com"))}));
    QCOMPARE(h.events.size(), 3);

    // A goodbye of the address alone leaves the instance without address: lost.
    h.browser->processDatagram(response({a(0), a(0, "10.9.0.8")}));
    QCOMPARE(h.events.size(), 4);
    QCOMPARE(h.events[3].kind, MdnsServiceEvent::Kind::lost);
}

// A responder says goodbye for all its records and announces itself again at once, its host
// on a new address: the old address went with the goodbye.
void TestMdnsBrowser::hostBackAtAnotherAddressIsFoundThereOnly() {
    Harness h;
    h.browser->processDatagram(response({ptr(4500), srv(120), a(120)}));
    h.browser->processDatagram(response({ptr(0), srv(0), a(0)}));
    QCOMPARE(h.events.size(), 2);
    QCOMPARE(h.events[1].kind, MdnsServiceEvent::Kind::lost);
    h.browser->processDatagram(response({ptr(4500), srv(120), a(120, "10.9.0.7")}));
    QCOMPARE(h.events.size(), 3);
    QCOMPARE(h.events[2].kind, MdnsServiceEvent::Kind::found);
    QCOMPARE(*h.events[2].service.addresses, QList<QHostAddress>{QHostAddress("10.9.0.7")});
}

void TestMdnsBrowser::queriesBackOffAndStopWithTheBrowse() {
    MdnsBrowserConfig config;
    config.firstQueryIntervalMs = 100;
    config.maxQueryIntervalMs = 400;
    Harness h(config);
    QTRY_VERIFY_WITH_TIMEOUT(h.sent.size() >= 6, 3000);
    // Intervals 100, 200, 400, 400, 400 ms: each at least the planned one, well under the next.
    const qint64 planned[] = {100, 200, 400, 400, 400};
    for (int i = 0; i < 5; ++i) {
        const qint64 gap = h.sentAt[i + 1] - h.sentAt[i];
        QVERIFY2(gap >= planned[i] * 94 / 100 && gap < planned[i] + 150,
                 qPrintable(QString("gap %1: %2 ms").arg(i).arg(gap)));
    }
    QCoro::waitFor(h.browser->stopBrowse(h.handle));
    const auto count = h.sent.size();
    QTest::qWait(900);
    QCOMPARE(h.sent.size(), count);
}

void TestMdnsBrowser::recordsExpire() {
    MdnsBrowserConfig config;
    config.maintenanceIntervalMs = 100;
    Harness h(config);
    h.browser->processDatagram(response({ptr(2), srv(120), a(120)}));
    QCOMPARE(h.events.size(), 1);
    const auto before = h.sent.size();
    // At 80 per cent of its two seconds the PTR is asked for again; then it expires.
    QTRY_VERIFY_WITH_TIMEOUT(h.questionsSince(before).contains(DnsQuestion{kType, dns::kTypePtr}),
                             2000);
    QTRY_COMPARE_WITH_TIMEOUT(h.events.size(), 2, 3000);
    QCOMPARE(h.events[1].kind, MdnsServiceEvent::Kind::lost);
    QVERIFY(h.clock.elapsed() >= 2000);
}

void TestMdnsBrowser::refusesBadServiceType() {
    MdnsBrowserConfig config;
    config.sendOverride = [](const QByteArray&) {};
    MdnsBrowser browser(config);
    bool refused = false;
    auto attempt = [](MdnsBrowser& b, bool& flag) -> QCoro::Task<void> {
        try {
            co_await b.startBrowse("tavik");
        } catch (const ArgumentError& error) {
            flag = error.text() == QStringLiteral("Invalid service type: \"tavik\"");
        }
    };
    QCoro::waitFor(attempt(browser, refused));
    QVERIFY(refused);
}

QTEST_MAIN(TestMdnsBrowser)
#include "test_mdns_browser.moc"
