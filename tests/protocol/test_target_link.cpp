// The program's side of the target link (transport, controller, request
// engine) against the simulated target, over TCP and UDP on loopback.

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

#include "protocol/et_v1_datagram_decoder.h"
#include "protocol/et_v1_stream_framer.h"
#include "protocol/et_v1_transport_controller.h"
#include "simulator/shot_scheduler.h"
#include "simulator/target_role.h"
#include "simulator/target_simulator.h"
#include "transport/async_wait.h"
#include "transport/log_capture.h"
#include "transport/tcp_transport.h"
#include "transport/transport_events.h"
#include "transport/udp_transport.h"

using namespace tavik;

namespace {

// The foreign sender in badInput() binds a different loopback address, and the two must stay
// different for that case to mean anything.
const QHostAddress kLoopback(QHostAddress::LocalHost);

// fromHex reads two digits per byte, so "1000" becomes the bytes 10 and 00. Callers split their
// literals at field borders for reading only.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// Must differ from the key that buildAccessLevelKey() returns, or wrongKeyIsRefused() would see
// its response accepted. It is also the expected result of the key option test at the end.
const AccessLevelKey kOtherKey{{0x11111111, 0x22222222, 0x33333333, 0x44444444}};

// A simulated target and the program's transport and controller for it,
// wired the way a device wires them.
struct Link {
    // The target starts first because the transport needs its port. Without a given time-out the
    // controller uses its own, which timeouts() measures; requestTimeoutMs is passed on for TCP
    // only and has no effect on a UDP link.
    explicit Link(bool tcp, AccessLevelKey targetKey = buildAccessLevelKey(),
                  std::optional<int> requestTimeoutMs = std::nullopt)
        : tcp(tcp) {
        sim::TargetSimulatorConfig config;
        config.key = targetKey;
        target = std::make_unique<sim::TargetSimulator>(config);
        target->start();
        if (tcp) {
            transport = std::make_unique<TcpTransport>(kLoopback, target->tcpPort(),
                                                       std::make_unique<EtV1StreamFramer>());
            controller = std::make_unique<EtV1TransportController>(&encodeTcpRequest,
                                                                   requestTimeoutMs, &diagnostics);
        } else {
            transport = std::make_unique<UdpTransport>(kLoopback, target->udpPort(),
                                                       std::make_unique<EtV1DatagramDecoder>());
            controller = EtV1TransportController::forUdp(&diagnostics);
        }
        // The callback holds this, so a Link has to stay at the address where it was built.
        shotsListening = controller->shots().listen([this](const EtShot& shot) { shots << shot; });
        wiring = wireTransport(*transport, *controller);
    }

    // The client side can finish connecting before the target has counted it, so TCP waits for the
    // count to rise by one. UDP has no connection to count.
    void connect() {
        const int before = target->tcpClientCount();
        test::runTask(events.connect(*transport));
        if (tcp) {
            QTRY_COMPARE(target->tcpClientCount(), before + 1);
        }
    }

    void connectAndInitialize() {
        connect();
        test::runTask(controller->initialize());
    }

    bool tcp;
    // Declared before the controller, which keeps a pointer to it. Members are destroyed in
    // reverse order, so the subscriptions at the end go first, then controller, transport and
    // target, and the diagnostics last.
    AppDiagnostics diagnostics{QStringLiteral("26.3.0"), QStringLiteral("build")};
    std::unique_ptr<sim::TargetSimulator> target;
    std::unique_ptr<DeviceTransport> transport;
    std::unique_ptr<EtV1TransportController> controller;
    test::TransportEvents events;
    QList<EtShot> shots;
    Subscription shotsListening;
    // Clearing this list cancels the link between transport and controller while both still exist,
    // which notConnected() uses.
    std::vector<Subscription> wiring;
};

QByteArray encoded(bool tcp, const DeviceRequest& request) {
    return tcp ? encodeTcpRequest(request) : encodeUdpRequest(request);
}

void addLinkRows() {
    QTest::addColumn<bool>("tcp");
    QTest::newRow("TCP") << true;
    QTest::newRow("UDP") << false;
}

// Each word becomes eight lower-case digits, padded with zeros: 0x1f would give 0000001f. Callers
// search without regard to case.
QStringList keyTexts(const AccessLevelKey& key) {
    QStringList texts;
    for (const quint32 word : key.words) {
        texts << QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    }
    return texts;
}

// badInput() picks the transport from the enumerator, so a new TCP case must also be added to its
// condition there; otherwise it runs over UDP.
enum class BadInput {
    tcpUnknownType,
    tcpShortShot,
    udpShortDatagram,
    udpOverlongDatagram,
    udpUnknownType,
    udpForeignSender,
};

}  // namespace

