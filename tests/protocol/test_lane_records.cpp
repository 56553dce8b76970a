/*
 * Checks the lane server protocol code through Qt Test tables: shot records become scored events,
 * commands become bytes, names map to enumerators, and lanes are written as JSON and judged ready
 * or not. A slot ending in _data fills rows that the slot of the same base name runs through once
 * per row, fetching values by column name, so column names and types must match on both sides. The
 * helpers before the class build the shared input values, and no slot relies on another having
 * run.
 */
#include <QLoggingCategory>
#include <QStringList>
#include <QTest>

#include "core/failures.h"
#include "protocol/lane_info.h"
#include "protocol/lane_packet_types.h"
#include "protocol/lane_records.h"
#include "protocol/lane_server_command.h"
#include "transport/log_capture.h"

using namespace tavik;

// addColumn and QFETCH carry values as QVariant, which needs these types registered. The macro
// specialises a template, so it has to stand at global scope and before the first use as a column
// type.
Q_DECLARE_METATYPE(tavik::LaneShotRecord)
Q_DECLARE_METATYPE(tavik::ScoredShotEvent)
Q_DECLARE_METATYPE(tavik::ServerCommand)
Q_DECLARE_METATYPE(tavik::LaneInfo)

namespace tavik {
// QCOMPARE finds this overload by argument-dependent lookup, so it must live in the same namespace
// as ScoredShotEvent; elsewhere a mismatch would not print the fields. The returned buffer belongs
// to the caller, and QCOMPARE deletes it.
char* toString(const ScoredShotEvent& shot) {
    return QTest::toString(
        QStringLiteral("ScoredShotEvent(x %1, y %2, time %3, score %4, number %5, innerTen %6, %7)")
            .arg(shot.x)
            .arg(shot.y)
            .arg(shot.time)
            .arg(shot.score)
            .arg(shot.number)
            .arg(shot.innerTen)
            .arg(tavik::directionText(shot.direction)));
}
}  // namespace tavik

namespace {

// Direction stays a raw optional integer, so that rows can pass values with no enumerator, such as
// 9 or -1. The other fixed values reappear in the expected events and have to be changed together
// with them.
LaneShotRecord shotRecord(std::optional<std::int64_t> direction,
                          std::optional<double> score = 10.4) {
    LaneShotRecord record;
    record.number = 3;
    record.time = 1234;
    record.x = 1.5;
    record.y = -2.0;
    record.score = score;
    record.innerTen = true;
    record.direction = direction;
    return record;
}

// Adds one device per flag, in order: {true, false} gives S0 connected and S1 not connected. An
// empty vector gives a lane without devices.
LaneInfo laneWith(std::vector<bool> realShotConnected) {
    LaneInfo lane{1, {}};
    for (std::size_t i = 0; i < realShotConnected.size(); ++i) {
        lane.devices.push_back({QStringLiteral("S%1").arg(i),
                                ServerConnectedDevicesFunction::realShot,
                                ServerConnectedDevicesType::et, realShotConnected[i]});
    }
    return lane;
}

}  // namespace

class TestLaneRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shotConversion_data() {
        QTest::addColumn<LaneShotRecord>("record");
        QTest::addColumn<ScoredShotEvent>("expected");
        QTest::addColumn<bool>("logged");

