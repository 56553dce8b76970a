/*
 * Checks the search by which devices are found: the request bytes, and the path of an answer from
 * JSON datagram to device record. An answer is decoded first, then checked against its sender and
 * the supported products, and turned into a record; each step can refuse it. Malformed input must
 * fail in decoding, while a well-formed answer from the wrong device gets a rejection with a
 * reason and log text. The rows are mostly small edits of one valid answer, so each shows the
 * effect of one change.
 */
#include <QtTest>

#include "discovery/search_answer.h"

using namespace tavik;

namespace {

// Same address as the default Ip in answerJson, so an unedited answer passes the host check.
const QHostAddress kSender(QStringLiteral("10.231.0.2"));
// 0xF000 is 61440, the PID that answerJson writes.
const QList<int> kSupported{0xF000};

// The extra text goes right before the closing brace and must bring its own leading comma. Rows
// edit the result with replace, which changes every match, so a searched number such as 4644 or
// 1470 must occur only once in the text.
QByteArray answerJson(const QString& extra = {}, const QString& serial = "0011aabbccddeeff",
                      const QString& ip = "10.231.0.2") {
    QString text =
        QStringLiteral(R"({"Serial":"%1","VID":4644,"PID":61440,"HW":2,"FW":7,"ProtMj":1,)"
                       R"("ProtMn":0,"Lane":3,"Ip":"%2","TcpPort":1470,"UdpPort":1471%3})")
            .arg(serial, ip, extra);
    return text.toLatin1();
}

}  // namespace

class TestSearchAnswer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestBytes();
    void decodes();
    void dropsMalformed_data();
    void dropsMalformed();
    void acceptance_data();
    void acceptance();
    void rejectionLogBlocks();
    void recordFromAnswer_data();
    void recordFromAnswer();
    void entryBlock();
};

void TestSearchAnswer::requestBytes() {
    // The three checks together fix every byte: 14 for the first line, 5 for "UUID:", 36 for the
    // id and 2 for the last line end make 57.
    QCOMPARE(searchRequest().size(), 57);
    QVERIFY(
        searchRequest().startsWith("TAVIK-SEARCH\r\nUUID:AA29040D-C431-7E92-AA27-5299A09F7A2C"));
    QVERIFY(searchRequest().endsWith("\r\n"));
}

