/*
 * Pins the wire format byte by byte, with literal hex on one side and parsed or encoded values on
 * the other. The tests go from packet types and headers to request encodings, then to the two ways
 * of receiving: a stream framer that keeps partial packets between calls, and a datagram decoder
 * that handles each datagram alone. After that come the shot payload and the access level
 * challenge, key and response. Multi-byte header and payload fields are little-endian, so 0400 in
 * a literal is 4. Most cases are table rows, and malformed input is checked by exception text, a
 * null packet or a stream error.
 */
#include <QTest>

#include "protocol/access_level.h"
#include "protocol/device_request.h"
#include "protocol/et_shot.h"
#include "protocol/et_v1_datagram_decoder.h"
#include "protocol/et_v1_packet.h"
#include "protocol/et_v1_request_encoding.h"
#include "protocol/et_v1_stream_framer.h"
#include "transport/log_capture.h"

// Declared before the first QFETCH uses it; a later declaration fails to compile
// where Qt's templates are instantiated eagerly (Release).
Q_DECLARE_METATYPE(tavik::DeviceRequest)

using namespace tavik;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a typo in a literal gives
// shorter bytes, not an error.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// The cast is to a reference, so a packet of another class throws std::bad_cast instead of
// yielding null. The result points into the packet, and the caller has to keep the shared pointer
// alive while using it.
const IPDeviceDataPacket& binary(const DeviceDataPacketPtr& packet) {
    return dynamic_cast<const IPDeviceDataPacket&>(*packet);
}

// Runs f and returns the text of the E it throws. If nothing is thrown the result is "no failure",
// which then fails the caller's comparison; an exception of another type is not caught here and
// ends the test as an unexpected exception.
template <typename E, typename F>
QString failureText(F&& f) {
    try {
        f();
    } catch (const E& error) {
        return error.text();
    }
    return QStringLiteral("no failure");
}

}  // namespace