        QTest::newRow("full")
            << shotRecord(3)
            << ScoredShotEvent{1.5, -2.0, 1234, 10.4, 3, true, ShotDirection::right} << false;
        // 8 is the highest direction that converts without a warning; the rows for 9 and -1 lie
        // just outside the two ends of the range.
        QTest::newRow("last direction")
            << shotRecord(8)
            << ScoredShotEvent{1.5, -2.0, 1234, 10.4, 3, true, ShotDirection::upLeft} << false;
        // Only number and time are set. An absent direction also becomes center, but unlike a
        // wrong one it must not log a warning.
        LaneShotRecord bare;
        bare.number = 1;
        bare.time = 7;
        QTest::newRow("absent fields take defaults")
            << bare << ScoredShotEvent{0.0, 0.0, 7, 0.0, 1, false, ShotDirection::center} << false;
        // The score is the lane server's; a direction it got wrong only loses the arrow.
        QTest::newRow("direction 9 keeps the shot as center")
            << shotRecord(9)
            << ScoredShotEvent{1.5, -2.0, 1234, 10.4, 3, true, ShotDirection::center} << true;
        QTest::newRow("negative direction keeps the shot as center")
            << shotRecord(-1)
            << ScoredShotEvent{1.5, -2.0, 1234, 10.4, 3, true, ShotDirection::center} << true;
    }

    void shotConversion() {
        QFETCH(LaneShotRecord, record);
        QFETCH(ScoredShotEvent, expected);
        QFETCH(bool, logged);
        QStringList warnings;
        // Declared outside the block so that the result outlives the log capture. The lines are
        // copied out while the capture still exists.
        ScoredShotEvent event;
        {
            // Warnings only: the program's debug and info lines stay off.
            test::LogCapture logs(QStringLiteral("tavik.*.debug=false\ntavik.*.info=false"));
            event = toScoredShotEvent(record);
            warnings = test::LogCapture::lines();
        }
        QCOMPARE(event, expected);
        QCOMPARE(warnings.size(), logged ? 1 : 0);
        // front() is reached only after the size check has passed with one line, as a failed
        // QCOMPARE leaves the slot.
        if (logged) {
            QVERIFY2(warnings.front().contains(QStringLiteral("shown as center")),
                     qPrintable(warnings.front()));
        }
    }

    void commandBytes_data() {
        QTest::addColumn<ServerCommand>("command");
        QTest::addColumn<QByteArray>("bytes");
        // The carriage return that ends a command is a separate ordinary literal, because inside
        // the raw string \r would be two characters. The comparison is byte for byte, so key order
        // and the lack of spaces count too.
        QTest::newRow("all lanes") << ServerCommand::listAllLanes()
                                   << QByteArray(R"({"Type":"Cmd","Cmd":"GetLanes","Lanes":[]})"
                                                 "\r");
        QTest::newRow("one lane") << ServerCommand::listOneLane(3)
                                  << QByteArray(R"({"Type":"Cmd","Cmd":"GetLanes","Lanes":[3]})"
                                                "\r");
        QTest::newRow("register") << ServerCommand::registerLane(5)
                                  << QByteArray(R"({"Type":"Cmd","Cmd":"Register","Lanes":[5]})"
                                                "\r");
        // Takes no lane number, yet the Lanes key is still written, with an empty array.
        QTest::newRow("unregister") << ServerCommand::unregisterLane()
                                    << QByteArray(R"({"Type":"Cmd","Cmd":"Unregister","Lanes":[]})"
                                                  "\r");
    }

    void commandBytes() {
        QFETCH(ServerCommand, command);
        QFETCH(QByteArray, bytes);
        QCOMPARE(command.encode(), bytes);
    }

    // writtenName gives the protocol spelling, while toString gives the type and enumerator joined
    // by a dot. The packet lookups report an unknown name by an empty result rather than by
    // throwing.
    void enumerationNames() {
        QCOMPARE(writtenName(SessionOperationType::relayStart), QStringLiteral("RelayStart"));
        QCOMPARE(toString(SessionOperationType::setBib),
                 QStringLiteral("SessionOperationType.setBib"));
        QCOMPARE(toString(ServerEventPacketType::setTarget),
                 QStringLiteral("ServerEventPacketType.setTarget"));
        QCOMPARE(toString(ServerDataPacketType::session),
                 QStringLiteral("ServerDataPacketType.session"));
        QCOMPARE(toString(ServerConnectedDevicesType::et),
                 QStringLiteral("ServerConnectedDevicesType.et"));
        QCOMPARE(toString(ServerConnectedDevicesFunction::realShot),
                 QStringLiteral("ServerConnectedDevicesFunction.realShot"));
        // Packet names match exactly; device names without regard to case.
        QVERIFY(sessionOperationTypeFromWire(QStringLiteral("SetBib")) ==
                SessionOperationType::setBib);
        QVERIFY(!sessionOperationTypeFromWire(QStringLiteral("setbib")));
        QVERIFY(serverEventPacketTypeFromWire(QStringLiteral("Disconnect")) ==
                ServerEventPacketType::disconnect);
        QVERIFY(!serverDataPacketTypeFromWire(QStringLiteral("shot")));
    }

    void deviceNamesIgnoreCase_data() {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("known");
        QTest::newRow("written") << "RealShot"
                                 << "ETarget" << true;
        QTest::newRow("lower") << "realshot"
                               << "etarget" << true;
        QTest::newRow("upper") << "REALSHOT"
                               << "ETARGET" << true;
        // Ignoring case does not extend to spaces: the inner blank makes the name unknown.
        QTest::newRow("other function") << "Real Shot"
                                        << "ETarget" << false;
        QTest::newRow("other device") << "RealShot"
                                      << "Target" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }

    void deviceNamesIgnoreCase() {
        QFETCH(QString, function);
        QFETCH(QString, device);
        QFETCH(bool, known);
        // An unknown function throws at the first lookup, an unknown device only at the second.
        // Checking known after both catches a row that should have thrown but did not.
        try {
            QVERIFY(serverConnectedDevicesFunctionFromWire(function) ==
                    ServerConnectedDevicesFunction::realShot);
            QVERIFY(serverConnectedDevicesTypeFromWire(device) == ServerConnectedDevicesType::et);
            QVERIFY(known);
        } catch (const ArgumentError& error) {
            QVERIFY(!known);
            QCOMPARE(error.text(), QString());
        }
    }

    // The exact text fixes key order and spelling, which the round trip below would not notice if
    // writer and reader changed together.
    void laneJsonForm() {
        const LaneInfo lane = laneWith({true, false});
        QCOMPARE(
            lane.toString(),
            QStringLiteral(
                R"({"Lane":1,"Devices":[)"
                R"({"Serial":"S0","Function":"RealShot","Device":"ETarget","Connected":true},)"
                R"({"Serial":"S1","Function":"RealShot","Device":"ETarget","Connected":false}]})"));
        QCOMPARE(decodeLaneInfo(nlohmann::json::parse(lane.toJson().dump())), lane);
    }

    void laneReadiness_data() {
        QTest::addColumn<LaneInfo>("lane");
        QTest::addColumn<bool>("ready");
        QTest::newRow("first connected") << laneWith({true, false}) << true;
        // The first device alone decides: S1 is connected here, but S0 is not, so the lane is not
        // ready. A lane with no devices counts as not ready.
        QTest::newRow("first not connected, later one connected")
            << laneWith({false, true}) << false;
        QTest::newRow("no devices") << laneWith({}) << false;
    }

    void laneReadiness() {
        QFETCH(LaneInfo, lane);
        QFETCH(bool, ready);
        QCOMPARE(laneTargetReady(lane), ready);
    }
};

QTEST_MAIN(TestLaneRecords)
#include "test_lane_records.moc"
