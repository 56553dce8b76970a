/*
 * Pins the JSON form of device records: exact text on writing, equal records on reading back, the
 * loose conversions a read allows, and the failure each bad input raises. Many target cases start
 * from sampleTarget() and change one member, so its numbers reappear in expected strings and text
 * replacements further down. Each slot ending in _data fills the table for the slot of the same
 * name, which Qt Test then runs once per row. Failures are compared as a class prefix plus the
 * message, so changing either the exception type or the wording breaks a row.
 */
#include <QtTest>

#include "core/failures.h"
#include "discovery/device_info.h"

using namespace tavik;
using nlohmann::json;

namespace {

// Which failure a read raised: the class name and its text.
QString readFailure(const std::string& text) {
    // Parsing happens inside the try, but a json::parse_error matches none of the handlers and
    // escapes. Texts handed to this helper must therefore be valid JSON; broken text is tested
    // through deviceInfoFromJsonText() in storedTextFailures().
    try {
        (void)deviceInfoFromJson(json::parse(text));
    } catch (const NotImplementedFailure& f) {
        return QStringLiteral("NotImplemented:") + f.text();
    } catch (const ArgumentError& f) {
        return QStringLiteral("Argument:") + f.text();
    } catch (const FormatError& f) {
        return QStringLiteral("Format:") + f.text();
    }
    // A read that succeeds gives "none", which lets a row in the failure table state that a
    // borderline value is accepted.
    return QStringLiteral("none");
}

// Leaves stub, hardwareModel, the voltage and charge members and wifiMode unset, so the written
// text shows them as null. port and udpPort differ by one, so mixing them up changes the result.
// storedTextFailures_data() replaces "1470" and "4644" in the written text, so each must keep
// occurring exactly once there.
IpDeviceInfo sampleTarget() {
    IpDeviceInfo info;
    info.vendor = 0x1224;
    info.product = 0xF000;
    info.hardwareVersion = 3;
    info.firmwareVersion = 7;
    info.serialNumber = QStringLiteral("0123456789ABCDEF");
    info.busy = false;
    info.host = QHostAddress(QStringLiteral("10.231.0.2"));
    info.port = 1470;
    info.clientIpAddr = QHostAddress(QStringLiteral("10.231.0.2"));
    info.laneNum = 4;
    info.udpPort = 1471;
    info.canBlink = true;
    return info;
}

const std::string kEndpoint = R"({"ip":"CucAAg==","port":4000})";

}  // namespace

class TestDeviceInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesMembersInOrder();
    void addressesAreBase64OfRawBytes_data();
    void addressesAreBase64OfRawBytes();
    void everyRecordReadsBackEqual_data();
    void everyRecordReadsBackEqual();
    void readRules();
    void readFailures_data();
    void readFailures();
    void storedTextFailures_data();
    void storedTextFailures();
    void equalityAndDerivedValues();
};

