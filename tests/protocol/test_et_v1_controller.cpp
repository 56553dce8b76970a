/*
 * Drives the controller without a network: requests go in through sendRequest, initialize or
 * close, the encoded bytes are collected from outgoingBytes, and device packets are pushed back
 * through handlePacket. Harness wires this up; its answerEach callback replies to requests that a
 * multi-step call sends by itself. An answer counts only if a request is already waiting, so the
 * tests start the task first, deliver second and run the task last. Data packets take a separate
 * path, into the diagnostics capture and the shots stream. LogCapture lets the tests compare the
 * log lines left behind.
 */
#include <QCoro/QCoroTask>
#include <QTest>
#include <QTimer>

#include "core/failures.h"
#include "protocol/et_v1_transport_controller.h"
#include "transport/async_wait.h"
#include "transport/log_capture.h"

using namespace tavik;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// Returns the TCP or the datagram alternative of EtV1Header with the same field values, so a table
// row can switch the framing with one bool. Fields not set here, such as the datagram id, keep
// their defaults.
EtV1Header header(bool tcp, IpPacketType type, quint8 requestType, quint8 code, quint16 length,
                  quint8 result = 0) {
    if (tcp) {
        EtV1TcpHeader h;
        h.type = type;
        h.requestType = requestType;
        h.code = code;
        h.length = length;
        h.result = result;
        return h;
    }
    EtV1DatagramHeader h;
    h.type = type;
    h.requestType = requestType;
    h.code = code;
    h.length = length;
    h.result = result;
    return h;
}

// A controller whose outgoing bytes are collected instead of sent.
struct Harness {
    // Requests are encoded as TCP blocks whichever header type a test later uses for the answer.
    // The short default timeout lets a test whose answer goes missing fail after 200 ms instead of
    // hanging.
    explicit Harness(std::optional<int> timeoutMs = 200)
        : controller(&encodeTcpRequest, timeoutMs, &diagnostics, AccessLevelKey{}) {
        outgoing = controller.outgoingBytes().listen([this](const QByteArray& bytes) {
            sent << bytes;
            if (answerEach) {
                // The reply waits for the next turn of the event loop. Delivered directly from
                // this listener, it would arrive while the request is still being sent, possibly
                // before anything waits for it, and would then be lost.
                QTimer::singleShot(0, [this] { answerEach(); });
            }
        });
    }

    void deliver(const EtV1Header& h, const QByteArray& payload = {}) {
        controller.handlePacket(std::make_shared<IPDeviceDataPacket>(h, payload));
    }

    // Member order matters. The controller is given the address of diagnostics, so diagnostics is
    // built first and destroyed after it; outgoing comes last, so the listener, which uses sent
    // and answerEach, is dropped before either of them goes away.
    AppDiagnostics diagnostics{QStringLiteral("26.3.0"), QStringLiteral("build")};
    EtV1TransportController controller;
    QList<QByteArray> sent;
    std::function<void()> answerEach;
    Subscription outgoing;
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests build their own controller, so no pending request or subscription
// carries over to the next.
class TestEtV1Controller : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With no listener on outgoingBytes the request fails at once. The zero buffered count
    // matters: a request kept in the stream would go out late, to whichever transport connected
    // next.
    void sendRequestWithoutTransport() {
        test::LogCapture logs;
        AppDiagnostics diagnostics;
        auto controller = EtV1TransportController::forTcp(&diagnostics);
        auto task = controller->sendRequest(request81());
        QCOMPARE(test::failureText<TransportNotConnected>(task),
                 QStringLiteral("TransportNotConnected"));
        QCOMPARE(test::LogCapture::countStartingWith("Sending request"), 0);
        QCOMPARE(controller->outgoingBytes().buffered(), 0u);
    }

    void firstAnswerIsTaken() {
        test::LogCapture logs;
        Harness h;
        auto task = h.controller.sendRequest(accessLevelReadRequest());
        QCOMPARE(h.sent, QList<QByteArray>{hex("80B5800000000400")});
        // sendRequest has already sent and begun waiting when it returns its task, so both answers
        // can be delivered before the task is run. The second differs in result (9) and payload,
        // so taking it by mistake would show in the checks below.
        h.deliver(header(true, IpPacketType::cmdAnswer, 0x80, 0xB5, 4), hex("78563412"));
        h.deliver(header(true, IpPacketType::cmdAnswer, 0x80, 0xB5, 4, 9), hex("00000000"));
        const DeviceRequest answered = test::runTask(task);
        QCOMPARE(answered.result, 0);
        QVERIFY(answered.succeeded);
        QCOMPARE(answered.buffer, std::optional<QByteArray>(hex("78563412")));
        // The challenge is read little-endian: bytes 78 56 34 12 give 0x12345678.
        QCOMPARE(accessLevelChallenge(answered), 0x12345678u);
        QCOMPARE(test::LogCapture::countStartingWith("invalid"), 0);
        QCOMPARE(test::LogCapture::countStartingWith("unexpected"), 0);
        QCOMPARE(test::LogCapture::countStartingWith("Received answer to request "), 1);
    }

