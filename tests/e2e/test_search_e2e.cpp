// The UDP search across two network namespaces: the search source runs in this
// test's namespace "a" with the program's own destination (255.255.255.255:5002);
// a simulated target answers in namespace "b".
#include <QtTest>
#include <memory>

#include "discovery/udp_search_discovery_source.h"
#include "netns_fixture.h"
#include "transport/log_capture.h"

using namespace tavik;

namespace {

// Resolved from the test binary's own directory, so the working directory the test is started from
// does not matter.
QString simulatorPath() {
    return QCoreApplication::applicationDirPath() + "/../tools/tavik-sim";
}

// One line of the simulator's output, stamped in milliseconds of m_clock at the moment the test
// read it.
struct Line {
    qint64 at;
    QString text;
};

}  // namespace

class TestSearchE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_net.reset(); }
    void cleanup() {
        if (m_net) {
            m_net->stopProcesses();
        }
    }

    void findsTargetWithOneRequestPerInterfaceEachSecond();
    void silentTargetLeavesTenToElevenSecondsAfterItsLastAnswer();
    void answerWithAnotherIpIsRejected();

private:
    // Starts tavik-sim --search in "b"; its output lines are kept with their arrival times.
    QProcess* startResponder(const QStringList& args);
    [[nodiscard]] UdpSearchConfig searchConfig() const;

    std::unique_ptr<e2e::NetnsPair> m_net;
    QList<Line> m_lines;
    // Started once in initTestCase and not restarted between tests, so times taken anywhere in a
    // test can be subtracted from each other.
    QElapsedTimer m_clock;
};

void TestSearchE2e::initTestCase() {
    TAVIK_REQUIRE_NETNS();
    QVERIFY2(QFile::exists(simulatorPath()), "build the tavik-sim target first");
    m_net = std::make_unique<e2e::NetnsPair>(QStringLiteral("search"), 2);
    QString error;
    QVERIFY2(m_net->create(&error), qPrintable(error));
    QVERIFY2(m_net->enterA(&error), qPrintable(error));
    QCOMPARE(m_net->interfacesA().size(), 2);
    m_clock.start();
}

// Clearing m_lines first means a test sees only the output of the responder it started itself.
QProcess* TestSearchE2e::startResponder(const QStringList& args) {
    m_lines.clear();
    // On 0.0.0.0 to hear the broadcasts on both of b's interfaces.
    QProcess* p =
        m_net->startInB(simulatorPath(), QStringList{"--search", "--address", "0.0.0.0"} + args);
    // Only whole lines are taken; a partial one waits for the next readyRead. This runs from the
    // event loop, so m_lines grows only while a test waits in QTRY_* or qWait.
    connect(p, &QProcess::readyRead, this, [this, p] {
        while (p->canReadLine()) {
            m_lines.append(
                Line{m_clock.elapsed(), QString::fromLocal8Bit(p->readLine()).trimmed()});
        }
    });
    return p;
}

UdpSearchConfig TestSearchE2e::searchConfig() const {
    UdpSearchConfig config;
    // Dropping the last character leaves the part that both of a's veth names share, so the filter
    // below matches the two of them. The lambda copies it because the config outlives this
    // function.
    const QString prefix = m_net->vethA(0).chopped(1);
    // Only this test's veth ends: never an interface of the machine.
    config.sockets.interfaces = [prefix] {
        QList<SearchInterface> result;
        for (const SearchInterface& iface : hostSearchInterfaces()) {
            if (iface.name.startsWith(prefix)) {
                result.append(iface);
            }
        }
        return result;
    };
    return config;
}