void TestDeviceInfo::writesMembersInOrder() {
    // The dumped text is compared so that member order counts as well as the values. Numbers come
    // out in decimal: 0x1224 is 4644 and 0xF000 is 61440. An unset optional is written as null,
    // not left out, and "type" closes the record.
    QCOMPARE(QString::fromStdString(deviceInfoToJson(sampleTarget()).dump()),
             QStringLiteral(
                 R"({"vendor":4644,"product":61440,"hardwareVersion":3,"firmwareVersion":7,)"
                 R"("serialNumber":"0123456789ABCDEF","busy":false,"stub":null,"connected":false,)"
                 R"("hardwareModel":null,"host":"CucAAg==","port":1470,"clientIpAddr":"CucAAg==",)"
                 R"("rawVoltage":null,"usbPowered":null,"charge":null,"charging":null,)"
                 R"("voltage":null,"wifiMode":null,"laneNum":4,"udpPort":1471,"canBlink":true,)"
                 R"("type":"et"})"));

    const Endpoint endpoint{QHostAddress(QStringLiteral("10.231.0.2")), 4000};
    QCOMPARE(QString::fromStdString(deviceInfoToJson(ServerDeviceInfo{"Lane 1", endpoint}).dump()),
             QStringLiteral(R"({"name":"Lane 1","endpoint":{"ip":"CucAAg==","port":4000},)"
                            R"("type":"server"})"));
    QCOMPARE(QString::fromStdString(
                 deviceInfoToJson(SecondaryEtDeviceInfo{endpoint, 3, "Lane 1"}).dump()),
             QStringLiteral(R"({"endpoint":{"ip":"CucAAg==","port":4000},"lane":3,"name":"Lane 1",)"
                            R"("type":"secondaryEt"})"));

    IpDeviceInfo voltage = sampleTarget();
    voltage.voltage = 3.5;
    QCOMPARE(deviceInfoToJson(voltage)["voltage"].dump(), std::string("3.5"));

    // No device type belongs to product 0x1234, so writing raises NoElementError instead of giving
    // a record without a usable type.
    IpDeviceInfo unknownProduct = sampleTarget();
    unknownProduct.product = 0x1234;
    QVERIFY_THROWS_EXCEPTION(NoElementError, (void)deviceInfoToJson(unknownProduct));
}

void TestDeviceInfo::addressesAreBase64OfRawBytes_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("base64");
    QTest::newRow("ipv4") << "10.231.0.2"
                          << "CucAAg==";
    QTest::newRow("ipv4 high bytes") << "255.254.0.1"
                                     << "//4AAQ==";
    QTest::newRow("ipv6") << "fe80::1"
                          << "/oAAAAAAAAAAAAAAAAAAAQ==";
}

void TestDeviceInfo::addressesAreBase64OfRawBytes() {
    QFETCH(QString, address);
    QFETCH(QString, base64);
    QCOMPARE(encodeAddress(QHostAddress(address)), base64);
    QCOMPARE(decodeAddress(base64), QHostAddress(address));
}

// The rows hold indexes into the records array built in everyRecordReadsBackEqual(). Adding or
// moving a row means changing that array in step, and an index past its end would read out of
// bounds.
void TestDeviceInfo::everyRecordReadsBackEqual_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("target") << 0;
    QTest::newRow("target, every optional set, IPv6 host") << 1;
    QTest::newRow("lane server") << 2;
    QTest::newRow("lane, IPv6") << 3;
}

void TestDeviceInfo::everyRecordReadsBackEqual() {
    QFETCH(int, which);
    IpDeviceInfo full = sampleTarget();
    full.busy = true;
    // Set to false rather than left unset, so the text carries a JSON false where sampleTarget()
    // gives null. The same goes for charging below.
    full.stub = false;
    full.connected = true;
    full.hardwareModel = 2;
    // host and clientIpAddr are equal in sampleTarget(). They differ here so that the checks below
    // notice if one is read in place of the other.
    full.host = QHostAddress(QStringLiteral("2001:db8::7"));
    full.clientIpAddr = QHostAddress(QStringLiteral("2001:db8::8"));
    full.rawVoltage = 3900;
    full.usbPowered = true;
    full.charge = 80;
    full.charging = false;
    full.voltage = 3.95;
    full.wifiMode = 1;
    const Endpoint v4{QHostAddress(QStringLiteral("10.231.0.2")), 4000};
    const Endpoint v6{QHostAddress(QStringLiteral("fd00::2")), 4001};
    // The order must match the numbers in the data slot. The Cyrillic name takes non-ASCII text
    // through the whole trip, and the last record puts an IPv6 address inside an Endpoint.
    const TavikDeviceInfo records[] = {sampleTarget(), full, ServerDeviceInfo{"Сервер 1", v4},
                                       SecondaryEtDeviceInfo{v6, 12, "Range"}};
    const TavikDeviceInfo& record = records[which];

    // Goes through the text functions rather than the JSON value, so serializing and parsing are
    // part of the round trip.
    const TavikDeviceInfo back = deviceInfoFromJsonText(deviceInfoToJsonText(record));
    // Equality between targets ignores at least port, host and voltage, as
    // equalityAndDerivedValues() shows. This check would pass if those were lost, which is why
    // they are compared one by one below.
    QVERIFY(back == record);
    QCOMPARE(deviceTypeOf(back), deviceTypeOf(record));
    QCOMPARE(nameOf(back), nameOf(record));
    // Fields outside equality come back too.
    if (const auto* target = std::get_if<IpDeviceInfo>(&record)) {
        const auto& read = std::get<IpDeviceInfo>(back);
        QCOMPARE(read.host, target->host);
        QCOMPARE(read.clientIpAddr, target->clientIpAddr);
        QCOMPARE(read.port, target->port);
        QCOMPARE(read.voltage, target->voltage);
        QCOMPARE(read.charge, target->charge);
        QCOMPARE(read.udpPort, target->udpPort);
        QCOMPARE(read.canBlink, target->canBlink);
        QCOMPARE(read.connected, target->connected);
        QCOMPARE(read.usbPowered, target->usbPowered);
    }
}

