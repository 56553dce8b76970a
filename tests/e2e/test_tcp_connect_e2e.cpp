// One connection try of the TCP transport puts one connection request on the wire: a target
// that is listed free but refuses connections is tried again and again, and each try must
// cost it exactly one SYN. The transport runs in namespace "a"; what it connects to is in
// namespace "b". The kernel counts the connections that namespace "a" started (ActiveOpens
// of its TCP statistics), so the count before and after a try shows how many requests left.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QFile>
#include <QtTest>
#include <cerrno>
#include <optional>
#include <thread>

#include "core/failures.h"
#include "netns_fixture.h"
#include "transport/async_wait.h"
#include "transport/json_line_framer.h"
#include "transport/log_capture.h"
#include "transport/tcp_transport.h"
#include "transport/transport_events.h"

using namespace tavik;

namespace {

constexpr quint16 kPort = 1470;

// TCP connections started from the calling thread's network namespace, as the kernel
// counts them; none when the statistics cannot be read.
std::optional<qint64> activeOpens() {
    QFile file(QStringLiteral("/proc/thread-self/net/snmp"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Two "Tcp:" lines: the counters' names, then their values.
    QList<QByteArray> names;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith("Tcp:")) {
            continue;
        }
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (names.isEmpty()) {
            names = fields;
            continue;
        }
        const qsizetype index = names.indexOf("ActiveOpens");
        bool ok = false;
        const qint64 value = index > 0 && index < fields.size() ? fields[index].toLongLong(&ok) : 0;
        return ok ? std::optional(value) : std::nullopt;
    }
    return std::nullopt;
}

// A listening TCP socket made in namespace `ns` (it stays there whatever thread uses it),
// or -1. Nothing accepts on it but the test: the system completes handshakes by itself.
int listenIn(const QString& ns, const QHostAddress& address, quint16 port) {
    int listener = -1;
    std::thread([&] {
        const QByteArray path = QStringLiteral("/run/netns/%1").arg(ns).toLocal8Bit();
        const int nsFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        const bool entered = nsFd >= 0 && ::setns(nsFd, CLONE_NEWNET) == 0;
        if (nsFd >= 0) {
            ::close(nsFd);
        }
        if (!entered) {
            return;
        }
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        local.sin_addr.s_addr = htonl(address.toIPv4Address());
        if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
            ::listen(fd, 4) == 0) {
            listener = fd;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }).join();
    return listener;
}

// What has arrived on a non-blocking socket so far.
QByteArray readable(int fd) {
    char buffer[256];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

// The peer has ended the stream (or reset it).
bool streamEnded(int fd) {
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

}  // namespace

class TestTcpConnectE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        TAVIK_REQUIRE_NETNS();
        m_net = std::make_unique<e2e::NetnsPair>(QStringLiteral("connect"), 1);
        QString error;
        QVERIFY2(m_net->create(&error), qPrintable(error));
        QVERIFY2(m_net->enterA(&error), qPrintable(error));
        QVERIFY2(activeOpens().has_value(), "cannot read the TCP statistics of namespace a");
    }
    void cleanupTestCase() { m_net.reset(); }

    void failedTryIsOneAttempt_data();
    void failedTryIsOneAttempt();
    void connectedTryCarriesTheStream();

private:
    std::unique_ptr<e2e::NetnsPair> m_net;
};

void TestTcpConnectE2e::failedTryIsOneAttempt_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<qint64>("requests");
    const QHostAddress b(m_net->addressB(0));
    // Namespace "b" answers the SYN with a reset: nothing listens on the port.
    QTest::newRow("refused") << b.toString() << QStringLiteral("Connection refused") << qint64(1);
    // Nobody on the link owns the address: the SYN waits for a neighbour that never answers.
    QTest::newRow("nobody answers") << QHostAddress(b.toIPv4Address() + 1).toString()
                                    << QStringLiteral("Connection timed out") << qint64(1);
    // Namespace "a" has no route to a subnet of a pair that was never made: nothing leaves.
    QTest::newRow("no route") << m_net->addressB(1) << QStringLiteral("Network unreachable")
                              << qint64(0);
}

void TestTcpConnectE2e::failedTryIsOneAttempt() {
    QFETCH(QString, address);
    QFETCH(QString, reason);
    QFETCH(qint64, requests);
    test::LogCapture logs;
    TcpTransport transport(QHostAddress(address), kPort, std::make_unique<JsonLineFramer>());
    test::TransportEvents events;
    const std::optional<qint64> before = activeOpens();

    auto task = events.connect(transport, std::chrono::milliseconds(1500));
    QCOMPARE(test::failureText<ConnectionFailure>(task), reason);

    const std::optional<qint64> after = activeOpens();
    QVERIFY(before && after);
    QCOMPARE(*after - *before, requests);
    QCOMPARE(events.connected, 0);
    QVERIFY(!transport.isConnected());
    const QString endpoint = address + ":" + QString::number(kPort);
    QCOMPARE(test::LogCapture::lines(),
             QStringList({"Connecting to " + endpoint + "...", "Connection timeout. " + reason}));
}

// A try that succeeds is one request as well, and the socket the transport opened itself
// carries the stream both ways and closes like any other.
void TestTcpConnectE2e::connectedTryCarriesTheStream() {
    test::LogCapture logs;
    const QHostAddress b(m_net->addressB(0));
    const int listener = listenIn(m_net->nsB(), b, kPort);
    QVERIFY2(listener >= 0, "cannot listen in namespace b");
    const auto closeListener = qScopeGuard([listener] { ::close(listener); });

    TcpTransport transport(b, kPort, std::make_unique<JsonLineFramer>());
    QList<DeviceDataPacketPtr> received;
    const auto listening =
        transport.packets().listen([&](const DeviceDataPacketPtr& p) { received << p; });
    test::TransportEvents events;
    const std::optional<qint64> before = activeOpens();
    test::runTask(events.connect(transport));
    const std::optional<qint64> after = activeOpens();
    QVERIFY(before && after);
    QCOMPARE(*after - *before, qint64(1));
    QCOMPARE(events.connected, 1);
    QVERIFY(transport.isConnected());
    const QString endpoint = b.toString() + ":" + QString::number(kPort);
    QVERIFY(test::LogCapture::has("Connected to " + endpoint));

    // The macro checks its condition once more at the end: the accepted socket is kept.
    int device = -1;
    QTRY_VERIFY(device >= 0 || (device = ::accept4(listener, nullptr, nullptr,
                                                   SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0);
    const auto closeDevice = qScopeGuard([device] { ::close(device); });
    transport.send("hello");
    QByteArray arrived;
    QTRY_COMPARE(arrived += readable(device), QByteArray("hello"));
    const QByteArray line("{\"n\":1}\r");
    QCOMPARE(::send(device, line.constData(), size_t(line.size()), MSG_NOSIGNAL),
             ssize_t(line.size()));
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.front()->toString(), QStringLiteral("{\"n\":1}"));

    test::runTask(transport.disconnect());
    QVERIFY(!transport.isConnected());
    QTRY_VERIFY(streamEnded(device));
    QVERIFY(events.errors.isEmpty());
    QCOMPARE(events.disconnected, 0);
}

QTEST_MAIN(TestTcpConnectE2e)
#include "test_tcp_connect_e2e.moc"