void TestSearchE2e::findsTargetWithOneRequestPerInterfaceEachSecond() {
    // The serial has 18 hex digits but the name expected below keeps the first 16, in upper case:
    // the trailing "ff" is gone.
    startResponder(
        {"--search-serial", "a1b2c3d4e5f60718ff", "--search-lane", "5", "--search-busy", "0"});
    // Waiting for the first output line keeps the search from starting before the responder is up.
    QTRY_VERIFY_WITH_TIMEOUT(!m_lines.isEmpty(), 5000);  // "Search answers on ..."

    UdpSearchDiscoverySource source(searchConfig());
    QList<DeviceInfoList> lists;
    auto sub = source.deviceList().observe([&](const DeviceInfoList& l) { lists.append(l); });
    // Two lists: the one reported on subscribing, then the one holding the target.
    QTRY_COMPARE_WITH_TIMEOUT(lists.size(), 2, 5000);
    const auto& info = std::get<IpDeviceInfo>(lists.last().front());
    QCOMPARE(info.name(), QStringLiteral("TAVIK_A1B2C3D4E5F60718"));
    QCOMPARE(info.laneNum, std::optional<int>(5));
    QCOMPARE(info.busy, std::optional<bool>(false));
    // The target is reachable over both links, so either of b's addresses may be the one listed.
    QVERIFY2(info.host == QHostAddress(m_net->addressB(0)) ||
                 info.host == QHostAddress(m_net->addressB(1)),
             qPrintable(info.host.toString()));

    // Count the requests that reach the target in three seconds, by sender.
    QTest::qWait(3500);
    QMap<QString, int> perSender;
    qint64 first = -1;
    for (const Line& line : std::as_const(m_lines)) {
        if (!line.text.startsWith("request from ")) {
            continue;
        }
        if (first < 0) {
            first = line.at;
        }
        // The window is half open: requests at 0, 1000 and 2000 ms count, one at exactly 3000 does
        // not. Timer jitter at the edges is why 2 to 4 are accepted.
        if (line.at < first + 3000) {
            // "request from " is 13 characters long; what follows is the sender.
            perSender[line.text.mid(13)] += 1;
        }
    }
    // QMap keys come out sorted as strings, so a's addresses must sort in index order.
    QCOMPARE(perSender.keys(), (QStringList{m_net->addressA(0), m_net->addressA(1)}));
    for (const int count : perSender) {
        QVERIFY2(count >= 2 && count <= 4, qPrintable(QString::number(count)));
    }
    QVERIFY(std::abs(perSender.first() - perSender.last()) <= 1);
    // One entry for the one target, however many answers came.
    QCOMPARE(source.deviceList().value().size(), 1u);
}

void TestSearchE2e::silentTargetLeavesTenToElevenSecondsAfterItsLastAnswer() {
    QProcess* responder = startResponder({"--search-serial", "0102030405060708"});
    UdpSearchDiscoverySource source(searchConfig());
    qint64 lastAnswer = 0;
    // Stamps each answer as it comes off the sockets, independently of the device list.
    auto answers = source.socketSet().answers().listen(
        [&](const SearchAnswer&) { lastAnswer = m_clock.elapsed(); });
    auto sub = source.deviceList().observe([](const DeviceInfoList&) {});
    QTRY_COMPARE_WITH_TIMEOUT(source.deviceList().value().size(), 1u, 5000);
    // Lets further answers arrive after the first, so an expiry counted from the first answer
    // would come out too short below.
    QTest::qWait(1500);

    e2e::NetnsPair::stop(responder);
    const qint64 stoppedAt = m_clock.elapsed();
    // The limit lies well above 11300 ms, so a moderately late removal is reported with its
    // measured time.
    QTRY_VERIFY_WITH_TIMEOUT(source.deviceList().value().empty(), 15000);
    const qint64 gone = m_clock.elapsed() - lastAnswer;
    QVERIFY(lastAnswer <= stoppedAt);
    QVERIFY2(gone >= 10000 && gone <= 11300, qPrintable(QStringLiteral("%1 ms").arg(gone)));
}

void TestSearchE2e::answerWithAnotherIpIsRejected() {
    test::LogCapture logs(QStringLiteral("tavik.discovery.debug=true"));
    // With a one-digit last octet this stays in the subnet: x.y.z.2 becomes x.y.z.77.
    const QString foreign = m_net->addressB(0).chopped(1) + "77";
    startResponder({"--search-serial", "1111222233334444", "--search-ip", foreign});
    UdpSearchDiscoverySource source(searchConfig());
    QList<DeviceInfoList> lists;
    auto sub = source.deviceList().observe([&](const DeviceInfoList& l) { lists.append(l); });
    QTRY_VERIFY_WITH_TIMEOUT(m_lines.size() >= 4, 5000);
    // Gives answers still under way time to reach the source before the list is checked for no
    // change.
    QTest::qWait(300);
    // Only the list reported on subscribing; a second would mean the answer was accepted.
    QCOMPARE(lists.size(), 1);
    const QString log = test::LogCapture::lines().join('\n');
    QVERIFY(log.contains("received answer from unexpected host " + m_net->addressB(0)) ||
            log.contains("received answer from unexpected host " + m_net->addressB(1)));
    // The newlines on both sides make this match a whole line of the log.
    QVERIFY(log.contains("\nip " + foreign + "\n"));
}

QTEST_MAIN(TestSearchE2e)
#include "test_search_e2e.moc"
