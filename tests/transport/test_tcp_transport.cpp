/*
 * Runs TcpTransport against a real listening socket on loopback, both ends in the same thread, and
 * checks what it delivers, reports and logs. A test usually makes a Peer, connects through
 * TransportEvents, which counts connects and disconnects and collects errors, and then takes the
 * device's socket with accept(). Bytes written there pass through the transport's framer to the
 * listeners of packets(). Nothing moves unless the event loop runs, so results are awaited with
 * runTask or the QTRY macros. Framers for JSON lines and for the binary stream are both used, as
 * the transport treats their unfinished messages differently.
 */
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include "core/failures.h"
#include "protocol/et_v1_packet.h"
#include "protocol/et_v1_stream_framer.h"
#include "protocol/et_v1_transport_controller.h"
#include "transport/async_wait.h"
#include "transport/json_line_framer.h"
#include "transport/log_capture.h"
#include "transport/tcp_transport.h"
#include "transport/transport_events.h"

using namespace tavik;

namespace {

// Shared by the listening side and the transports, so both use the same IPv4 address.
const QHostAddress kLoopback(QHostAddress::LocalHost);

// The device end of the connection: a listening socket on loopback.
struct Peer {
    // Port 0 takes a free port from the system; tests read it back through serverPort().
    Peer() { QVERIFY(server.listen(kLoopback, 0)); }

    // Returns null when no connection comes within 5 s, so callers check the result. A connection
    // that was already taken in while runTask ran the event loop is looked for first, because
    // waitForNewConnection would wait for a further one. The socket belongs to the server and is
    // deleted with the Peer.
    QTcpSocket* accept() {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000)) {
            return nullptr;
        }
        return server.nextPendingConnection();
    }
    // Written as the transport writes addresses in its log lines, which the tests compare as text.
    [[nodiscard]] QString endpoint() const {
        return QStringLiteral("127.0.0.1:") + QString::number(server.serverPort());
    }

    QTcpServer server;
};

QStringList texts(const QList<DeviceDataPacketPtr>& packets) {
    QStringList out;
    for (const auto& packet : packets) {
        out << packet->toString();
    }
    return out;
}

// The transport takes ownership of the framer, so unfinished bytes are kept per transport and not
// shared.
std::unique_ptr<TcpTransport> jsonTransport(const Peer& peer) {
    return std::make_unique<TcpTransport>(kLoopback, peer.server.serverPort(),
                                          std::make_unique<JsonLineFramer>());
}

}  // namespace

class TestTcpTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void receivesFramedMessagesAndSends() {
        test::LogCapture logs;
        Peer peer;
        auto transport = jsonTransport(peer);
        // Declared before the listener, whose lambda holds a reference to it.
        QList<DeviceDataPacketPtr> received;
        const auto listening =
            transport->packets().listen([&](const DeviceDataPacketPtr& p) { received << p; });
        test::TransportEvents events;
        test::runTask(events.connect(*transport));
        QCOMPARE(events.connected, 1);
        QVERIFY(transport->isConnected());
        QTcpSocket* device = peer.accept();
        QVERIFY(device);