Q_DECLARE_METATYPE(BadInput)

class TestTargetLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialization_data() { addLinkRows(); }

    // The handshake and the initialisation requests, byte for byte, in order;
    // the target accepts the response, and the key never reaches a log line.
    void initialization() {
        QFETCH(bool, tcp);
        test::LogCapture logs;
        Link link(tcp);
        link.connectAndInitialize();

        const auto& requests = link.target->requests();
        // Two requests for the handshake, a read and a write, and three for the initialisation:
        // 81, 80 and 84.
        QCOMPARE(requests.size(), 5);
        QCOMPARE(requests[0].bytes, encoded(tcp, accessLevelReadRequest()));
        // Checked before the next line, which reads four bytes through a raw pointer. The expected
        // write is rebuilt from the value the target received, so that comparison covers only the
        // encoding; that the value is the right response shows in accessGranted() below.
        QCOMPARE(requests[1].data.size(), 4);
        QCOMPARE(requests[1].bytes, encoded(tcp, accessLevelWriteRequest(qFromLittleEndian<quint32>(
                                                     requests[1].data.constData()))));
        QCOMPARE(requests[2].bytes, encoded(tcp, request81()));
        QCOMPARE(requests[3].bytes, encoded(tcp, request80()));
        QCOMPARE(requests[4].bytes, encoded(tcp, request84()));
        if (!tcp) {
            // The header's length field says 12 in a datagram of 18 bytes, so it does not count
            // the whole datagram.
            QCOMPARE(requests[0].bytes.size(), 18);
            QCOMPARE(EtV1DatagramHeader::parse(requests[0].bytes).length, 12);
        }
        QCOMPARE(link.target->accessGranted(), 1);
        QCOMPARE(link.target->accessRefused(), 0);
        QCOMPARE(test::LogCapture::countStartingWith("Sending request to transport: "), 5);
        QCOMPARE(test::LogCapture::countStartingWith("Received answer to request "), 5);

        // The words are searched one by one, so a line holding just a quarter of the key fails as
        // well.
        const QStringList secret = keyTexts(buildAccessLevelKey());
        for (const QString& line : test::LogCapture::lines()) {
            for (const QString& word : secret) {
                QVERIFY2(!line.contains(word, Qt::CaseInsensitive), qPrintable(line));
            }
        }
    }

    void wrongKeyIsRefused_data() { addLinkRows(); }

    // The program does not read the write's result byte; the target refuses
    // the response and sends it no data.
    void wrongKeyIsRefused() {
        QFETCH(bool, tcp);
        test::LogCapture logs;
        // The other key goes to the target; the program's side keeps its built-in one.
        // initialize() still ends normally, so the refusal shows only in the target's counters and
        // in sendShot() returning 0 instead of 1.
        Link link(tcp, kOtherKey);
        link.connectAndInitialize();
        QCOMPARE(link.target->accessGranted(), 0);
        QCOMPARE(link.target->accessRefused(), 1);
        QCOMPARE(link.target->sendShot(EtShot{1, 0.0, 0.0}), 0);
    }

    void shotsAndCaptures_data() { addLinkRows(); }

    void shotsAndCaptures() {
        QFETCH(bool, tcp);
        test::LogCapture logs;
        Link link(tcp);
        link.connectAndInitialize();

        QCOMPARE(link.target->sendShot(EtShot{16, 1.0, -2.0}), 1);
        QTRY_COMPARE(link.shots.size(), 1);
        QCOMPARE(link.shots.front(), (EtShot{16, 1.0, -2.0}));
        // Four zero bytes, then 16 as a little-endian 32-bit integer, then 1.0 and -2.0 as
        // little-endian 32-bit floats: 16 bytes in all.
        const QByteArray payload =
            hex("00000000"
                "10000000"
                "0000803F"
                "000000C0");
        // Both headers end in the payload length, 1000 for 16 in little-endian order. The capture
        // headers below differ in the byte 02, which becomes 01, and in the length, 0300 for the
        // three bytes of "cap".
        const QByteArray header = tcp ? hex("0000100000021000")
                                      : hex("00000000"
                                            "10000200"
                                            "1000");
        // Header and payload are both captured. Comparing hex text makes a mismatch readable in
        // the test output.
        QCOMPARE(link.diagnostics.capturedBytes().toHex(), (header + payload).toHex());

        QCOMPARE(link.target->sendCapture("cap"), 1);
        const QByteArray captureHeader = tcp ? hex("0000100000010300")
                                             : hex("00000000"
                                                   "10000100"
                                                   "0300");
        // A capture packet raises no shot to wait for, so this polls the diagnostics. Only once it
        // has arrived does the unchanged shot count below prove anything.
        QTRY_COMPARE(link.diagnostics.capturedBytes().toHex(),
                     (header + payload + captureHeader + "cap").toHex());
        QCOMPARE(link.shots.size(), 1);
        QCOMPARE(test::LogCapture::countStartingWith("Skip non-shot data message "), 1);
    }

    void timeouts_data() {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("UDP") << false << 1000;
        QTest::newRow("TCP") << true << 5000;
    }

    void timeouts() {
        QFETCH(bool, tcp);
        QFETCH(int, timeoutMs);
        test::LogCapture logs;
        Link link(tcp);
        link.connect();
        link.target->setFault(sim::Fault{sim::Fault::Kind::silent, 0, std::nullopt});
        // Started before the request is sent, so the measured time cannot come out shorter than
        // the request's own wait. The lower bound is 950 ms for UDP and 4750 ms for TCP.
        QElapsedTimer clock;
        clock.start();
        auto task = link.controller->sendRequest(request81());
        const QString text = test::failureText<TimeoutFailure>(task);
        const QString expected = QStringLiteral("DeviceRequest timed out %1 msec").arg(timeoutMs);
        QCOMPARE(text, expected);
        // Qt's coarse timers may fire up to 5 % early.
        QVERIFY(clock.elapsed() >= timeoutMs * 95 / 100);
        QVERIFY(test::LogCapture::has(expected));
        // One recorded request shows that it did reach the target and was not sent again after the
        // time-out.
        QCOMPARE(link.target->requests().size(), 1);
    }

    void notConnected_data() { addLinkRows(); }

    // Once the device has cancelled the wiring (the connection ended), a request
    // fails at once and nothing reaches the target.
    void notConnected() {
        QFETCH(bool, tcp);
        Link link(tcp);
        link.connect();
        link.wiring.clear();
        auto task = link.controller->sendRequest(request81());
        QCOMPARE(test::failureText<TransportNotConnected>(task),
                 QStringLiteral("TransportNotConnected"));
        // Gives a request that was sent by mistake time to arrive; checked at once, the zero could
        // merely mean too early.
        QTest::qWait(100);
        QCOMPARE(link.target->requests().size(), 0);
    }

    void faultyAnswers_data() { addLinkRows(); }

    void faultyAnswers() {
        QFETCH(bool, tcp);
        test::LogCapture logs;
        Link link(tcp);
        link.connect();

        // Another code is logged, and the answer is still taken.
        link.target->setFault(sim::Fault{sim::Fault::Kind::wrongCode, 0, quint8(0x81)});
        // 0x81 is 129, and the faulty answer carries 130. The returned request keeps its own code
        // and still counts as succeeded.
        const DeviceRequest answered = test::runTask(link.controller->sendRequest(request81()));
        QCOMPARE(answered.code, 0x81);
        QVERIFY(answered.succeeded);
        QVERIFY(test::LogCapture::has("invalid answer to request 130expected 129"));

        // A late answer within the time-out is fine.
        link.target->setFault(sim::Fault{sim::Fault::Kind::delay, 300, std::nullopt});
        // The delay of 300 ms lies below both time-outs, 1000 ms for UDP and 5000 ms for TCP.
        QVERIFY(test::runTask(link.controller->sendRequest(request80())).succeeded);

        // A challenge of 6 bytes ends the handshake and the initialisation.
        link.target->setFault(sim::Fault{sim::Fault::Kind::wrongLength, 0, kAccessLevelCode});
        auto init = link.controller->initialize();
        QCOMPARE(test::failureText<ArgumentError>(init),
                 QStringLiteral("Request value buffer size: 6"));
        QVERIFY(test::LogCapture::has("unexpected request answer length 6expected 4"));
        // Neither counter moved, so no response was judged: the handshake stopped after the
        // challenge and before the write.
        QCOMPARE(link.target->accessGranted() + link.target->accessRefused(), 0);
    }

    // The target closes instead of answering: the transport reports the end and
    // the request runs into its time-out.
    void targetClosesInsteadOfAnswering() {
        test::LogCapture logs;
        // The time-out of 500 ms spares the test the usual 5 seconds. The fault is set after
        // connecting, so it meets only the request below.
        Link link(true, buildAccessLevelKey(), 500);
        link.connect();
        link.target->setFault(sim::Fault{sim::Fault::Kind::close, 0, std::nullopt});
        auto task = link.controller->sendRequest(request81());
        QCOMPARE(test::failureText<TimeoutFailure>(task),
                 QStringLiteral("DeviceRequest timed out 500 msec"));
        QTRY_COMPARE(link.events.disconnected, 1);
        QVERIFY(!link.transport->isConnected());
    }

    void badInput_data() {
        QTest::addColumn<BadInput>("input");
        QTest::addColumn<QString>("logLine");
        // The expected text stops at the colon, since the port differs from run to run.
        QTest::newRow("TCP header with an unknown type")
            << BadInput::tcpUnknownType << "Closing the connection to 127.0.0.1:";
        QTest::newRow("TCP shot payload of 8 bytes")
            << BadInput::tcpShortShot << "Dropping a shot packet with 8 payload bytes";
        // One byte short of the 10-byte datagram header. The empty text makes badInput() skip the
        // log check for this row.
        QTest::newRow("datagram of 9 bytes") << BadInput::udpShortDatagram << QString();
        QTest::newRow("datagram declaring more payload than it holds")
            << BadInput::udpOverlongDatagram
            << "Dropping a datagram that declares 16 payload bytes but holds 2";
        QTest::newRow("datagram with an unknown type")
            << BadInput::udpUnknownType << "Dropping a datagram with the wrong packet type 0x55";
        QTest::newRow("shot datagram from another host")
            << BadInput::udpForeignSender << "Dropping a datagram from 127.0.0.2";
    }

    // Every bad input is dropped without a failure leaving a handler, and the
    // next good shot still arrives (over TCP after the reconnection that the
    // device manager would make).
    void badInput() {
        QFETCH(BadInput, input);
        QFETCH(QString, logLine);
        test::LogCapture logs;
        const bool tcp = input == BadInput::tcpUnknownType || input == BadInput::tcpShortShot;
        Link link(tcp);
        link.connectAndInitialize();
        const EtShot good{42, 3.5, -1.25};
        // Declared outside the switch so that the socket stays open until the end of the test,
        // while its datagram is on the way.
        QUdpSocket foreign;

        switch (input) {
            case BadInput::tcpUnknownType:
                QCOMPARE(link.target->sendRawTcp(hex("0000550000020400"
                                                     "01020304")),
                         1);
                QTRY_COMPARE(link.events.disconnected, 1);
                // connect() waits for the client count it finds plus one. If the old client were
                // still counted, it would wait for 2, while the count would drop to 0 and only
                // come back to 1.
                QTRY_COMPARE(link.target->tcpClientCount(), 0);
                link.connectAndInitialize();
                break;
            case BadInput::tcpShortShot:
                // Half of the 16 bytes a shot needs. Only the packet is dropped: the connection
                // stays up, and the good shot goes over it without a new handshake.
                QCOMPARE(link.target->sendData(2, hex("0000000010000000")), 1);
                break;
            case BadInput::udpShortDatagram:
                QCOMPARE(link.target->sendRawDatagram(hex("000000001002000000")), 1);
                break;
            case BadInput::udpOverlongDatagram:
                QCOMPARE(link.target->sendRawDatagram(hex("00000000"
                                                          "10000200"
                                                          "1000"
                                                          "ABCD")),
                         1);
                break;
            case BadInput::udpUnknownType:
                // The declared length of 0 matches the missing payload, so the type byte 55 in
                // place of 10 is the only thing wrong.
                QCOMPARE(link.target->sendRawDatagram(hex("00000000"
                                                          "55000200"
                                                          "0000")),
                         1);
                break;
            case BadInput::udpForeignSender: {
                QVERIFY(foreign.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
                // The cast holds because this case always builds a UDP link. The local port is
                // needed to aim the datagram at the program's own socket.
                const auto& udp = static_cast<const UdpTransport&>(*link.transport);
                // A well-formed shot whose sender is its only flaw. Its values differ from those
                // of the good shot, so it would show up in the final list.
                foreign.writeDatagram(hex("00000000"
                                          "10000200"
                                          "1000") +
                                          encodeShotPayload(EtShot{7, 9.0, 9.0}),
                                      kLoopback, udp.localPort());
                break;
            }
        }
        QCOMPARE(link.target->sendShot(good), 1);
        QTRY_COMPARE(link.shots.size(), 1);
        // Leaves time for a wrongly accepted shot to turn up after the good one; the whole list is
        // then compared, not just its size.
        QTest::qWait(50);
        QCOMPARE(link.shots, QList<EtShot>{good});
        if (!logLine.isEmpty()) {
            QCOMPARE(test::LogCapture::countStartingWith(logLine), 1);
        }
    }

    // The simulator's scheduled shots wait for a peer that passed the
    // handshake, then come in the scripted order followed by random ones,
    // with a capture packet after every second shot.
    void scheduledShots() {
        test::LogCapture logs;
        Link link(true);
        sim::ShotPlan plan;
        // Two scripted shots and one random one make three. With a capture after every second
        // shot, exactly one capture packet is due.
        plan.scripted = {QPointF(1.0, 2.0), QPointF(-3.5, 4.25)};
        plan.randomCount = 1;
        plan.intervalMs = 20;
        plan.captureEvery = 2;
        sim::ShotScheduler scheduler(*link.target, plan);
        QSignalSpy finished(&scheduler, &sim::ShotScheduler::finished);
        scheduler.start();
        // Ten intervals of 20 ms pass without any peer, and still no shot may have been fired.
        QTest::qWait(200);
        QCOMPARE(scheduler.fired(), 0);

        link.connectAndInitialize();
        QTRY_COMPARE(finished.size(), 1);
        // The scheduler can finish while the last packets are still on their way, so the shots are
        // waited for separately.
        QTRY_COMPARE(link.shots.size(), 3);
        // Exact comparison works because the scripted coordinates, such as -3.5 and 4.25, have
        // exact 32-bit float forms and survive the trip unchanged.
        QCOMPARE(link.shots[0].x, 1.0);
        QCOMPARE(link.shots[0].y, 2.0);
        QCOMPARE(link.shots[1].x, -3.5);
        QCOMPARE(link.shots[1].y, 4.25);
        QVERIFY(link.shots[0].time <= link.shots[1].time);
        QVERIFY(link.shots[1].time <= link.shots[2].time);
        QTRY_COMPARE(test::LogCapture::countStartingWith("Skip non-shot data message "), 1);
    }

    // The simulator's options offer the key without showing the built-in one,
    // and a wrong key text is not repeated in the error.
    void simulatorKeyIsNeverShown() {
        sim::TargetRole role;
        QCommandLineParser parser;
        role.addOptions(parser);
        const QString help = parser.helpText();
        QVERIFY(help.contains(QStringLiteral("--key")));
        for (const QString& word : keyTexts(buildAccessLevelKey())) {
            QVERIFY(!help.contains(word, Qt::CaseInsensitive));
        }

        // The length of 32 is right and only the last two characters are not hexadecimal, so the
        // digit check has to catch it, not a length check.
        const QString wrong = QStringLiteral("0123456789abcdefFEDCBA98765432zz");
        // The command line parser takes any text as the value; the key is checked later, in
        // role.parse().
        QVERIFY(parser.parse({QStringLiteral("tavik-sim"), QStringLiteral("--key"), wrong}));
        QString error;
        try {
            (void)role.parse(parser, QStringLiteral("127.0.0.1"));
        } catch (const std::runtime_error& failure) {
            error = QString::fromUtf8(failure.what());
        }
        // Comparing the whole message proves that the rejected text is not in it. If nothing was
        // thrown, error is still empty and this fails.
        QCOMPARE(error, QStringLiteral("--key must be 32 hexadecimal digits"));

        QVERIFY(parser.parse({QStringLiteral("tavik-sim"), QStringLiteral("--key"),
                              QStringLiteral("11111111222222223333333344444444")}));
        // Each group of eight digits becomes one key word, in the order written.
        QCOMPARE(role.parse(parser, QStringLiteral("127.0.0.1")).config.key, kOtherKey);
    }
};

// Creates the application object, which the sockets and timers used above need for their events.
QTEST_MAIN(TestTargetLink)
#include "test_target_link.moc"