    // Each row spoils at most one field of the answer to request 0x81 (129), which expects length
    // 0. The log text is matched exactly, including the missing space before "expected". A
    // requestType without 0x80 is reported for a TCP header but not for a datagram header.
    void answerChecksOnlyLog_data() {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<int>("requestType");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("TCP requestType without 0x80")
            << true << 0x00 << 0x81 << 0 << QStringList{"invalid answer requestType 0"};
        QTest::newRow("datagram requestType is not checked")
            << false << 0x00 << 0x81 << 0 << QStringList{};
        QTest::newRow("other code") << true << 0x80 << 0x82 << 0
                                    << QStringList{"invalid answer to request 130expected 129"};
        QTest::newRow("other length")
            << false << 0x80 << 0x81 << 2
            << QStringList{"unexpected request answer length 2expected 0"};
    }

    // A mismatch is logged but does not reject the answer: the task still completes with the
    // delivered result 5 and payload. The code stays that of the request, 0x81, even in the row
    // whose answer carries 0x82.
    void answerChecksOnlyLog() {
        QFETCH(bool, tcp);
        QFETCH(int, requestType);
        QFETCH(int, code);
        QFETCH(int, length);
        QFETCH(QStringList, lines);
        test::LogCapture logs;
        Harness h;
        auto task = h.controller.sendRequest(request81());
        h.deliver(header(tcp, IpPacketType::cmdAnswer, quint8(requestType), quint8(code),
                         quint16(length), 5),
                  QByteArray(length, 'x'));
        const DeviceRequest answered = test::runTask(task);
        QCOMPARE(answered.code, 0x81);
        QCOMPARE(answered.result, 5);
        QCOMPARE(answered.buffer->size(), length);
        // Other lines, such as the one for a received answer, are also logged, so the check lines
        // are picked out by prefix before comparing.
        QStringList checks;
        for (const QString& line : test::LogCapture::lines()) {
            if (line.startsWith("invalid") || line.startsWith("unexpected")) {
                checks << line;
            }
        }
        QCOMPARE(checks, lines);
    }

    // Answers are not kept for a later request. The one delivered here matches request 0x81 in
    // every field, yet the request sent after it still runs into its 200 ms timeout.
    void answerWhileNobodyWaitsIsLost() {
        test::LogCapture logs;
        Harness h(200);
        h.deliver(header(true, IpPacketType::cmdAnswer, 0x80, 0x81, 0));
        auto task = h.controller.sendRequest(request81());
        QCOMPARE(test::failureText<TimeoutFailure>(task),
                 QStringLiteral("DeviceRequest timed out 200 msec"));
        QVERIFY(test::LogCapture::has("DeviceRequest timed out 200 msec"));
    }

    // Sends one packet of each remaining kind through handlePacket. Events pass silently, debug
    // and cmd packets are logged as unknown, and an answer reaches the answers stream even though
    // no request is pending.
    void dispatch() {
        test::LogCapture logs;
        Harness h;
        int answers = 0;
        const auto listening =
            h.controller.answers().listen([&](const DeviceDataPacketPtr&) { ++answers; });

        h.deliver(header(true, IpPacketType::event, 0, 7, 2), hex("0102"));
        QCOMPARE(answers, 0);
        QVERIFY(test::LogCapture::lines().isEmpty());

        h.deliver(header(true, IpPacketType::debug, 0, 7, 3), hex("010203"));
        h.deliver(header(false, IpPacketType::cmd, 0, 7, 0));
        QCOMPARE(test::LogCapture::lines(),
                 QStringList({"unknown ip packet type IpPacketType.debug length 3",
                              "unknown ip packet type IpPacketType.cmd length 0"}));

        h.deliver(header(false, IpPacketType::cmdAnswer, 0x80, 0x81, 0));
        QCOMPARE(answers, 1);
        // Still empty after an event, a debug, a cmd and an answer packet: the capture takes data
        // packets, not everything that arrives.
        QCOMPARE(h.diagnostics.capturedBytes(), QByteArray());

        const auto json = std::make_shared<JsonDeviceDataPacket>(nlohmann::json::object());
        QString failure;
        try {
            h.controller.handlePacket(json);
        } catch (const ArgumentError& error) {
            failure = error.text();
        }
        QCOMPARE(failure,
                 QStringLiteral("EtV1TransportController supports only IPDeviceDataPacket"));
    }