        // Two whole messages and the start of a third: two must arrive now, and the third once
        // "3}" and its delimiter follow.
        device->write("{\"n\":1}\r{\"n\":2}\r{\"n\":");
        QTRY_COMPARE(received.size(), 2);
        device->write("3}\r");
        QTRY_COMPARE(texts(received), QStringList({"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}));

        transport->send("hello");
        QByteArray arrived;
        // TCP may hand over the text in parts, so each retry adds what has come since. The exact
        // match also shows that send() adds no delimiter of its own.
        QTRY_COMPARE(arrived += device->readAll(), QByteArray("hello"));

        QVERIFY(test::LogCapture::has("Connecting to " + peer.endpoint() + "..."));
        QVERIFY(test::LogCapture::has("Connected to " + peer.endpoint()));
        QVERIFY(test::LogCapture::has("Data from " + peer.endpoint() + ": {\"n\":3}"));
        QVERIFY(test::LogCapture::has("Data to " + peer.endpoint()));
        QVERIFY(events.errors.isEmpty());
    }

    void dataWhileNobodyListensIsLost() {
        test::LogCapture logs;
        Peer peer;
        auto transport = jsonTransport(peer);
        test::TransportEvents events;
        test::runTask(events.connect(*transport));
        QTcpSocket* device = peer.accept();
        QVERIFY(device);
        device->write("{\"n\":1}\r");
        // Waits until the first message has gone through the transport. If the listener were added
        // sooner, it could still receive that message and the test would prove nothing.
        QTRY_VERIFY(test::LogCapture::has("Data from " + peer.endpoint() + ": {\"n\":1}"));

        QList<DeviceDataPacketPtr> received;
        const auto listening =
            transport->packets().listen([&](const DeviceDataPacketPtr& p) { received << p; });
        device->write("{\"n\":2}\r");
        // The list holds the second message alone: the first was not stored for a later listener.
        QTRY_COMPARE(texts(received), QStringList{"{\"n\":2}"});
    }

    void connectFailure() {
        test::LogCapture logs;
        quint16 closedPort = 0;
        {
            // The short-lived Peer finds a port that was free a moment ago; leaving the block
            // closes it, so connecting there is refused.
            Peer gone;
            closedPort = gone.server.serverPort();
        }
        TcpTransport transport(kLoopback, closedPort, std::make_unique<JsonLineFramer>());
        test::TransportEvents events;
        // Kept in a variable because failureText takes the task by reference.
        auto task = events.connect(transport);
        // Gives "no failure" if the connection succeeds; a failure of another type is not caught
        // there and ends the test as an exception.
        QCOMPARE(test::failureText<ConnectionFailure>(task), QStringLiteral("Connection refused"));
        QCOMPARE(events.connected, 0);
        QVERIFY(!transport.isConnected());
        QVERIFY(test::LogCapture::has("Connection timeout. Connection refused"));
    }

    // The peer ending the stream is reported once, as a disconnect and not as
    // an error; the transport can be connected anew afterwards.
    void peerEndsStream() {
        test::LogCapture logs;
        Peer peer;
        auto transport = jsonTransport(peer);
        test::TransportEvents events;
        test::runTask(events.connect(*transport));
        QTcpSocket* device = peer.accept();
        QVERIFY(device);
        device->disconnectFromHost();
        QTRY_COMPARE(events.disconnected, 1);
        // Waited for separately, so the test does not depend on whether the state or the event
        // changes first.
        QTRY_VERIFY(!transport->isConnected());
        QVERIFY(events.errors.isEmpty());
        QVERIFY(test::LogCapture::has("Disconnected from " + peer.endpoint()));

        // The same transport and framer are used again; the connect count goes on to 2.
        test::runTask(events.connect(*transport));
        QCOMPARE(events.connected, 2);
        QVERIFY(peer.accept());
        // Still 1: neither the late end of the old socket nor the new connection may report a
        // second disconnect.
        QCOMPARE(events.disconnected, 1);
    }

    // Connecting while connected replaces the socket. The device sees its first connection end,
    // but the program gets no disconnected event, since from its side the transport goes on.
    void connectingAgainClosesTheOldSocket() {
        Peer peer;
        auto transport = jsonTransport(peer);
        test::TransportEvents events;
        test::runTask(events.connect(*transport));
        QTcpSocket* first = peer.accept();
        QVERIFY(first);
        test::runTask(events.connect(*transport));
        QTcpSocket* second = peer.accept();
        QVERIFY(second);
        QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(second->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(events.connected, 2);
        QCOMPARE(events.disconnected, 0);
    }

    void withoutConnection() {
        test::LogCapture logs;
        // Port 1 is never contacted; the number just appears in the log line.
        TcpTransport transport(kLoopback, 1, std::make_unique<JsonLineFramer>());
        test::runTask(transport.disconnect());
        // The whole capture is compared, so one more debug line from the program would fail here.
        // It is checked before send(), whose own output therefore does not matter.
        QCOMPARE(test::LogCapture::lines(), QStringList{"Disconnecting from 127.0.0.1:1"});
        // Sending without a connection must neither throw nor open one.
        transport.send("dropped");
        QVERIFY(!transport.isConnected());
    }

    // disconnect discards an incomplete line: it does not join the next connection's bytes.
    void disconnectDiscardsPendingBytes() {
        test::LogCapture logs;
        Peer peer;
        auto transport = jsonTransport(peer);
        QList<DeviceDataPacketPtr> received;
        const auto listening =
            transport->packets().listen([&](const DeviceDataPacketPtr& p) { received << p; });
        test::TransportEvents events;
        test::runTask(events.connect(*transport));
        QTcpSocket* first = peer.accept();
        QVERIFY(first);
        first->write("{\"n\":");
        first->flush();
        // Half a line produces no message to wait for, so a fixed pause runs the event loop and
        // lets the bytes reach the framer before the disconnect.
        QTest::qWait(100);
        test::runTask(transport->disconnect());
        QTRY_COMPARE(first->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!transport->isConnected());

        test::runTask(events.connect(*transport));
        QTcpSocket* second = peer.accept();
        QVERIFY(second);
        second->write("1}\r{\"n\":2}\r");
        // "1}" is malformed as a line of its own and is dropped. If the old half had been kept,
        // the two would join to {"n":1} and the list would have two entries.
        QTRY_COMPARE(texts(received), QStringList{"{\"n\":2}"});
    }

    // A binary stream that lost its alignment: the packets before the bad
    // header are delivered, then the connection is closed from this side.
    void misalignedStreamClosesTheConnection() {
        test::LogCapture logs;
        Peer peer;
        TcpTransport transport(kLoopback, peer.server.serverPort(),
                               std::make_unique<EtV1StreamFramer>());
        QList<DeviceDataPacketPtr> received;
        const auto listening =
            transport.packets().listen([&](const DeviceDataPacketPtr& p) { received << p; });
        test::TransportEvents events;
        test::runTask(events.connect(transport));
        QTcpSocket* device = peer.accept();
        QVERIFY(device);
        // The first eight bytes are a complete packet without a payload. The next header is the
        // bad one; it is followed by the four bytes that its length field asks for, so it is not
        // refused for missing data.
        device->write(
            QByteArray::fromHex("0000100000010000"
                                "0000550000020400"
                                "01020304"));
        QTRY_COMPARE(events.disconnected, 1);
        // Compared without waiting: the good packet has to be delivered before the disconnect is
        // reported.
        QCOMPARE(received.size(), 1);
        QTRY_COMPARE(device->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!transport.isConnected());
        QCOMPARE(
            test::LogCapture::countStartingWith("Closing the connection to " + peer.endpoint()), 1);

        // A new connection starts aligned.
        test::runTask(events.connect(transport));
        QTcpSocket* again = peer.accept();
        QVERIFY(again);
        again->write(QByteArray::fromHex("0000100000010000"));
        // One packet from each connection; leftovers of the bad stream would have shifted this
        // header.
        QTRY_COMPARE(received.size(), 2);
    }

    // A header whose length runs past the packets behind it: the packet stays
    // incomplete, the connection is closed after the limit, and a new
    // connection delivers again.
    void messageStuckIncompleteClosesTheConnection() {
        test::LogCapture logs;
        Peer peer;
        TcpTransport transport(kLoopback, peer.server.serverPort(),
                               std::make_unique<EtV1StreamFramer>());
        QList<DeviceDataPacketPtr> received;
        const auto listening =
            transport.packets().listen([&](const DeviceDataPacketPtr& p) { received << p; });
        test::TransportEvents events;
        test::runTask(events.connect(transport));
        QTcpSocket* device = peer.accept();
        QVERIFY(device);
        // A whole packet of 24 bytes: an 8-byte header whose last two bytes, low byte first, give
        // the length 16, and the 16 bytes themselves.
        const QByteArray shot = QByteArray::fromHex("0000100000021000") + QByteArray(16, '\0');
        // The second header announces 65535 bytes but 48 follow. The two good packets behind it
        // count as its payload, so one message arrives and not three.
        device->write(shot + QByteArray::fromHex("000010000002FFFF") + shot + shot);
        QTRY_COMPARE(received.size(), 1);
        // The wait is built from the transport's own limit plus 3 s of slack, so it follows when
        // the limit is changed.
        QTRY_COMPARE_WITH_TIMEOUT(events.disconnected, 1,
                                  int(TcpTransport::kIncompleteMessageLimit.count()) + 3000);
        QCOMPARE(received.size(), 1);
        QVERIFY(events.errors.isEmpty());
        QTRY_COMPARE(device->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(!transport.isConnected());
        // Exactly one line: the limit must not act again on a connection that it has already
        // closed.
        QCOMPARE(
            test::LogCapture::countStartingWith("Closing the connection to " + peer.endpoint() +
                                                ": a message has stayed incomplete for "),
            1);

        test::runTask(events.connect(transport));
        QTcpSocket* again = peer.accept();
        QVERIFY(again);
        again->write(shot);
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(events.disconnected, 1);
    }

    // Messages that arrive slowly but each within the limit are delivered and
    // the connection stays: the limit counts per message, not per stream. A
    // JSON line is never timed (its framer resynchronises at the next line end).
    void slowMessagesWithinTheLimitAreKept_data() {
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("messages");
        // a is 12 bytes, a header with the length 4 and its payload; b is a bare header of 8
        // bytes.
        const QByteArray a = QByteArray::fromHex("0000800080B50400") + "abcd";
        const QByteArray b = QByteArray::fromHex("0000800080810000");
        // The second chunk ends a and begins b in one write, so b has to be timed from its own
        // first bytes and not from those of a, which came 1.2 s earlier.
        QTest::newRow("binary, two packets each begun 1.2 s before its end")
            << true << QList<QByteArray>{a.left(10), a.mid(10) + b.left(4), b.mid(4)} << 1200 << 2;
        // The rest of the packet waits unread while the program is held up past
        // the limit (gap below 0: the program sleeps instead of the device).
        QTest::newRow("binary, packet completed while the program was held up")
            << true << QList<QByteArray>{a.left(10), a.mid(10)}
            << -int(TcpTransport::kIncompleteMessageLimit.count() + 500) << 1;
        // The pause is half a second longer than the limit, so a timer that also ran for JSON
        // lines would close the connection.
        QTest::newRow("JSON line split for longer than the limit")
            << false << QList<QByteArray>{"{\"n\":", "1}\r"}
            << int(TcpTransport::kIncompleteMessageLimit.count()) + 500 << 1;
    }

    void slowMessagesWithinTheLimitAreKept() {
        QFETCH(bool, binary);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(int, gapMs);
        QFETCH(int, messages);
        Peer peer;
        // The framer decides whether an unfinished message is timed, so it is chosen per row
        // before the transport takes it over.
        std::unique_ptr<MessageFramer> framer;
        if (binary) {
            framer = std::make_unique<EtV1StreamFramer>();
        } else {
            framer = std::make_unique<JsonLineFramer>();
        }
        TcpTransport transport(kLoopback, peer.server.serverPort(), std::move(framer));
        QList<DeviceDataPacketPtr> received;
        const auto listening =
            transport.packets().listen([&](const DeviceDataPacketPtr& p) { received << p; });
        test::TransportEvents events;
        test::runTask(events.connect(transport));
        QTcpSocket* device = peer.accept();
        QVERIFY(device);
        for (int i = 0; i < chunks.size(); ++i) {
            if (i > 0 && gapMs > 0) {
                // qWait keeps the event loop running, so the transport's time check can act during
                // the pause.
                QTest::qWait(gapMs);
            }
            device->write(chunks[i]);
            device->flush();
            if (i == 0 && gapMs < 0) {
                // The first chunk is read and its packet's clock starts; then the
                // rest is written and the program blocks before it reads it.
                QTRY_VERIFY(transport.hasIncompleteMessage());
            }
        }
        if (gapMs < 0) {
            // Blocks the thread that also runs the transport, so no event is handled. On waking,
            // the limit has passed but the rest of the packet is already waiting in the socket; it
            // must be read before the packet is judged stuck.
            QThread::msleep(static_cast<unsigned long>(-gapMs));
        }
        QTRY_COMPARE(received.size(), messages);
        // Checked after the messages have arrived, so a close that came first would show up here.
        QCOMPARE(events.disconnected, 0);
        QVERIFY(transport.isConnected());
    }

    // A listener that refuses a message (here a binary controller handed a JSON
    // line) is logged; the socket handler goes on delivering.
    void refusingListenerDoesNotStopDelivery() {
        test::LogCapture logs;
        Peer peer;
        auto transport = jsonTransport(peer);
        AppDiagnostics diagnostics;
        auto controller = EtV1TransportController::forTcp(&diagnostics);
        // Connects the transport's messages to the controller; the result is kept in a variable so
        // that the wiring lasts for the test.
        const auto wiring = wireTransport(*transport, *controller);
        QList<DeviceDataPacketPtr> received;
        const auto listening =
            transport->packets().listen([&](const DeviceDataPacketPtr& p) { received << p; });
        test::TransportEvents events;
        test::runTask(events.connect(*transport));
        QTcpSocket* device = peer.accept();
        QVERIFY(device);
        device->write("{\"n\":1}\r{\"n\":2}\r");
        // The second listener gets both messages although the controller refuses each of them.
        QTRY_COMPARE(received.size(), 2);
        // Two lines, one per message: after the first refusal the controller is still being handed
        // messages.
        QCOMPARE(test::LogCapture::countStartingWith(
                     "Dropped a message that the controller refused: EtV1TransportController "
                     "supports only IPDeviceDataPacket"),
                 2);
        QVERIFY(transport->isConnected());
    }
};

// Supplies the main function with the application object that sockets and timers need for their
// events.
QTEST_MAIN(TestTcpTransport)
#include "test_tcp_transport.moc"