// Shows what a read forgives: fractions in numeric members are cut off, null or absent optionals
// become empty, and absent flags become false. Here lane 3.7 reads as 3, and vendor 4644.9 as 4644
// rather than the rounded 4645.
void TestDeviceInfo::readRules() {
    const auto lane = deviceInfoFromJson(json::parse(R"({"type":"secondaryEt","endpoint":)" +
                                                     kEndpoint + R"(,"lane":3.7,"name":"L"})"));
    QCOMPARE(std::get<SecondaryEtDeviceInfo>(lane).lane, 3);

    auto target = deviceInfoToJson(sampleTarget());
    target["busy"] = nullptr;
    target["vendor"] = 4644.9;
    // sampleTarget() has canBlink set to true, so the false expected below can come only from the
    // default for an absent member.
    target.erase("canBlink");
    target.erase("connected");
    target.erase("laneNum");
    const auto read = std::get<IpDeviceInfo>(deviceInfoFromJson(target));
    QVERIFY(!read.busy.has_value());
    QCOMPARE(read.vendor, 4644);
    QCOMPARE(read.canBlink, false);
    QCOMPARE(read.connected, false);
    QVERIFY(!read.laneNum.has_value());
    // Without a lane number the accessor throws; it does not fall back to a number such as 0 that
    // could pass for a real lane.
    QVERIFY_THROWS_EXCEPTION(NotImplementedFailure, (void)read.laneNumber());
}