    void dataPackets_data() {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("published");
        QTest::addColumn<QString>("logPrefix");
        // Four little-endian 32-bit fields: a first word that EtShot does not hold, time 0x10 =
        // 16, then the floats 0x3F800000 = 1.0 and 0xC0000000 = -2.0.
        const QByteArray shot =
            hex("00000000"
                "10000000"
                "0000803F"
                "000000C0");
        QTest::newRow("TCP shot") << true << 2 << shot << true << QString();
        QTest::newRow("UDP shot") << false << 2 << shot << true << QString();
        QTest::newRow("shot of 20 bytes")
            << true << 2 << shot + hex("01020304") << true << QString();
        // Code 2 marks a shot and code 1 does not. Neither the code 1 rows nor the 15-byte shot,
        // one byte short, may publish anything, but their bytes are still captured.
        QTest::newRow("capture") << true << 1 << hex("0102030405") << false
                                 << "Skip non-shot data message ";
        QTest::newRow("UDP capture")
            << false << 1 << hex("01") << false << "Skip non-shot data message ";
        QTest::newRow("shot payload of 15 bytes") << false << 2 << shot.left(15) << false
                                                  << "Dropping a shot packet with 15 payload bytes";
    }

    // Every data packet is captured, header as received then payload; only
    // whole shots are published.
    void dataPackets() {
        QFETCH(bool, tcp);
        QFETCH(int, code);
        QFETCH(QByteArray, payload);
        QFETCH(bool, published);
        QFETCH(QString, logPrefix);
        test::LogCapture logs;
        Harness h;
        QList<EtShot> shots;
        const auto listening = h.controller.shots().listen([&](const EtShot& s) { shots << s; });
        const EtV1Header head =
            header(tcp, IpPacketType::data, 0, quint8(code), quint16(payload.size()));
        h.deliver(head, payload);

        const QByteArray headerBytes =
            std::visit([](const auto& x) { return x.serialize(); }, head);
        QCOMPARE(headerBytes.size(), tcp ? 8 : 10);
        QCOMPARE(h.diagnostics.capturedBytes(), headerBytes + payload);
        QCOMPARE(shots.size(), published ? 1 : 0);
        if (published) {
            QCOMPARE(shots.front(), (EtShot{16, 1.0, -2.0}));
        }
        // Rows that publish a shot leave the prefix empty, and for them the log is not checked.
        if (!logPrefix.isEmpty()) {
            QCOMPARE(test::LogCapture::countStartingWith(logPrefix), 1);
        }
    }

    // The first request is answered with 2 bytes where the challenge needs 4. The wrong length
    // alone would only be logged; reading the challenge is what throws. As answerEach would reply
    // to a further request too, a sent count of 1 shows that no response was computed from the bad
    // challenge.
    void handshakeStopsOnShortChallenge() {
        test::LogCapture logs;
        Harness h;
        h.answerEach = [&h] {
            h.deliver(header(true, IpPacketType::cmdAnswer, 0x80, 0xB5, 2), hex("7856"));
        };
        auto task = h.controller.initialize();
        QCOMPARE(test::failureText<ArgumentError>(task),
                 QStringLiteral("Request value buffer size: 2"));
        QCOMPARE(h.sent.size(), 1);
    }

    // close sends one request and takes its answer, which answerEach supplies once the event loop
    // runs.
    void closeSendsRequest81() {
        Harness h;
        h.answerEach = [&h] { h.deliver(header(true, IpPacketType::cmdAnswer, 0x80, 0x81, 0)); };
        auto task = h.controller.close();
        test::runTask(task);
        QCOMPARE(h.sent, QList<QByteArray>{hex("0081FFFF00000000")});
    }
};

// QTEST_MAIN creates the application object whose event loop the timers and tasks rely on. The
// .moc include is needed because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestEtV1Controller)
#include "test_et_v1_controller.moc"
