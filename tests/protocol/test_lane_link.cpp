/*
 * Drives a lane controller over a local TCP connection to a simulated lane server and checks the
 * records, answers and log lines that come out. A link wires transport to controller, connects,
 * and collects decoded records; initialize() then registers its lane, after which the server's
 * messages for that lane reach it. Since no record marks a dropped message, most message tests
 * send a known valid one last and compare the whole list once it has arrived. Command tests wait
 * on coroutine tasks instead, while the simulator changes the status, command name or delay of its
 * answers.
 */
#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QStringList>
#include <QTest>
#include <memory>

#include "core/failures.h"
#include "protocol/lane_transport_controller.h"
#include "simulator/lane_server.h"
#include "transport/json_line_framer.h"
#include "transport/log_capture.h"
#include "transport/tcp_transport.h"

using namespace tavik;
using namespace std::chrono_literals;

using DataRecords = std::vector<LaneDataRecord>;
using EventRecords = std::vector<LaneEventRecord>;
// QTest::addColumn() and QFETCH pass values through the meta-type system, so both list types have
// to be declared to it. The macro specializes a Qt template and must stay outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(DataRecords)
Q_DECLARE_METATYPE(EventRecords)

namespace {

// An upper limit for polling, not a delay: the QTRY macros go on as soon as their condition holds.
constexpr int kWaitMs = 5000;
// The raw JSON lines and the defaults of shot() and session() spell this lane as a literal 2, so a
// change here has to be made there too.
constexpr std::int64_t kLane = 2;

// QCoro::waitFor never returns when the task fails; this one rethrows the failure.
template <typename T>
T finish(QCoro::Task<T> task) {
    std::exception_ptr error;
    // The task goes in as a parameter, not as a capture: parameters are moved into the coroutine
    // frame, while captures would live only in the lambda object. The reference to error stays
    // valid because waitFor() blocks until the coroutine has ended.
    auto guarded = [](QCoro::Task<T> inner,
                      std::exception_ptr& out) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(inner);
        } catch (const std::exception&) {
            // Kept instead of thrown on, so that the guarding task itself ends normally and
            // waitFor() returns.
            out = std::current_exception();
        }
        co_return std::nullopt;
    };
    std::optional<T> result = QCoro::waitFor(guarded(std::move(task), error));
    if (error) {
        std::rethrow_exception(error);
    }
    // The outer optional is empty only when error was set, and that case has already thrown. If T
    // is itself an optional, as for lane queries, an empty T arrives here as a filled outer
    // optional, so "no lanes" and "failed" stay apart.
    return std::move(*result);
}

// A separate overload because std::optional<void> does not exist; error alone tells whether the
// task failed.
void finish(QCoro::Task<void> task) {
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<void> inner, std::exception_ptr& out) -> QCoro::Task<void> {
        try {
            co_await std::move(inner);
        } catch (const std::exception&) {
            out = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), error));
    if (error) {
        std::rethrow_exception(error);
    }
}

bool logged(const QString& line) {
    return test::LogCapture::has(line);
}

// For log lines that continue with the packet's own text, which the tests do not spell out.
bool loggedPrefix(const QString& prefix) {
    return test::LogCapture::countStartingWith(prefix) > 0;
}

QString describe(const LaneDataRecord& record) {
    if (const auto* shot = std::get_if<LaneShotRecord>(&record)) {
        return shot->toString();
    }
    // Relies on a record being either a shot or a session: with another alternative in the
    // variant, std::get would throw std::bad_variant_access here.
    const auto& session = std::get<LaneSessionRecord>(record);
    return toString(session.operation) +
           QStringLiteral("(bib %1, %2 %3)").arg(session.bib).arg(session.name, session.surname);
}

// Text for QVERIFY2, so that a failed comparison shows what was received and not only that the
// lists differ.
QString describe(const DataRecords& records) {
    QStringList parts;
    for (const auto& record : records) {
        parts.append(describe(record));
    }
    return parts.join(QStringLiteral("; "));
}

// The lane is not part of the text, so records that differ only in their lane print alike.
QString describe(const EventRecords& records) {
    QStringList parts;
    for (const auto& record : records) {
        parts.append(toString(record.kind) + QLatin1Char(' ') + record.targetUuid);
    }
    return parts.join(QStringLiteral("; "));
}

// Builds an expected record. The number is the one in the record, which is one above the Index on
// the wire: Index 0 gives number 1. An empty optional stands for a field that the message lacked
// or sent as null.
LaneShotRecord shot(std::int64_t number, std::int64_t time, std::optional<double> x = std::nullopt,
                    std::optional<double> y = std::nullopt,
                    std::optional<double> score = std::nullopt,
                    std::optional<bool> innerTen = std::nullopt,
                    std::optional<std::int64_t> direction = std::nullopt, std::int64_t lane = 2) {
    return LaneShotRecord{number, time, x, y, score, innerTen, direction, lane};
}