void TestDeviceInfo::readFailures_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failure");
    // The endpoint is substituted for %1 while the type and name stay valid, so the failure in
    // these rows comes from the endpoint.
    const QString server = QStringLiteral(R"({"type":"server","name":"S","endpoint":%1})");
    QTest::newRow("port is a string") << server.arg(R"({"ip":"CucAAg==","port":"80"})")
                                      << R"(Format:Endpoint.fromJson: "port" must be int)";
    // An Endpoint demands an integer port and refuses 80.5. The port of an IpDeviceInfo is looser:
    // it takes any number and drops the fraction, as the "largest port" row shows.
    QTest::newRow("port is fractional") << server.arg(R"({"ip":"CucAAg==","port":80.5})")
                                        << R"(Format:Endpoint.fromJson: "port" must be int)";
    QTest::newRow("port missing") << server.arg(R"({"ip":"CucAAg=="})")
                                  << R"(Format:Endpoint.fromJson: "port" must be int)";
    // Both members are wrong but "ip" is reported, which fixes the order of the checks: ip before
    // port.
    QTest::newRow("ip missing, port wrong too")
        << server.arg(R"({"port":"80"})") << R"(Format:Endpoint.fromJson: "ip" must be String)";
    QTest::newRow("ip is a number") << server.arg(R"({"ip":5,"port":80})")
                                    << R"(Format:Endpoint.fromJson: "ip" must be String)";
    QTest::newRow("ip not Base64")
        << server.arg(R"({"ip":"@@@@","port":80})") << R"(Format:Invalid Base64 address: "@@@@")";
    // "CucA" is valid Base64 for the three bytes 0A E7 00. It decodes, but an address needs 4
    // bytes for IPv4 or 16 for IPv6.
    QTest::newRow("ip of 3 bytes") << server.arg(R"({"ip":"CucA","port":80})")
                                   << R"(Format:Invalid address length 3 in "CucA")";
    // "vqw" is a known type name whose read is refused with an empty message, so the expected
    // string is the bare prefix. The unknown name in the next row raises an ArgumentError instead.
    QTest::newRow("vqw") << R"({"type":"vqw"})"
                         << "NotImplemented:";
    QTest::newRow("unknown type")
        << R"({"type":"xyz"})"
        << R"(Argument:Invalid argument (name): No enum value with that name: "xyz")";
    QTest::newRow("type missing") << R"({"name":"S"})"
                                  << R"(Format:TavikDeviceInfo.fromJson: "type" must be String)";
    // An array has no members to look up, and it gets the same failure as an object without
    // "type".
    QTest::newRow("not an object") << R"([1,2])"
                                   << R"(Format:TavikDeviceInfo.fromJson: "type" must be String)";
    QTest::newRow("server without endpoint")
        << R"({"type":"server","name":"S"})"
        << R"(Format:ServerDeviceInfo.fromJson: "endpoint" must be Map)";
    QTest::newRow("server name missing")
        << R"({"type":"server","endpoint":{"ip":"CucAAg==","port":80}})"
        << R"(Format:ServerDeviceInfo.fromJson: "name" must be String)";
    QTest::newRow("lane missing")
        << R"({"type":"secondaryEt","name":"L","endpoint":{"ip":"CucAAg==","port":80}})"
        << R"(Format:SecondaryEtDeviceInfo.fromJson: "lane" must be num)";

    // Builds the text of a valid target with one member changed. A discarded JSON value is the
    // signal to erase the member; null cannot serve for that, because a null member is itself a
    // case here ("port null").
    auto target = [](const char* key, json value) {
        auto j = json::parse(deviceInfoToJsonText(sampleTarget()).toStdString());
        if (value.is_discarded()) {
            j.erase(key);
        } else {
            j[key] = value;
        }
        return QString::fromStdString(j.dump());
    };
    const json missing(json::value_t::discarded);
    QTest::newRow("vendor missing")
        << target("vendor", missing) << R"(Format:IpDeviceInfo.fromJson: "vendor" must be num)";
    QTest::newRow("port null") << target("port", nullptr)
                               << R"(Format:IpDeviceInfo.fromJson: "port" must be num)";
    QTest::newRow("serial a number")
        << target("serialNumber", 5)
        << R"(Format:IpDeviceInfo.fromJson: "serialNumber" must be String)";
    QTest::newRow("host missing") << target("host", missing)
                                  << R"(Format:IpDeviceInfo.fromJson: "host" must be String)";
    QTest::newRow("busy a string")
        << target("busy", "yes") << R"(Format:IpDeviceInfo.fromJson: "busy" must be bool?)";
    // Flags are not converted from numbers: 1 is refused rather than read as true, although an
    // absent canBlink is accepted.
    QTest::newRow("canBlink a number")
        << target("canBlink", 1) << R"(Format:IpDeviceInfo.fromJson: "canBlink" must be bool?)";
    QTest::newRow("laneNum a string")
        << target("laneNum", "4") << R"(Format:IpDeviceInfo.fromJson: "laneNum" must be num?)";
    // 1e12 is a double, so the message prints it with ".0". The integers 70000 and 4294967296 in
    // the rows below print without it.
    QTest::newRow("udpPort beyond 16 bits")
        << target("udpPort", 1e12)
        << R"(Format:IpDeviceInfo.fromJson: "udpPort" is out of range: 1000000000000.0 is not in )"
           R"(0..65535)";
    // Narrowed to 16 bits, 70000 would turn into 4464, a plausible port. The range check has to
    // come before any such narrowing.
    QTest::newRow("port beyond 16 bits")
        << target("port", 70000)
        << R"(Format:IpDeviceInfo.fromJson: "port" is out of range: 70000 is not in 0..65535)";
    // The fraction is dropped before the range is checked: 65535.5 becomes 65535, which is the
    // upper bound and still allowed.
    QTest::newRow("largest port") << target("port", 65535.5) << "none";
    QTest::newRow("negative port")
        << server.arg(R"({"ip":"CucAAg==","port":-1})")
        << R"(Format:Endpoint.fromJson: "port" is out of range: -1 is not in 0..65535)";
    // 4294967296 is 2 to the power 32 and would wrap to 0 in a 32-bit integer. The allowed range
    // is that of a signed 32-bit int.
    QTest::newRow("vendor beyond 32 bits")
        << target("vendor", 4294967296)
        << R"(Format:IpDeviceInfo.fromJson: "vendor" is out of range: 4294967296 is not in )"
           R"(-2147483648..2147483647)";
}