void TestSearchAnswer::decodes() {
    const auto answer = decodeSearchAnswer(answerJson(R"(,"Busy":1)"));
    QVERIFY(answer);
    QCOMPARE(answer->vendor, 0x1224);
    QCOMPARE(answer->product, 0xF000);
    QCOMPARE(answer->serialBytes, (QList<int>{0x00, 0x11, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
    QCOMPARE(answer->address, kSender);
    // The decoder is not told who sent the datagram, so both addresses can only come from the Ip
    // field.
    QCOMPARE(answer->clientAddress, kSender);
    QCOMPARE(answer->busy, 1);
    QCOMPARE(answer->lane, 3);
    QCOMPARE(answer->tcpPort, 1470);
    QCOMPARE(answer->udpPort, 1471);

    // Busy is the optional field: without it the answer is still valid and reads as 0.
    QCOMPARE(decodeSearchAnswer(answerJson())->busy, 0);
    // Numbers are truncated; an odd last digit is a byte of its own.
    const auto odd = decodeSearchAnswer(answerJson(R"(,"Busy":1.9)", "ABC"));
    QVERIFY(odd);
    QCOMPARE(odd->busy, 1);
    QCOMPARE(odd->serialBytes, (QList<int>{0xAB, 0x0C}));
    // Bytes above 0x7F are characters of their own, not UTF-8.
    QByteArray latin1 = answerJson();
    // Inserted right after the opening brace. A lone E9 is not valid UTF-8, so a decoder handing
    // the raw bytes to a UTF-8 JSON parser would refuse this answer. The unknown key itself must
    // be ignored.
    latin1.insert(1, "\"x\xE9\":1,");
    QVERIFY(decodeSearchAnswer(latin1));
}

void TestSearchAnswer::dropsMalformed_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("not JSON") << QByteArray("TAVIK-SEARCH\r\n");
    QTest::newRow("array") << QByteArray("[1,2]");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("VID a string") << answerJson().replace("4644", "\"4644\"");
    QTest::newRow("Lane missing") << answerJson().replace("\"Lane\":3,", "");
    QTest::newRow("ProtMn missing") << answerJson().replace("\"ProtMn\":0,", "");
    QTest::newRow("Busy a string") << answerJson(R"(,"Busy":"1")");
    // Busy may be left out, but a null is not the same as a missing field.
    QTest::newRow("Busy null") << answerJson(R"(,"Busy":null)");
    QTest::newRow("serial not hex") << answerJson({}, "00GG");
    // Qt's own number parsing accepts a leading sign, so the digits need a check of their own.
    QTest::newRow("serial with sign") << answerJson({}, "+1");
    QTest::newRow("ip of three parts") << answerJson({}, "0011", "10.231.2");
    QTest::newRow("ip part above 255") << answerJson({}, "0011", "10.231.0.256");
    QTest::newRow("ip not decimal") << answerJson({}, "0011", "10.231.0.x");
    QTest::newRow("ip empty part") << answerJson({}, "0011", "10..0.2");
    // A valid JSON number, but far outside int, where a plain C++ conversion has no defined
    // result. The range must be checked before truncating.
    QTest::newRow("port beyond int") << answerJson().replace("1470", "1e20");
    // One more than 65535, the largest port: it fits an int but not 16 bits.
    QTest::newRow("TcpPort beyond 16 bits") << answerJson().replace("1470", "65536");
    QTest::newRow("UdpPort negative") << answerJson().replace("1471", "-1");
    // Correct JSON syntax, but larger than any finite double.
    QTest::newRow("Lane 1e999") << answerJson().replace("\"Lane\":3", "\"Lane\":1e999");
    QTest::newRow("HW -1e999") << answerJson().replace("\"HW\":2", "\"HW\":-1e999");
    QTest::newRow("Busy true") << answerJson(R"(,"Busy":true)");
    // The brackets match, so this is well-formed and only its depth is wrong; a parser recursing
    // without limit could run out of stack. The next row is as deep and never closes.
    QTest::newRow("100 000 levels")
        << answerJson(",\"X\":" + QString(100000, u'[') + QString(100000, u']'));
    QTest::newRow("100 000 open brackets") << QByteArray(100000, '[');
}

void TestSearchAnswer::dropsMalformed() {
    QFETCH(QByteArray, datagram);
    QVERIFY(!decodeSearchAnswer(datagram).has_value());
}

void TestSearchAnswer::acceptance_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("rejection");  // -1: accepted
    const int vendor = int(SearchRejection::Reason::vendor);
    const int host = int(SearchRejection::Reason::unexpectedHost);
    const int product = int(SearchRejection::Reason::unsupportedProduct);
    QTest::newRow("accepted") << answerJson() << -1;
    QTest::newRow("foreign vendor") << answerJson().replace("4644", "4645") << vendor;
    // Vendor and host are both wrong here; the expected reason shows which check comes first. The
    // row for host and product below works the same way.
    QTest::newRow("vendor checked before host")
        << answerJson({}, "0011", "10.231.0.9").replace("4644", "1") << vendor;
    QTest::newRow("Ip is not the sender") << answerJson({}, "0011", "10.231.0.9") << host;
    QTest::newRow("host checked before product")
        << answerJson({}, "0011", "10.231.0.9").replace("61440", "8215") << host;
    QTest::newRow("vqw unsupported") << answerJson().replace("61440", "8215") << product;
}

void TestSearchAnswer::acceptance() {
    QFETCH(QByteArray, datagram);
    QFETCH(int, rejection);
    const auto answer = decodeSearchAnswer(datagram);
    QVERIFY(answer);
    const auto result = checkSearchAnswer(*answer, kSender, 5002, kSupported);
    // An empty result means accepted and is mapped to -1, the value used in the rows.
    QCOMPARE(result ? int(result->reason) : -1, rejection);
}

void TestSearchAnswer::rejectionLogBlocks() {
    // The serial has nine bytes, but the log texts below show the first eight: the final 99 is
    // missing. Product, hardware and firmware appear as four hex digits, ports in decimal.
    auto answer =
        *decodeSearchAnswer(answerJson(R"(,"Busy":1)", "0011aabbccddeeff99", "10.231.0.9"));
    QCOMPARE(
        checkSearchAnswer(answer, kSender, 5002, kSupported)->logText,
        QStringLiteral("received answer from unexpected host 10.231.0.2\nport 5002\n"
                       "product F000\nhw 0002\nfw 0007\nserial 0011AABBCCDDEEFF\n"
                       "ip 10.231.0.9\nport 1470\nclient 10.231.0.9\nbusy 1\ndeviceMode null\n"));
    // Only address is changed, clientAddress stays at 10.231.0.9. The host check now passes, and
    // the next text shows that its ip and client lines come from different fields.
    answer.address = kSender;
    answer.product = 0x2017;
    QCOMPARE(
        checkSearchAnswer(answer, kSender, 5002, kSupported)->logText,
        QStringLiteral("unsupported TAVIK device:\nhost 10.231.0.2\nport 5002\n"
                       "product 2017\nhw 0002\nfw 0007\nserial 0011AABBCCDDEEFF\n"
                       "ip 10.231.0.2\nport 1470\nclient 10.231.0.9\nbusy 1\ndeviceMode null\n"));
    // The product is still unsupported, but the vendor check comes first and decides the text.
    answer.vendor = 77;
    QCOMPARE(checkSearchAnswer(answer, kSender, 5002, kSupported)->logText,
             QStringLiteral("unexpected datagram vendor id 77from host 10.231.0.2port 5002"));
}

void TestSearchAnswer::recordFromAnswer_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("serial");  // empty: dropped
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("canBlink");
    QTest::newRow("firmware 7 blinks") << answerJson() << "0011AABBCCDDEEFF" << false << true;
    // Together with the row above this puts the limit for blinking between firmware 6 and 7.
    QTest::newRow("firmware 6 does not")
        << answerJson().replace("\"FW\":7", "\"FW\":6") << "0011AABBCCDDEEFF" << false << false;
    QTest::newRow("busy") << answerJson(R"(,"Busy":1)") << "0011AABBCCDDEEFF" << true << true;
    // Busy is not treated as a truth value: 1 means busy, 2 does not.
    QTest::newRow("busy 2 is not busy")
        << answerJson(R"(,"Busy":2)") << "0011AABBCCDDEEFF" << false << true;
    // Nine bytes are cut to the first eight and written in upper case, giving 16 digits.
    QTest::newRow("18 digits, lower case")
        << answerJson({}, "abcdef0123456789ab") << "ABCDEF0123456789" << false << true;
    // Fourteen digits make seven bytes. The decoder accepts them, so it is the step to a record
    // that refuses fewer than eight.
    QTest::newRow("seven bytes dropped")
        << answerJson({}, "00112233445566") << "" << false << false;
}