// The defaults, bib 0 and empty names, are what a decoded record holds for operations that carry
// no shooter.
LaneSessionRecord session(SessionOperationType operation, std::int64_t bib = 0,
                          const QString& name = {}, const QString& surname = {},
                          std::int64_t lane = 2) {
    return LaneSessionRecord{operation, bib, name, surname, lane};
}

// A shot that ends every data case: once it is here, everything sent before it was handled.
const QByteArray kSentinelShot =
    R"({"Type":"Data","Data":"Shot","Index":98,"Time":0,"Relay":1,"Phase":0,"Lane":2})"
    "\r";
// Index 98 becomes number 99. No data row uses that index, so waiting for this record cannot be
// satisfied by the message under test.
const LaneShotRecord kSentinelRecord = shot(99, 0);
// The same marker for events. It is recognized by its uuid, which no event row uses.
const QByteArray kSentinelEvent =
    R"({"Type":"Event","Event":"SetTarget","Lane":2,"Target":{"Uuid":"sentinel","Tag":"t","Distance":10}})"
    "\r";

// Lane 2 has one disconnected and one connected device, with some names in unusual letter case;
// lane 5 has no devices. The lane numbers are not positions: lane 5 sits at index 2. Several tests
// depend on these exact values.
std::vector<sim::SimLane> defaultLanes() {
    return {
        {1, {{QStringLiteral("A1"), QStringLiteral("RealShot"), QStringLiteral("ETarget"), true}}},
        {2,
         {{QStringLiteral("B1"), QStringLiteral("realShot"), QStringLiteral("ETARGET"), false},
          {QStringLiteral("B2"), QStringLiteral("RealShot"), QStringLiteral("ETarget"), true}}},
        {5, {}},
    };
}

// One lane connection of the program to the simulated lane server, wired as a
// lane device wires it, with the records it received.
struct LaneLink {
    // Wiring and listeners are in place before the connection is opened, so nothing that arrives
    // on it can pass unseen. A failed connect is rethrown by finish() and leaves the constructor,
    // so a link that exists has connected.
    LaneLink(quint16 port, std::int64_t lane)
        : transport(QHostAddress(QHostAddress::LocalHost), port,
                    std::make_unique<JsonLineFramer>()),
          controller(lane) {
        wiring = wireTransport(transport, controller);
        // Both listeners capture this, so a link has to stay at one address for its whole life;
        // registeredLink() therefore hands it out in a unique_ptr.
        dataListening = controller.data().listen(
            [this](const LaneDataRecord& record) { data.push_back(record); });
        eventListening = controller.events().listen(
            [this](const LaneEventRecord& record) { events.push_back(record); });
        finish(transport.connect({}, {}, {}, 5s));
    }
    ~LaneLink() {
        // Cut before disconnecting, so that whatever the transport reports while closing no longer
        // reaches the controller.
        wiring.clear();
        finish(transport.disconnect());
    }

    // Members are destroyed in reverse order, so the subscriptions below go before the controller
    // and transport they are attached to. Keep them declared after both.
    TcpTransport transport;
    LaneTransportController controller;
    std::vector<Subscription> wiring;
    Subscription dataListening;
    Subscription eventListening;
    DataRecords data;
    EventRecords events;
};

// A packet of neither lane nor target protocol.
class OtherPacket final : public DeviceDataPacket {
public:
    [[nodiscard]] QString toString() const override { return QStringLiteral("other"); }
};

}  // namespace

// Qt Test calls init() and cleanup() around each test slot, and for a slot with a _data() partner
// around each row, so lanes, queued faults and captured log lines do not carry over from one case
// to the next.
class TestLaneLink : public QObject {
    Q_OBJECT

    std::unique_ptr<sim::LaneServerSimulator> m_server;
    std::unique_ptr<test::LogCapture> m_logs;

    // A link to kLane, registered, so that the server sends the lane's messages to it.
    std::unique_ptr<LaneLink> registeredLink(std::int64_t lane = kLane) {
        auto link = std::make_unique<LaneLink>(m_server->serverPort(), lane);
        // Waits for the server's answer to the registration. Only then is the lane known to be
        // registered, so a message sent right after this call finds its receiver.
        finish(link->controller.initialize());
        return link;
    }

private Q_SLOTS:
    void init() {
        m_server = std::make_unique<sim::LaneServerSimulator>(defaultLanes());
        // When a check in init() fails, Qt Test does not run the test body, which would have no
        // server to connect to.
        QVERIFY(m_server->listen(QHostAddress(QHostAddress::LocalHost)));
        // The rule enables debug output of the tavik.protocol category, so that the log checks can
        // also see messages of that level.
        m_logs = std::make_unique<test::LogCapture>(QStringLiteral("tavik.protocol.debug=true"));
    }