// Slots ending in _data fill the table that the slot of the same name reads with QFETCH, once per
// row. Column names and types have to match between the two, since QFETCH looks them up at run
// time.
class TestEtV1Packets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The enum values travel through the table as int, which Qt's meta-type system already knows,
    // so IpPacketType needs no registration.
    void packetTypes_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("wire");
        QTest::addColumn<QString>("text");
        QTest::newRow("cmd") << int(IpPacketType::cmd) << 0x40 << "IpPacketType.cmd";
        QTest::newRow("cmdAnswer")
            << int(IpPacketType::cmdAnswer) << 0x80 << "IpPacketType.cmdAnswer";
        QTest::newRow("data") << int(IpPacketType::data) << 0x10 << "IpPacketType.data";
        QTest::newRow("event") << int(IpPacketType::event) << 0x20 << "IpPacketType.event";
        QTest::newRow("debug") << int(IpPacketType::debug) << 0x30 << "IpPacketType.debug";
    }

    void packetTypes() {
        QFETCH(int, type);
        QFETCH(int, wire);
        QFETCH(QString, text);
        const auto value = static_cast<IpPacketType>(type);
        QCOMPARE(wireCode(value), wire);
        // Checks the reverse mapping too, so a type that is written with one byte and read back
        // from another is caught.
        QVERIFY(ipPacketTypeFromByte(static_cast<quint8>(wire)) == value);
        QCOMPARE(toString(value), text);
    }

    // Parses and serializes back, so a field that is read from the wrong place or dropped when
    // writing shows up. The datagram literal gives its fields distinct values (0x81, 0xB5, 7, 4),
    // which makes two swapped fields visible; its id bytes 78 56 34 12 read as 0x12345678.
    void headers() {
        // A TCP answer to the access-level read.
        const auto tcp = EtV1TcpHeader::parse(hex("0000800080B50400"));
        QVERIFY(tcp.type == IpPacketType::cmdAnswer);
        QCOMPARE(tcp.result, 0);
        QCOMPARE(tcp.requestType, 0x80);
        QCOMPARE(tcp.code, 181);
        QCOMPARE(tcp.length, 4);
        QCOMPARE(tcp.serialize(), hex("0000800080B50400"));

        // The datagram header orders requestType, code and result differently.
        const auto udp =
            EtV1DatagramHeader::parse(hex("78563412"
                                          "80"
                                          "81"
                                          "B5"
                                          "07"
                                          "0400"));
        QCOMPARE(udp.id, 0x12345678u);
        QVERIFY(udp.type == IpPacketType::cmdAnswer);
        QCOMPARE(udp.requestType, 0x81);
        QCOMPARE(udp.code, 181);
        QCOMPARE(udp.result, 7);
        QCOMPARE(udp.length, 4);
        QCOMPARE(udp.serialize(), hex("78563412"
                                      "80"
                                      "81"
                                      "B5"
                                      "07"
                                      "0400"));
    }

    // A TCP header takes 8 bytes and a datagram header 10, so the 4-byte and 8-byte inputs are too
    // short. The last two inputs have full length but carry 0x55 where the type belongs, the third
    // byte for TCP and the fifth for a datagram.
    void headerFailures() {
        QCOMPARE(failureText<NotEnoughData>([] { (void)EtV1TcpHeader::parse(hex("00008000")); }),
                 "NotEnoughData");
        QCOMPARE(failureText<NotEnoughData>(
                     [] { (void)EtV1DatagramHeader::parse(hex("000000008000B500")); }),
                 "NotEnoughData");
        QCOMPARE(
            failureText<ArgumentError>([] { (void)EtV1TcpHeader::parse(hex("0000550080B50400")); }),
            "Wrong packet type");
        QCOMPARE(failureText<ArgumentError>([] {
                     (void)EtV1DatagramHeader::parse(
                         hex("00000000"
                             "55"
                             "0000000000"));
                 }),
                 "Wrong packet type");
    }

    // The expected datagram is a 10-byte header of type 0x40 followed by exactly the bytes of the
    // TCP form. For the write, the block is 8 bytes plus the 4-byte value, and 0x873A87D9 goes out
    // low byte first as D9873A87.
    void requestEncodings_data() {
        QTest::addColumn<DeviceRequest>("request");
        QTest::addColumn<QByteArray>("tcp");
        QTest::addColumn<QByteArray>("udp");
        // The datagram header's length counts the block plus the answer length asked for.
        QTest::newRow("access level read") << accessLevelReadRequest() << hex("80B5800000000400")
                                           << hex("00000000"
                                                  "40000000"
                                                  "0C00"
                                                  "80B5800000000400");
        QTest::newRow("access level write") << accessLevelWriteRequest(0x873A87D9)
                                            << hex("00B5800000000400"
                                                   "D9873A87")
                                            << hex("00000000"
                                                   "40000000"
                                                   "0C00"
                                                   "00B5800000000400"
                                                   "D9873A87");
        // Nothing follows this block and no answer bytes are asked for, so the datagram length is
        // just the 8 bytes of the block.
        QTest::newRow("request 0x81") << request81() << hex("0081FFFF00000000")
                                      << hex("00000000"
                                             "40000000"
                                             "0800"
                                             "0081FFFF00000000");
        QTest::newRow("request 0x80") << request80() << hex("0080000000000000")
                                      << hex("00000000"
                                             "40000000"
                                             "0800"
                                             "0080000000000000");
        QTest::newRow("request 0x84") << request84() << hex("0084010002000000")
                                      << hex("00000000"
                                             "40000000"
                                             "0800"
                                             "0084010002000000");
        QTest::newRow("blink backlight") << blinkBacklightRequest() << hex("005E000000000000")
                                         << hex("00000000"
                                                "40000000"
                                                "0800"
                                                "005E000000000000");
    }

    void requestEncodings() {
        QFETCH(DeviceRequest, request);
        QFETCH(QByteArray, tcp);
        QFETCH(QByteArray, udp);
        // Comparing as hex text makes a failed row print readable bytes.
        QCOMPARE(encodeTcpRequest(request).toHex(), tcp.toHex());
        QCOMPARE(encodeUdpRequest(request).toHex(), udp.toHex());
    }

    // The datagram holds 10 header bytes and an 8-byte block, 18 in all, while its length field
    // says 8 + 4 = 12 because the 4 answer bytes are counted. The field therefore can't be used to
    // work out the size of a read request.
    void readDatagramIs18BytesSayingLength12() {
        const QByteArray datagram = encodeUdpRequest(accessLevelReadRequest());
        QCOMPARE(datagram.size(), 18);
        QCOMPARE(EtV1DatagramHeader::parse(datagram).length, 12);
    }

    // Each row gives the chunks as they arrive, the number of packets each chunk completes, and
    // the payload sizes over the whole row in stream order.
    void streamFramer_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<int>>("packetsAfterChunk");
        QTest::addColumn<QList<int>>("payloadSizes");
        const QByteArray answer =
            hex("0000800080B50400"
                "11223344");
        const QByteArray empty = hex("0000800080810000");
        QTest::newRow("answer with 4 bytes")
            << QList<QByteArray>{answer} << QList<int>{1} << QList<int>{4};
        QTest::newRow("length 0 is a whole packet")
            << QList<QByteArray>{empty} << QList<int>{1} << QList<int>{0};
        QTest::newRow("two packets in one chunk")
            << QList<QByteArray>{answer + empty} << QList<int>{2} << QList<int>{4, 0};
        // Five bytes end inside the 8-byte header, before the length field at its end has arrived,
        // so the framer has to hold them without knowing how long the packet is.
        QTest::newRow("split after the 5th byte")
            << QList<QByteArray>{answer.left(5), answer.mid(5)} << QList<int>{0, 1}
            << QList<int>{4};
        // The first chunk has the header and 2 of 4 payload bytes. The second brings the other 2,
        // which completes one packet, plus 3 bytes of the next header; the last 5 bytes complete
        // that one. The counts are thus 0, 1, 1.
        QTest::newRow("header complete, payload not yet")
            << QList<QByteArray>{answer.left(10), answer.mid(10) + empty.left(3), empty.mid(3)}
            << QList<int>{0, 1, 1} << QList<int>{4, 0};
    }

    // One framer is used for all chunks of a row, because the bytes it holds between calls are
    // what is being tested. At the end nothing may be pending: a leftover byte would shift every
    // later header.
    void streamFramer() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<int>, packetsAfterChunk);
        QFETCH(QList<int>, payloadSizes);
        EtV1StreamFramer framer;
        QList<int> sizes;
        for (int i = 0; i < chunks.size(); ++i) {
            const auto packets = framer.addBytes(chunks[i]);
            QCOMPARE(int(packets.size()), packetsAfterChunk[i]);
            for (const auto& packet : packets) {
                // The length in the header and the payload cut from the stream have to agree, also
                // when the payload came in pieces.
                QCOMPARE(binary(packet).length(), binary(packet).payload().size());
                sizes << int(binary(packet).payload().size());
            }
        }
        QCOMPARE(sizes, payloadSizes);
        QCOMPARE(framer.pendingBytes(), 0);
        QVERIFY(!framer.streamError());
    }

    // Which packet, by its number in the stream, has begun but is not complete
    // (-1: none). The transport times that packet; a wrong length keeps the same
    // number pending however many bytes follow.
    void incompleteMessage_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<int>>("incompleteAfterChunk");
        const QByteArray answer =
            hex("0000800080B50400"
                "11223344");
        // An 8-byte header declaring 0x0010 = 16 payload bytes, then the encoded shot: 24 bytes in
        // all.
        const QByteArray shot = hex("0000100000021000") + encodeShotPayload(EtShot{1, 0.5, 0.5});
        // Declares 0xFFFF = 65535 payload bytes with a known type, so the header itself looks
        // valid and the framer goes on waiting.
        const QByteArray wrongLength = hex("000010000002FFFF");
        QTest::newRow("whole packet") << QList<QByteArray>{answer} << QList<int>{-1};
        QTest::newRow("part of a header") << QList<QByteArray>{answer.left(5)} << QList<int>{0};
        QTest::newRow("header without its payload")
            << QList<QByteArray>{answer.left(10)} << QList<int>{0};
        QTest::newRow("one packet over three chunks")
            << QList<QByteArray>{answer.left(3), answer.mid(3, 6), answer.mid(9)}
            << QList<int>{0, 0, -1};
        // The two shots are packets 0 and 1, and 9 bytes of the answer leave packet 2 begun. The
        // next chunk completes it and adds one byte of a further packet, so the pending number
        // moves on to 3.
        QTest::newRow("the next packet begun")
            << QList<QByteArray>{shot + shot + answer.left(9), answer.mid(9) + shot.left(1)}
            << QList<int>{2, 3};
        // Packet 0 is complete and packet 1 is the one with the wrong length. The shots behind it
        // add 24 bytes each and are taken as its payload, far from 65535, so the number stays 1
        // after every chunk.
        QTest::newRow("wrong length swallows the shots behind it")
            << QList<QByteArray>{shot + wrongLength + shot, shot, shot} << QList<int>{1, 1, 1};
        QTest::newRow("unknown type is an error, not a wait")
            << QList<QByteArray>{hex("0000550000020400")} << QList<int>{-1};
    }

    void incompleteMessage() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<int>, incompleteAfterChunk);
        test::LogCapture logs;
        EtV1StreamFramer framer;
        for (int i = 0; i < chunks.size(); ++i) {
            (void)framer.addBytes(chunks[i]);
            const int expected = incompleteAfterChunk[i];
            // The table's -1 becomes nullopt here; other values are compared as packet numbers.
            QCOMPARE(framer.incompleteMessage(),
                     expected < 0 ? std::nullopt : std::optional<quint64>(quint64(expected)));
        }
        // A new connection counts from its first packet again.
        framer.reset();
        // Some rows end with a packet half received. The reset has to drop those bytes as well as
        // the count, otherwise the 4 bytes added next would be joined to them.
        QCOMPARE(framer.incompleteMessage(), std::nullopt);
        (void)framer.addBytes(hex("00008000"));
        QCOMPARE(framer.incompleteMessage(), std::optional<quint64>(0));
    }

    // Packets cut from one chunk share storage; each stays whole on its own
    // after the chunk, the framer and the other packets are gone.
    void packetsOutliveTheirChunk() {
        DeviceDataPacketPtr kept;
        {
            QByteArray chunk;
            for (quint32 time = 0; time < 100; ++time) {
                chunk += hex("0000100000021000") + encodeShotPayload(EtShot{time, 1.0, 2.0});
            }
            EtV1StreamFramer framer;
            const auto packets = framer.addBytes(chunk);
            QCOMPARE(packets.size(), 100u);
            // Copies one shared pointer out of the list. Its time, 57, equals its position in the
            // chunk, so a packet that pointed at the wrong place would decode to another number.
            kept = packets[57];
            // QByteArray detaches before writing if its buffer is shared, so packets that hold a
            // share keep the old bytes. One that merely pointed into the chunk could read 0xFF
            // here.
            chunk.fill('\xFF');
        }
        QCOMPARE(decodeShotPayload(binary(kept).payload()).time, 57u);
    }

    // A header with an unknown type byte: the packets before it are delivered,
    // everything from it on is dropped (nothing stays pending, nothing grows)
    // until reset, and the stream reports its error so the connection is closed.
    void streamFramerUnknownType() {
        test::LogCapture logs;
        EtV1StreamFramer framer;
        const QByteArray good = hex("0000100000020000");
        // The good packet behind the bad header would be returned as well if the framer skipped
        // ahead to look for the next valid header. The count of 1 shows that it does not.
        const auto packets = framer.addBytes(good +
                                             hex("0000550000020400"
                                                 "01020304") +
                                             good);
        QCOMPARE(packets.size(), 1u);
        QVERIFY(framer.streamError().has_value());
        QCOMPARE(framer.pendingBytes(), 0);
        // Even a large chunk that ends in a valid packet yields nothing and is not stored, so a
        // stream in error costs no memory while the connection is being closed.
        QVERIFY(framer.addBytes(QByteArray(100000, '\0') + good).empty());
        QCOMPARE(framer.pendingBytes(), 0);

        framer.reset();
        QVERIFY(!framer.streamError());
        QCOMPARE(framer.addBytes(good).size(), 1u);
    }

    // A datagram is decoded on its own and is never completed by the next one. It needs the
    // 10-byte header, a known type and at least as many payload bytes as the header declares.
    void datagrams_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("9 bytes") << hex("000000001002000000") << false << QByteArray();
        QTest::newRow("header only, length 0") << hex("00000000"
                                                      "10000200"
                                                      "0000")
                                               << true << QByteArray();
        QTest::newRow("answer with 4 bytes") << hex("00000000"
                                                    "8080B500"
                                                    "0400"
                                                    "11223344")
                                             << true << hex("11223344");
        // The length says 2, so of the 4 bytes that follow only 1122 become payload; the length
        // field decides, not the datagram size.
        QTest::newRow("bytes after the payload ignored") << hex("00000000"
                                                                "8080B500"
                                                                "0200"
                                                                "11223344")
                                                         << true << hex("1122");
        // Length bytes 10 00 mean 16, but 4 bytes follow. The datagram is refused as a whole
        // instead of giving a shortened payload.
        QTest::newRow("declares more payload than it holds") << hex("00000000"
                                                                    "10000200"
                                                                    "1000"
                                                                    "11223344")
                                                             << false << QByteArray();
        QTest::newRow("unknown type") << hex("00000000"
                                             "55000200"
                                             "0000")
                                      << false << QByteArray();
    }

    void datagrams() {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, decoded);
        QFETCH(QByteArray, payload);
        test::LogCapture logs;
        const auto packet = decodeEtV1Datagram(datagram);
        QCOMPARE(packet != nullptr, decoded);
        if (packet) {
            QCOMPARE(packet->payload().toByteArray(), payload);
            // Header and payload together must equal the start of the datagram, up to the declared
            // length, so the header bytes are kept exactly as received.
            QCOMPARE(packet->headerBytes() + packet->payload().toByteArray(),
                     datagram.left(EtV1DatagramHeader::kSize + payload.size()));
        }
        // A datagram too short for a header is dropped without a log line. For the other refused
        // rows the log is left unchecked.
        if (datagram.size() < EtV1DatagramHeader::kSize) {
            QVERIFY(test::LogCapture::lines().isEmpty());
        }
    }

    // The first 4 bytes, AABBCCDD, are not part of the decoded EtShot. Time is 0x10 = 16, and the
    // two floats are 1.0 and -2.0.
    void shotPayload_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("16 bytes") << hex(
            "AABBCCDD"
            "10000000"
            "0000803F"
            "000000C0");
        QTest::newRow("20 bytes, the rest ignored")
            << hex("AABBCCDD"
                   "10000000"
                   "0000803F"
                   "000000C0"
                   "FFFFFFFF");
    }

    void shotPayload() {
        QFETCH(QByteArray, payload);
        const EtShot shot = decodeShotPayload(payload);
        QCOMPARE(shot.time, 16u);
        QCOMPARE(shot.x, 1.0);
        QCOMPARE(shot.y, -2.0);
        // The first word is passed separately because the shot does not carry it: 0xDDCCBBAA is
        // written low byte first as AABBCCDD. The encoder writes 16 bytes, hence the comparison
        // with left(16) in the 20-byte row.
        QCOMPARE(encodeShotPayload(shot, 0xDDCCBBAA), payload.left(16));
    }

    // One byte less than the four 4-byte fields need. Callers have to check the size first or be
    // ready for the exception.
    void shortShotPayload() {
        QCOMPARE(failureText<NotEnoughData>([] { (void)decodeShotPayload(QByteArray(15, 0)); }),
                 "NotEnoughData");
    }

    // Compares with fixed numbers, not with a decryption of the result: a change applied alike to
    // both directions would pass a round trip but no longer match the other end.
    void teaKnownAnswers() {
        const auto zero = teaEncrypt({0, 0}, AccessLevelKey{});
        QCOMPARE(zero[0], 0x41EA3A0Au);
        QCOMPARE(zero[1], 0x94BAA940u);

        const AccessLevelKey key{{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210}};
        // The same value as in the access level write row above, where it is sent as D9873A87.
        // Challenge, key and response thus form one consistent example across the tests.
        QCOMPARE(accessLevelResponse(0x12345678, key), 0x873A87D9u);
    }

    // The text is 32 hex digits in either case, read as four words of 8 digits with the high digit
    // first, unlike the little-endian wire fields. The refused texts have 31 digits, a "g" in last
    // place, and 33 digits.
    void accessLevelKeyText() {
        const auto key = parseAccessLevelKey(u"0123456789abcdefFEDCBA9876543210");
        QVERIFY(key.has_value());
        QCOMPARE(key->words[0], 0x01234567u);
        QCOMPARE(key->words[1], 0x89ABCDEFu);
        QCOMPARE(key->words[2], 0xFEDCBA98u);
        QCOMPARE(key->words[3], 0x76543210u);
        QVERIFY(!parseAccessLevelKey(u"0123456789abcdefFEDCBA987654321"));
        QVERIFY(!parseAccessLevelKey(u"0123456789abcdefFEDCBA987654321g"));
        QVERIFY(!parseAccessLevelKey(u"0123456789abcdefFEDCBA98765432100"));
    }

    // Rows start from a copy of a good answer and spoil one thing each: the code (0x81, shown as
    // 129), the presence of the buffer, or its size. An empty failure text means that the
    // challenge is expected to be read.
    void accessLevelChallenge_data() {
        QTest::addColumn<DeviceRequest>("answered");
        QTest::addColumn<QString>("failure");
        DeviceRequest ok = accessLevelReadRequest();
        ok.buffer = hex("78563412");
        QTest::newRow("challenge") << ok << QString();
        DeviceRequest otherCode = ok;
        otherCode.code = 0x81;
        QTest::newRow("not an access level request")
            << otherCode << "Argument is not a access level request: 129";
        DeviceRequest noBuffer = ok;
        noBuffer.buffer.reset();
        QTest::newRow("no buffer") << noBuffer << "Request value buffer is null: Must not be null";
        DeviceRequest twoBytes = ok;
        twoBytes.buffer = hex("7856");
        QTest::newRow("two bytes") << twoBytes << "Request value buffer size: 2";
    }

    void accessLevelChallenge() {
        QFETCH(DeviceRequest, answered);
        QFETCH(QString, failure);
        if (failure.isEmpty()) {
            // The tavik:: prefix is required: this slot has the same name as the function under
            // test, and inside the class the unqualified name would find the slot. Bytes 78 56 34
            // 12 give 0x12345678.
            QCOMPARE(tavik::accessLevelChallenge(answered), 0x12345678u);
        } else {
            QCOMPARE(
                failureText<ArgumentError>([&] { (void)tavik::accessLevelChallenge(answered); }),
                failure);
        }
    }
};

QTEST_MAIN(TestEtV1Packets)
#include "test_et_v1_packets.moc"