void TestSearchAnswer::recordFromAnswer() {
    QFETCH(QByteArray, datagram);
    QFETCH(QString, serial);
    QFETCH(bool, busy);
    QFETCH(bool, canBlink);
    // The decoded answer is used without a check, so each row must hold a datagram that decodes.
    const auto info = deviceInfoFromAnswer(*decodeSearchAnswer(datagram));
    if (serial.isEmpty()) {
        QVERIFY(!info);
        return;
    }
    QVERIFY(info);
    QCOMPARE(info->serialNumber, serial);
    QCOMPARE(info->name(), "TAVIK_" + serial);
    QCOMPARE(info->busy, std::optional<bool>(busy));
    QCOMPARE(info->canBlink, canBlink);
    QCOMPARE(info->host, kSender);
    QCOMPARE(info->clientIpAddr, kSender);
    QCOMPARE(info->port, 1470);
    QCOMPARE(info->udpPort, std::optional<int>(1471));
    QCOMPARE(info->laneNum, std::optional<int>(3));
    QCOMPARE(info->connected, false);
    // The answer built here has nothing to fill these fields, so they must stay unset.
    QVERIFY(!info->wifiMode && !info->stub && !info->hardwareModel);
}

void TestSearchAnswer::entryBlock() {
    const auto info = *deviceInfoFromAnswer(*decodeSearchAnswer(answerJson()));
    // The caller's prefix runs straight into the address, so it has to end with a space. The text
    // is compared exactly, including the two spaces after the first port. Busy is a word here,
    // where the rejection texts print the number.
    QCOMPARE(entryLogBlock(QStringLiteral("discovered host "), info),
             QStringLiteral("discovered host 10.231.0.2\nport  1470\nproduct F000\nhw 0002\n"
                            "fw 0007\nserial 0011AABBCCDDEEFF\nport 1470\nclient 10.231.0.2\n"
                            "busy false\nwifiMode ??\n"));
}

QTEST_MAIN(TestSearchAnswer)
#include "test_search_answer.moc"
