/*
 * Runs a UDP transport against a plain loopback socket that plays the device, checking both
 * directions of traffic, the filtering of incoming datagrams and the state after a disconnect. A
 * fixture binds the device socket, builds the transport for its port, subscribes to the packets
 * and connects, so each test begins with a live connection. Bytes the transport sends are read
 * straight from the device socket, while accepted datagrams pass through the decoder and end up as
 * payloads in the fixture's list. Arrival is asynchronous, so the tests poll for an expected
 * datagram instead of reading at once.
 */
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include "protocol/et_v1_datagram_decoder.h"
#include "transport/async_wait.h"
#include "transport/log_capture.h"
#include "transport/transport_events.h"
#include "transport/udp_transport.h"

using namespace tavik;

namespace {

const QHostAddress kDeviceAddress(QStringLiteral("127.0.0.1"));

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// The device at 127.0.0.1 and a transport connected to it.
struct Fixture {
    Fixture() {
        // Port 0 lets the system pick a free port, so the bind has to come before the transport is
        // built with device.localPort().
        QVERIFY(device.bind(kDeviceAddress, 0));
        transport = std::make_unique<UdpTransport>(kDeviceAddress, device.localPort(),
                                                   std::make_unique<EtV1DatagramDecoder>());
        // Subscribed before connecting, so that no early packet goes unheard. The callback
        // captures this, so the fixture must not be moved or copied.
        listening = transport->packets().listen([this](const DeviceDataPacketPtr& p) {
            received << dynamic_cast<const IPDeviceDataPacket&>(*p).payload().toByteArray();
        });
        test::runTask(events.connect(*transport));
    }

    QUdpSocket device;
    std::unique_ptr<UdpTransport> transport;
    test::TransportEvents events;
    QList<QByteArray> received;
    // Declared last and therefore destroyed first, before the list its callback appends to.
    Subscription listening;
};

}  // namespace

class TestUdpTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendAndReceive() {
        // Created before the fixture, because the set-up message checked below is logged while the
        // fixture is being built.
        test::LogCapture logs;
        Fixture f;
        QCOMPARE(f.events.connected, 1);
        QVERIFY(f.transport->localPort() != 0);
        const QString endpoint = "127.0.0.1:" + QString::number(f.device.localPort());
        QVERIFY(test::LogCapture::has("Setting up the UDP connection to " + endpoint + "..."));

        f.transport->send(hex("0081FFFF"));
        QTRY_VERIFY(f.device.hasPendingDatagrams());
        const QNetworkDatagram request = f.device.receiveDatagram();
        QCOMPARE(request.data(), hex("0081FFFF"));
        QCOMPARE(request.senderPort(), f.transport->localPort());
        QVERIFY(test::LogCapture::has("Data to " + endpoint + ". 4 bytes written"));

        // Ten header bytes precede the payload. The last two give its length, low byte first: 0400
        // is 4, and only the four bytes 11223344 reach the listener.
        f.device.writeDatagram(hex("00000000"
                                   "8080B500"
                                   "0400"
                                   "11223344"),
                               kDeviceAddress, f.transport->localPort());
        QTRY_COMPARE(f.received, QList<QByteArray>{hex("11223344")});
    }

    void datagramChecks_data() {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("fromDevicePort");
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");
        const QByteArray good =
            hex("00000000"
                "10000200"
                "0200"
                "ABCD");
        QTest::newRow("from the device") << "127.0.0.1" << true << good << true;
        // The sender is judged by its address, not its port, so this valid datagram passes.
        QTest::newRow("from the device's address, another port")
            << "127.0.0.1" << false << good << true;
        QTest::newRow("from another address") << "127.0.0.2" << false << good << false;
        // One byte short of the ten-byte header.
        QTest::newRow("9 bytes") << "127.0.0.1" << true << hex("000000001000020000") << false;
        // The length field 0800 declares 8 bytes, but only 2 follow.
        QTest::newRow("declares more payload than it holds") << "127.0.0.1" << true
                                                             << hex("00000000"
                                                                    "10000200"
                                                                    "0800"
                                                                    "ABCD")
                                                             << false;
        QTest::newRow("unknown type") << "127.0.0.1" << true
                                      << hex("00000000"
                                             "55000200"
                                             "0000")
                                      << false;
    }

    // Each candidate is followed by a marker from the device: once the marker
    // is in, the candidate has been handled.
    void datagramChecks() {
        QFETCH(QString, sender);
        QFETCH(bool, fromDevicePort);
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        test::LogCapture logs;
        Fixture f;
        QUdpSocket other;
        QUdpSocket* from = &f.device;
        if (!fromDevicePort) {
            QVERIFY(other.bind(QHostAddress(sender), 0));
            from = &other;
        }
        from->writeDatagram(datagram, kDeviceAddress, f.transport->localPort());
        const QByteArray marker =
            hex("00000000"
                "10000200"
                "0100"
                "EE");
        f.device.writeDatagram(marker, kDeviceAddress, f.transport->localPort());
        QTRY_VERIFY(!f.received.isEmpty() && f.received.back() == hex("EE"));
        // An accepted candidate leaves two entries, itself and the marker; a rejected one leaves
        // just the marker.
        QCOMPARE(f.received.size(), accepted ? 2 : 1);
        if (sender != QLatin1String("127.0.0.1")) {
            QCOMPARE(test::LogCapture::countStartingWith("Dropping a datagram from " + sender), 1);
        }
        // A rejected datagram is dropped without reaching the error callback.
        QVERIFY(f.events.errors.isEmpty());
    }

    void disconnectClosesTheSocket() {
        test::LogCapture logs;
        Fixture f;
        test::runTask(f.transport->disconnect());
        QVERIFY(!f.transport->isConnected());
        QCOMPARE(f.transport->localPort(), 0);
        f.transport->send(hex("0081FFFF"));
        // Absence cannot be polled for, so a fixed wait gives a stray datagram time to reach the
        // device socket, which is still bound.
        QTest::qWait(100);
        QVERIFY(!f.device.hasPendingDatagrams());
        QVERIFY(test::LogCapture::has("Disconnecting from 127.0.0.1:" +
                                      QString::number(f.device.localPort())));
    }
};

QTEST_MAIN(TestUdpTransport)
#include "test_udp_transport.moc"