void TestDeviceInfo::readFailures() {
    QFETCH(QString, text);
    QFETCH(QString, failure);
    // The whole message must match here, unlike in storedTextFailures(), which compares just the
    // beginning.
    QCOMPARE(readFailure(text.toStdString()), failure);
}

// The text stored under "lastDevice" can be anything a hand-edited store holds;
// every failure is one of the program's, never one of the JSON parser's.
void TestDeviceInfo::storedTextFailures_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failure");
    // Serves as the base for the replacement rows. QString::replace changes the string in place,
    // hence the copy made in each of those rows.
    const QString stored = deviceInfoToJsonText(sampleTarget());
    // Ends at the colon because the detail that follows differs from case to case.
    const QString notJson =
        QStringLiteral("Format:TavikDeviceInfo.fromJson: the text is not JSON: ");
    // 1e999 has valid JSON number syntax but lies beyond the range of a double. It is reported
    // under the same message as malformed text.
    QTest::newRow("port 1e999") << QString(stored).replace("1470", "1e999") << notJson;
    QTest::newRow("vendor -1e999") << QString(stored).replace("4644", "-1e999") << notJson;
    // The brackets are balanced and the JSON is well formed, so depth alone is the reason for the
    // refusal. The limit is 64 levels.
    QTest::newRow("100 000 levels")
        << QStringLiteral(R"({"type":"server","name":%1})")
               .arg(QString(100000, u'[') + QString(100000, u']'))
        << QStringLiteral(
               "Format:TavikDeviceInfo.fromJson: the text nests arrays and objects "
               "deeper than 64 levels");
    // This text is also malformed, since nothing is closed. Expecting the depth message fixes that
    // the nesting limit takes effect before the syntax failure is reported.
    QTest::newRow("100 000 open braces") << QString(100000, u'{')
                                         << QStringLiteral(
                                                "Format:TavikDeviceInfo.fromJson: "
                                                "the text nests arrays and objects "
                                                "deeper than 64 levels");
    QTest::newRow("port a boolean") << QString(stored).replace("1470", "true")
                                    << R"(Format:IpDeviceInfo.fromJson: "port" must be num)";
    QTest::newRow("endpoint a list")
        << QStringLiteral(R"({"type":"server","name":"S","endpoint":[]})")
        << R"(Format:ServerDeviceInfo.fromJson: "endpoint" must be Map)";
    QTest::newRow("type a number") << QStringLiteral(R"({"type":3})")
                                   << R"(Format:TavikDeviceInfo.fromJson: "type" must be String)";
    QTest::newRow("a string") << QStringLiteral(R"("et")")
                              << R"(Format:TavikDeviceInfo.fromJson: "type" must be String)";
    // A QString cannot hold invalid UTF-8; a lone surrogate is what comes closest.
    QTest::newRow("lone surrogate in the type")
        << QStringLiteral(R"({"type":"et%1"})").arg(QChar(0xDC00))
        << "Argument:Invalid argument (name): No enum value with that name: ";
    // QString::fromUtf8 turns the invalid bytes into replacement characters. The text stays
    // parseable, so the failure is an unknown type name, not bad JSON.
    QTest::newRow("invalid UTF-8 as the store decodes it")
        << QString::fromUtf8("{\"type\":\"\xFF\xFE\"}")
        << "Argument:Invalid argument (name): No enum value with that name: ";
}