    void cleanup() {
        m_logs.reset();
        m_server.reset();
    }

    // Each row holds one line without its closing carriage return and the records it must produce,
    // without the sentinel; dataMessages() adds both. An empty list means that the message must be
    // dropped and logged.
    void dataMessages_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<DataRecords>("expected");

        QTest::newRow("full shot")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":0,"Time":1234,"Relay":1,"Phase":0,"Lane":2,"X":1.5,"Y":-2,"Value":{"I":10,"D":4,"X":1},"Direction":3})")
            << DataRecords{shot(1, 1234, 1.5, -2.0, 10.4, true, 3)};
        QTest::newRow("shot without Value has no score and no inner-ten mark")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":4,"Time":10,"Relay":1,"Phase":0,"Lane":2})")
            << DataRecords{shot(5, 10)};
        QTest::newRow("I without D has no score")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":0,"Time":1,"Relay":1,"Phase":0,"Lane":2,"Value":{"I":9,"X":0}})")
            << DataRecords{shot(1, 1, std::nullopt, std::nullopt, std::nullopt, false)};
        // Null counts as absent, so y stays empty. Lane 7 on a link made for lane 2 shows that
        // sendRawToAll() ignores registrations and that the controller keeps the lane as sent
        // instead of filtering by its own.
        QTest::newRow("I 9 D 0 is 9.0; integer X, null Y, bools checked")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":1,"Time":2,"Relay":1,"Phase":3,"Lane":7,"X":2,"Y":null,"Valid":true,"Miss":false,"Value":{"I":9,"D":0}})")
            << DataRecords{shot(2, 2, 2.0, std::nullopt, 9.0, std::nullopt, std::nullopt, 7)};
        // The simulator's directions run from 0 to 8, but 12 comes through unchanged, so code that
        // reads a record cannot count on that range.
        QTest::newRow("direction outside the nine is kept as sent")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":0,"Time":1,"Relay":1,"Phase":0,"Lane":2,"Direction":12})")
            << DataRecords{shot(1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 12)};
        // LaneShotRecord has no place for Phase, yet a shot without it is rejected as a whole.
        QTest::newRow("missing Phase is dropped")
            << QByteArray(R"({"Type":"Data","Data":"Shot","Index":0,"Time":1,"Relay":1,"Lane":2})")
            << DataRecords{};
        QTest::newRow("lower-case shot is dropped")
            << QByteArray(
                   R"({"Type":"Data","Data":"shot","Index":0,"Time":1,"Relay":1,"Phase":0,"Lane":2})")
            << DataRecords{};
        // Relay is likewise checked for its type although the record does not carry it.
        QTest::newRow("string Relay is dropped")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":0,"Time":1,"Relay":"1","Phase":0,"Lane":2})")
            << DataRecords{};
        QTest::newRow("fractional Index is dropped")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":1.5,"Time":1,"Relay":1,"Phase":0,"Lane":2})")
            << DataRecords{};
        QTest::newRow("Value that is not an object is dropped")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":0,"Time":1,"Relay":1,"Phase":0,"Lane":2,"Value":"10.4"})")
            << DataRecords{};
        QTest::newRow("negative D is not a number and is dropped")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":0,"Time":1,"Relay":1,"Phase":0,"Lane":2,"Value":{"I":10,"D":-4}})")
            << DataRecords{};
        // 2147483648 is one above the largest signed 32-bit integer.
        QTest::newRow("I beyond 32 bits is dropped")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":0,"Time":1,"Relay":1,"Phase":0,"Lane":2,"Value":{"I":2147483648,"D":9}})")
            << DataRecords{};
        // Shows that the parts are joined and not added: 5 behind -2147483648 gives -2147483648.5,
        // while a sum would give -2147483647.5.
        QTest::newRow("I at the 32-bit limit is kept")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":0,"Time":1,"Relay":1,"Phase":0,"Lane":2,"Value":{"I":-2147483648,"D":5}})")
            << DataRecords{shot(1, 1, std::nullopt, std::nullopt, -2147483648.5)};
        // This is the largest signed 64-bit integer. The record's number is Index plus one, which
        // would overflow here.
        QTest::newRow("Index without a next number is dropped")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":9223372036854775807,"Time":1,"Relay":1,"Phase":0,"Lane":2})")
            << DataRecords{};
        // The value is 2^64 - 1: it fits an unsigned 64-bit integer but not the signed one that
        // Time is read into.
        QTest::newRow("Time beyond 64-bit integers is dropped")
            << QByteArray(
                   R"({"Type":"Data","Data":"Shot","Index":0,"Time":18446744073709551615,"Relay":1,"Phase":0,"Lane":2})")
            << DataRecords{};
        QTest::newRow("Match")
            << QByteArray(R"({"Type":"Data","Data":"Session","Operation":"Match","Lane":2})")
            << DataRecords{session(SessionOperationType::match)};
        QTest::newRow("Sighting")
            << QByteArray(R"({"Type":"Data","Data":"Session","Operation":"Sighting","Lane":2})")
            << DataRecords{session(SessionOperationType::sighting)};
        // Relay 3 does not show up in the record. It only has to be present, as the next row
        // proves.
        QTest::newRow("RelayStart")
            << QByteArray(
                   R"({"Type":"Data","Data":"Session","Operation":"RelayStart","Lane":2,"Relay":3})")
            << DataRecords{session(SessionOperationType::relayStart)};
        QTest::newRow("RelayStart without Relay is dropped")
            << QByteArray(R"({"Type":"Data","Data":"Session","Operation":"RelayStart","Lane":2})")
            << DataRecords{};
        QTest::newRow("SetBib")
            << QByteArray(
                   R"({"Type":"Data","Data":"Session","Operation":"SetBib","Lane":2,"Bib":17,"Shooter":{"Name":"Anna","Surname":"Petrova"}})")
            << DataRecords{session(SessionOperationType::setBib, 17, QStringLiteral("Anna"),
                                   QStringLiteral("Petrova"))};
        QTest::newRow("SetBib without Shooter is dropped")
            << QByteArray(
                   R"({"Type":"Data","Data":"Session","Operation":"SetBib","Lane":2,"Bib":17})")
            << DataRecords{};
        QTest::newRow("SetBib without Surname is dropped")
            << QByteArray(
                   R"({"Type":"Data","Data":"Session","Operation":"SetBib","Lane":2,"Bib":17,"Shooter":{"Name":"Anna"}})")
            << DataRecords{};
        // Operation names must match exactly, unlike the device names in events and lane lists,
        // where letter case does not matter.
        QTest::newRow("lower-case operation is dropped")
            << QByteArray(R"({"Type":"Data","Data":"Session","Operation":"match","Lane":2})")
            << DataRecords{};
        QTest::newRow("session without Lane is dropped")
            << QByteArray(R"({"Type":"Data","Data":"Session","Operation":"Match"})")
            << DataRecords{};
        // The Type still routes this message to the data decoder, so it must leave the same
        // "Unsupported data packet" line as the other dropped rows.
        QTest::newRow("no Data key is dropped")
            << QByteArray(R"({"Type":"Data","Operation":"Match","Lane":2})") << DataRecords{};
    }

    // Each message is followed by a valid shot: a message that fails to decode
    // is dropped with its log line and the next one is still handled.
    void dataMessages() {
        QFETCH(QByteArray, line);
        QFETCH(DataRecords, expected);
        auto link = registeredLink();
        // The added carriage return closes the row's line; the sentinel brings its own.
        m_server->sendRawToAll(line + '\r' + kSentinelShot);
        // Waits for the last record and not for a count, because a row adds either one record or
        // none. Messages of one connection are handled in order, so by now the row's message has
        // been dealt with.
        QTRY_VERIFY_WITH_TIMEOUT(
            !link->data.empty() && link->data.back() == LaneDataRecord(kSentinelRecord), kWaitMs);
        expected.push_back(kSentinelRecord);
        QVERIFY2(link->data == expected, qPrintable(describe(link->data)));
        // Expected now includes the sentinel, so a size of 1 means that the row's message had to
        // be dropped. The check works both ways: a dropped message must be logged, and an accepted
        // one must not be.
        QCOMPARE(loggedPrefix(QStringLiteral("Unsupported data packet: {")), expected.size() == 1);
    }

    void eventMessages_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<EventRecords>("expected");

        // The device details are checked during decoding but not kept: the record has only the
        // kind, an empty uuid and the lane.
        QTest::newRow("Connect")
            << QByteArray(
                   R"({"Type":"Event","Event":"Connect","Lane":2,"Device":{"Serial":"B1","Function":"RealShot","Device":"ETarget","Connected":true}})")
            << EventRecords{{ServerEventPacketType::connect, {}, 2}};
        QTest::newRow("Disconnect with names in other letter case")
            << QByteArray(
                   R"({"Type":"Event","Event":"Disconnect","Lane":2,"Device":{"Serial":"B1","Function":"realshot","Device":"ETARGET","Connected":false}})")
            << EventRecords{{ServerEventPacketType::disconnect, {}, 2}};
        // Tag and Distance do not reach the record, but the message is dropped when Tag is missing
        // or Distance is a string, as rows further down show.
        QTest::newRow("SetTarget carries only the uuid")
            << QByteArray(
                   R"({"Type":"Event","Event":"SetTarget","Lane":2,"Target":{"Uuid":"c0ffee","Tag":"AR10","Distance":10}})")
            << EventRecords{{ServerEventPacketType::setTarget, QStringLiteral("c0ffee"), 2}};
        // One unknown device name rejects the whole event, although the record would not have
        // carried that name.
        QTest::newRow("unknown device Function is dropped")
            << QByteArray(
                   R"({"Type":"Event","Event":"Connect","Lane":2,"Device":{"Serial":"B1","Function":"Scoring","Device":"ETarget","Connected":true}})")
            << EventRecords{};
        QTest::newRow("Connect without Device is dropped")
            << QByteArray(R"({"Type":"Event","Event":"Connect","Lane":2})") << EventRecords{};
        QTest::newRow("SetTarget without Tag is dropped")
            << QByteArray(
                   R"({"Type":"Event","Event":"SetTarget","Lane":2,"Target":{"Uuid":"c0ffee","Distance":10}})")
            << EventRecords{};
        QTest::newRow("SetTarget with a string Distance is dropped")
            << QByteArray(
                   R"({"Type":"Event","Event":"SetTarget","Lane":2,"Target":{"Uuid":"c0ffee","Tag":"AR10","Distance":"10"}})")
            << EventRecords{};
        // The event name itself is compared exactly; only the Function and Device values inside
        // may differ in letter case.
        QTest::newRow("lower-case event is dropped")
            << QByteArray(
                   R"({"Type":"Event","Event":"connect","Lane":2,"Device":{"Serial":"B1","Function":"RealShot","Device":"ETarget","Connected":true}})")
            << EventRecords{};
    }

    void eventMessages() {
        QFETCH(QByteArray, line);
        QFETCH(EventRecords, expected);
        auto link = registeredLink();
        m_server->sendRawToAll(line + '\r' + kSentinelEvent);
        // Matching the uuid is enough here, since no row uses "sentinel" as its target.
        QTRY_VERIFY_WITH_TIMEOUT(
            !link->events.empty() && link->events.back().targetUuid == QLatin1String("sentinel"),
            kWaitMs);
        expected.push_back({ServerEventPacketType::setTarget, QStringLiteral("sentinel"), 2});
        QVERIFY2(link->events == expected, qPrintable(describe(link->events)));
        // As in dataMessages(), a size of 1 means that only the sentinel was expected, so the drop
        // must have been logged.
        QCOMPARE(loggedPrefix(QStringLiteral("Unsupported event packet: {")), expected.size() == 1);
    }

    // Messages without a usable "Type" and answers nobody waits for are
    // dropped; the messages behind them are handled.
    void typeDispatch() {
        auto link = registeredLink();
        // In order: no Type, a numeric Type, two Types in the wrong letter case, and a well-formed
        // answer while no command is pending. The Match messages among them would show up as
        // records before the sentinel if they were let through.
        m_server->sendRawToAll(R"({"Data":"Session","Operation":"Match","Lane":2})"
                               "\r"
                               R"({"Type":7,"Data":"Session","Operation":"Match","Lane":2})"
                               "\r"
                               R"({"Type":"answer","Cmd":"GetLanes","Status":"Ok"})"
                               "\r"
                               R"({"Type":"data","Data":"Session","Operation":"Match","Lane":2})"
                               "\r"
                               R"({"Type":"Answer","Cmd":"GetLanes","Status":"Ok"})"
                               "\r" +
                               kSentinelShot);
        // Any record will do to end the wait: had an earlier message been accepted, it would come
        // first and fail the comparison below.
        QTRY_VERIFY_WITH_TIMEOUT(!link->data.empty(), kWaitMs);
        QVERIFY2(link->data == DataRecords{kSentinelRecord}, qPrintable(describe(link->data)));
        QVERIFY(link->events.empty());
        // Two, because a missing Type and the number 7 are reported in the same way.
        QCOMPARE(test::LogCapture::countStartingWith(
                     QStringLiteral("Dropping a lane message without a string \"Type\"")),
                 2);
        QVERIFY(logged(QStringLiteral("unknown packet type answer ")));
        QVERIFY(logged(QStringLiteral("unknown packet type data ")));
    }

    // Malformed lines cost only themselves; a line cut into one-byte writes,
    // even inside a UTF-8 sequence, arrives whole.
    void framingFaults() {
        auto link = registeredLink();
        // Set only after the link has registered, so the one-byte writes affect just the messages
        // under test.
        m_server->setChunking(1, 1ms);
        // Four bad lines come first: text that is not JSON, an empty line, an array instead of an
        // object, and an object holding a byte that is not valid UTF-8. The Cyrillic letters take
        // two bytes each, so writing single bytes splits every one of them.
        m_server->sendRawToAll(
            QByteArray("not json\r\r[1,2]\r{\"Type\":\"Data\xff\"}\r") +
            QByteArray(
                R"({"Type":"Data","Data":"Session","Operation":"SetBib","Lane":2,"Bib":3,"Shooter":)") +
            QStringLiteral(R"({"Name":"Ёлка","Surname":"Жукова"}})").toUtf8() + '\r' +
            kSentinelShot);
        // Exactly two records, the SetBib and the sentinel, may come from the six lines.
        QTRY_VERIFY_WITH_TIMEOUT(link->data.size() == 2, kWaitMs);
        const DataRecords expected{session(SessionOperationType::setBib, 3, QStringLiteral("Ёлка"),
                                           QStringLiteral("Жукова")),
                                   kSentinelRecord};
        QVERIFY2(link->data == expected, qPrintable(describe(link->data)));
    }

    // A shot message nested 100 000 levels deep would overflow the stack of the
    // trace line that dumps it; it is refused before it becomes a value.
    void deeplyNestedMessageCostsOnlyItself() {
        auto link = registeredLink();
        // The brackets are balanced, so the message is valid JSON and can be refused only for its
        // depth.
        m_server->sendRawToAll(R"({"Type":"Data","Data":"Shot","X":)" + QByteArray(100000, '[') +
                               QByteArray(100000, ']') + "}\r" + kSentinelShot);
        QTRY_VERIFY_WITH_TIMEOUT(!link->data.empty(), kWaitMs);
        QVERIFY2(link->data == DataRecords{kSentinelRecord}, qPrintable(describe(link->data)));
        // Without this line in the log, the message was never handed to the data decoder, which
        // logs what it rejects. It must have been refused before that.
        QVERIFY(!loggedPrefix(QStringLiteral("Unsupported data packet: ")));
    }

    // The simulator's own messages, sent through its C++ API and on a
    // schedule, decode to the records they stand for.
    void simulatorMessages() {
        auto link = registeredLink();
        // The result is the number of connections the message went to, here the one registered
        // link.
        QCOMPARE(m_server->sendSighting(kLane), 1);
        m_server->sendMatch(kLane);
        m_server->sendRelayStart(kLane, 2);
        m_server->sendSetBib(kLane, 7, QStringLiteral("Ivan"), QStringLiteral("Petrov"));
        m_server->sendSetTarget(kLane, QStringLiteral("target-uuid"), QStringLiteral("AR10"), 10);
        QVERIFY(m_server->setDeviceConnected(kLane, QStringLiteral("B1"), true));
        // Five shots at 10 ms intervals; they make up records 5 to 9 of the data list.
        m_server->startShooting(kLane, 10ms, 5, 42);
        // Falls into the middle of the shooting on purpose. The change arrives as an event, so it
        // does not disturb the order of the data records.
        m_server->scheduleAfter(30ms, [](sim::LaneServerSimulator& server) {
            server.setDeviceConnected(kLane, QStringLiteral("B2"), false);
        });

        // Nine data records are four session messages plus five shots. Three events are the
        // target, B1 connecting and B2 disconnecting.
        QTRY_VERIFY_WITH_TIMEOUT(link->data.size() == 9 && link->events.size() == 3, kWaitMs);
        const DataRecords sessionRecords(link->data.begin(), link->data.begin() + 4);
        QVERIFY2(sessionRecords ==
                     (DataRecords{session(SessionOperationType::sighting),
                                  session(SessionOperationType::match),
                                  session(SessionOperationType::relayStart),
                                  session(SessionOperationType::setBib, 7, QStringLiteral("Ivan"),
                                          QStringLiteral("Petrov"))}),
                 qPrintable(describe(link->data)));
        for (std::size_t i = 4; i < link->data.size(); ++i) {
            const auto* record = std::get_if<LaneShotRecord>(&link->data[i]);
            QVERIFY2(record, qPrintable(describe(link->data[i])));
            // The shots start at position 4 and are numbered from 1, so position 4 holds number 1
            // and position 8 number 5.
            QCOMPARE(record->number, static_cast<std::int64_t>(i - 3));
            // The simulator picks the shot values, so only their presence and range are checked.
            // The highest possible score is 10.9.
            QVERIFY(record->score && *record->score >= 0.0 && *record->score <= 10.9);
            QVERIFY(record->innerTen && record->x && record->y);
            QVERIFY(record->direction && *record->direction >= 0 && *record->direction <= 8);
        }
        QVERIFY2(link->events == (EventRecords{{ServerEventPacketType::setTarget,
                                                QStringLiteral("target-uuid"), 2},
                                               {ServerEventPacketType::connect, {}, 2},
                                               {ServerEventPacketType::disconnect, {}, 2}}),
                 qPrintable(describe(link->events)));

        // The lane record follows the devices' state.
        const auto lane = finish(link->controller.getSingleLane(kLane));
        QVERIFY(lane);
        QCOMPARE(lane->devices.size(), std::size_t{2});
        // Both states are the reverse of defaultLanes(), where B1 starts disconnected and B2
        // connected.
        QVERIFY(lane->devices[0].connected && !lane->devices[1].connected);
    }

    // The server sends a lane's messages only to connections registered for it.
    void onlyRegisteredLanesReceive() {
        auto first = registeredLink(1);
        auto second = registeredLink(kLane);
        QCOMPARE(m_server->registeredCount(1), 1);
        // One receiver, although two links are connected: the link for lane 1 is left out.
        QCOMPARE(m_server->sendMatch(kLane), 1);
        // Sent to lane 1 after the Match for lane 2. If the first link had wrongly been given the
        // Match, it would stand before this shot in its list.
        sim::SimLaneShot sentinel;
        sentinel.index = 98;
        QCOMPARE(m_server->sendShot(1, sentinel), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!first->data.empty() && !second->data.empty(), kWaitMs);
        QVERIFY2(first->data == DataRecords{shot(99, 0, std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt, 1)},
                 qPrintable(describe(first->data)));
        QVERIFY2(second->data == DataRecords{session(SessionOperationType::match)},
                 qPrintable(describe(second->data)));
    }

    void registerAndUnregister() {
        // Built directly and not through registeredLink(), so that the test can look at the server
        // before and after each step itself.
        LaneLink link(m_server->serverPort(), 5);
        finish(link.controller.initialize());
        QCOMPARE(m_server->receivedLines().back(),
                 QByteArray(R"({"Type":"Cmd","Cmd":"Register","Lanes":[5]})"
                            "\r"));
        QCOMPARE(m_server->registeredCount(5), 1);
        finish(link.controller.close());
        // Unregister names no lane, and the server takes that as dropping the connection's
        // registration: the count for lane 5 falls to 0.
        QCOMPARE(m_server->receivedLines().back(),
                 QByteArray(R"({"Type":"Cmd","Cmd":"Unregister","Lanes":[]})"
                            "\r"));
        QCOMPARE(m_server->registeredCount(5), 0);
        QVERIFY(
            logged(QStringLiteral("Sending request to transport: ServerCommand(Register, [5])")));
    }

    void laneLists() {
        // The link is not registered; lane queries need only the connection.
        LaneLink link(m_server->serverPort(), 1);
        const auto all = finish(link.controller.getAllLanes());
        QVERIFY(all);
        QCOMPARE(all->size(), std::size_t{3});
        QCOMPARE((*all)[0].lane, 1);
        // "realShot" and "ETARGET" in lane 2 read as the known names.
        const LaneInfo second{2,
                              {{QStringLiteral("B1"), ServerConnectedDevicesFunction::realShot,
                                ServerConnectedDevicesType::et, false},
                               {QStringLiteral("B2"), ServerConnectedDevicesFunction::realShot,
                                ServerConnectedDevicesType::et, true}}};
        QCOMPARE((*all)[1], second);
        QVERIFY((*all)[2].devices.empty());
        // An empty list in the request asks for all lanes, while a single query names its lane, as
        // checked further down.
        QVERIFY(m_server->receivedLines().back().contains(R"("Cmd":"GetLanes","Lanes":[])"));

        const auto single = finish(link.controller.getSingleLane(2));
        QCOMPARE(single, std::optional<LaneInfo>(second));
        QVERIFY(m_server->receivedLines().back().contains(R"("Cmd":"GetLanes","Lanes":[2])"));
        // One connected device is not enough: with B2 connected but B1 not, lane 2 does not count
        // as ready.
        QVERIFY(!laneTargetReady(*single));

        // The server has no lane 42. That is reported as a failure, unlike an answer with a bad
        // status, which gives an empty optional.
        QVERIFY_THROWS_EXCEPTION(NoElementError, finish(link.controller.getSingleLane(42)));

        m_server->setLanes({});
        const auto none = finish(link.controller.getAllLanes());
        // A server without lanes yields a present but empty list, which callers can tell from the
        // empty optional of a refused query.
        QVERIFY(none && none->empty());
    }

    void unknownFunctionFailsTheWholeList() {
        auto lanes = defaultLanes();
        // Index 2 is lane 5, so lanes 1 and 2 keep only devices with known names.
        lanes[2].devices.push_back(
            {QStringLiteral("C1"), QStringLiteral("Scoring"), QStringLiteral("ETarget"), true});
        m_server->setLanes(lanes);
        LaneLink link(m_server->serverPort(), 1);
        // The unreadable device is not skipped: one unknown Function makes the query for all lanes
        // throw, including those that are fine.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, finish(link.controller.getAllLanes()));
        // The lanes without it still read one by one.
        QVERIFY(finish(link.controller.getSingleLane(1)));
    }

    void statusOtherThanOk() {
        LaneLink link(m_server->serverPort(), 1);
        // A standing fault applies to every answer until it is cleared; a queued one replaces it
        // for the next answer only. That gives the statuses Busy, ok and Busy in the three queries
        // below.
        m_server->setStandingAnswerFault(sim::AnswerFault::withStatus(QStringLiteral("Busy")));
        QCOMPARE(finish(link.controller.getAllLanes()), std::nullopt);
        QVERIFY(logged(QStringLiteral("getAllLanes returned status: Busy")));
        // Only "Ok" in this exact letter case counts as success, so "ok" also gives an empty
        // result.
        m_server->queueAnswerFault(sim::AnswerFault::withStatus(QStringLiteral("ok")));
        QCOMPARE(finish(link.controller.getSingleLane(1)), std::nullopt);
        QVERIFY(logged(QStringLiteral("getSingleLane returned status: ok")));
        QCOMPARE(finish(link.controller.getSingleLane(1)), std::nullopt);
        QVERIFY(logged(QStringLiteral("getSingleLane returned status: Busy")));
        m_server->setStandingAnswerFault(std::nullopt);
        QVERIFY(finish(link.controller.getSingleLane(1)));
        // The registration's status is not looked at.
        m_server->queueAnswerFault(sim::AnswerFault::withStatus(QStringLiteral("Refused")));
        // The check is that this does not throw, even though the answer says Refused.
        finish(link.controller.initialize());
    }

    void answerToAnotherCommandIsUsed() {
        LaneLink link(m_server->serverPort(), 1);
        // The answer holds the lanes but claims to belong to Register. The mismatch is only logged
        // and the content is still used, so a pending command accepts whichever answer comes next.
        m_server->queueAnswerFault(sim::AnswerFault::namingCommand(QStringLiteral("Register")));
        const auto lanes = finish(link.controller.getAllLanes());
        QVERIFY(lanes && lanes->size() == 3);
        QVERIFY(logged(QStringLiteral("invalid answer to request Registerexpected GetLanes")));
    }

    // An answer after 1.5 s fails the command after 1 s; the late answer finds
    // nobody waiting and is dropped, so the next command gets its own answer.
    void lateAnswerTimesOut() {
        LaneLink link(m_server->serverPort(), 1);
        int answersArrived = 0;
        // Counts answers at the transport, before the controller decides whether anyone waits for
        // them. Declared after the counter and the link, the subscription ends before either of
        // them is destroyed.
        Subscription counting = link.transport.packets().listen([&](const DeviceDataPacketPtr& p) {
            // The cast holds because the link's JsonLineFramer is what produces the packets of
            // this transport.
            const auto& object = static_cast<const JsonDeviceDataPacket&>(*p).object();
            answersArrived += object.value("Type", "") == "Answer" ? 1 : 0;
        });
        m_server->queueAnswerFault(sim::AnswerFault::late(1500ms));
        try {
            finish(link.controller.initialize());
            QFAIL("the registration did not time out");
        } catch (const TimeoutFailure& failure) {
            QCOMPARE(failure.text(), QStringLiteral("ServerCommand timed out 1000 msec"));
        }
        QVERIFY(logged(QStringLiteral("ServerCommand timed out 1000 msec")));
        // No answer has come yet, so the failure was caused by the 1 s limit and not by anything
        // the server sent.
        QCOMPARE(answersArrived, 0);
        // The late answer has to be in before the next command is sent. Since answers are not
        // matched to commands by name, it could otherwise be taken as the answer to
        // getSingleLane().
        QTRY_COMPARE_WITH_TIMEOUT(answersArrived, 1, kWaitMs);

        const auto lane = finish(link.controller.getSingleLane(1));
        QVERIFY(lane && lane->lane == 1);
    }

    void commandWithoutTransport() {
        // No wireTransport() call here, so the controller has nowhere to send to.
        LaneTransportController controller(1);
        QVERIFY_THROWS_EXCEPTION(
            TransportNotConnected,
            finish(controller.sendServerCommand(ServerCommand::registerLane(1))));
        // The refused command must not stay in the buffer, where a transport attached later could
        // still send it.
        QVERIFY(controller.outgoingBytes().buffered() == 0);
    }

    void wrongEnvelope() {
        SecondaryEtTransportController controller;
        try {
            // Handed straight to the controller, because the framer used by the links would not
            // produce such a packet.
            controller.handlePacket(std::make_shared<OtherPacket>());
            QFAIL("a packet of another protocol was accepted");
        } catch (const ArgumentError& error) {
            QCOMPARE(error.text(), QStringLiteral("SecondaryEtTransportController supports only "
                                                  "JsonDeviceDataPacket"));
        }
    }
};

// Supplies main() with the application object whose event loop the sockets, timers and QTRY waits
// need. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TestLaneLink)
#include "test_lane_link.moc"