// An exception from the JSON parser matches neither handler, so it would leave the slot and fail
// the test. That is how the rule stated above the data slot is enforced.
void TestDeviceInfo::storedTextFailures() {
    QFETCH(QString, text);
    QFETCH(QString, failure);
    QString got = QStringLiteral("none");
    try {
        (void)deviceInfoFromJsonText(text);
    } catch (const ArgumentError& f) {
        got = QStringLiteral("Argument:") + f.text();
    } catch (const FormatError& f) {
        got = QStringLiteral("Format:") + f.text();
    }
    // Compares the beginning because several rows leave out the variable tail. The printed text is
    // cut to 200 characters to keep a failure readable.
    QVERIFY2(got.startsWith(failure), qPrintable(got.left(200)));
}

// Targets stay equal when their port, host or voltage changes, but differ in busy or laneNum. Code
// that looks for changes through == therefore misses a device that moved to another address.
void TestDeviceInfo::equalityAndDerivedValues() {
    const IpDeviceInfo a = sampleTarget();
    IpDeviceInfo b = a;
    b.port = 1;
    b.host = QHostAddress(QStringLiteral("10.0.0.9"));
    b.voltage = 1.0;
    QVERIFY(a == b);
    IpDeviceInfo busy = a;
    busy.busy = true;
    QVERIFY(!(a == busy));
    IpDeviceInfo otherLane = a;
    otherLane.laneNum.reset();
    QVERIFY(!(a == otherLane));

    const Endpoint e{QHostAddress(QStringLiteral("10.231.0.2")), 4000};
    // Name and endpoint are the same on both sides. The variants differ because they hold
    // different alternatives.
    QVERIFY(TavikDeviceInfo(ServerDeviceInfo{"X", e}) !=
            TavikDeviceInfo(SecondaryEtDeviceInfo{e, 0, "X"}));
    // Endpoint equality does include the port, unlike equality between targets.
    QVERIFY(!(Endpoint{e.address, 4001} == e));

    QCOMPARE(a.name(), QStringLiteral("TAVIK_0123456789ABCDEF"));
    QCOMPARE(a.deviceType(), TavikDeviceType::et);
    QCOMPARE(deviceTypeText(a.deviceType()), QStringLiteral("TavikDeviceType.et"));
    IpDeviceInfo vqw = a;
    vqw.product = 0x2017;
    QCOMPARE(vqw.deviceType(), TavikDeviceType::vqw);
    // An unlisted product throws here too; there is no fallback type.
    IpDeviceInfo none = a;
    none.product = 1;
    QVERIFY_THROWS_EXCEPTION(NoElementError, (void)none.deviceType());
    QCOMPARE(a.endpoint(), (Endpoint{a.host, a.port}));

    // A server converts to an empty optional, so callers must check before dereferencing. A
    // secondary lane converts and keeps its lane number and endpoint, and a target keeps its own
    // lane number, 4.
    QVERIFY(!asIpDeviceInfo(ServerDeviceInfo{"X", e}).has_value());
    const auto lane = asIpDeviceInfo(SecondaryEtDeviceInfo{e, 5, "X"});
    QVERIFY(lane.has_value());
    QCOMPARE(laneNumberOf(*lane), 5);
    QCOMPARE(endpointOf(*lane), e);
    QCOMPARE(laneNumberOf(*asIpDeviceInfo(a)), 4);
}

// The Q_OBJECT class is declared in a .cpp file, so its moc file has to be included at the end;
// without it the meta-object would be missing at link time.
QTEST_MAIN(TestDeviceInfo)
#include "test_device_info.moc"
