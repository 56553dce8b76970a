// DNS message parsing, with packets captured from avahi-daemon announcing a lane
// server as fixtures.
#include <QtTest>

#include "discovery/dns_message.h"

using namespace tavik;

namespace {

// Needs TAVIK_SOURCE_DIR in the environment. A file that cannot be opened ends the whole test
// program through qFatal; an empty array instead would let everyTruncationFails pass without
// checking a single cut.
QByteArray fixture(const QString& name) {
    QFile file(qEnvironmentVariable("TAVIK_SOURCE_DIR") + "/tests/discovery/fixtures/" + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", qPrintable(name));
    }
    return file.readAll();
}

// Builds the 12 bytes a DNS packet starts with: id 0, the flags and four counts, each high byte
// first. header(0x8400, 0, 1) gives 00 00 84 00 00 00 00 01 00 00 00 00. The counts only promise
// what follows; questions or records are appended by the caller.
QByteArray header(quint16 flags, quint16 qd, quint16 an, quint16 ns = 0, quint16 ar = 0) {
    QByteArray h(12, '\0');
    const quint16 fields[] = {0, flags, qd, an, ns, ar};
    for (int i = 0; i < 6; ++i) {
        h[2 * i] = char(fields[i] >> 8);
        h[2 * i + 1] = char(fields[i] & 0xFF);
    }
    return h;
}

const QString kInstance = QStringLiteral("Range Lane Server 1._tavik-server._tcp.local");

}  // namespace

class TestDnsMessage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesAnnouncement();
    void parsesProbeAndGoodbye();
    void everyTruncationFails();
    void rejectsMalformed_data();
    void rejectsMalformed();
    void encodesAndReadsBack();
};

void TestDnsMessage::parsesAnnouncement() {
    const auto message = parseDnsMessage(fixture("avahi_announcement.bin"));
    QVERIFY(message);
    QVERIFY(message->isResponse());
    // The checks below go by index and rely on the order in the capture: TXT, PTR, SRV, AAAA, A,
    // PTR. QCOMPARE leaves the method on failure, so checking the size first keeps the indexes in
    // range.
    QCOMPARE(message->answers.size(), 6);
    const DnsRecord& txt = message->answers[0];
    QCOMPARE(txt.name.toString(), kInstance);
    QCOMPARE(txt.type, dns::kTypeTxt);
    // In mDNS the cache-flush bit marks records with a single owner, such as this TXT. The PTR of
    // a service type is shared by all its instances and must come without it.
    QVERIFY(txt.cacheFlush);
    QCOMPARE(txt.ttl, 4500u);
    // std::get throws if the record holds another kind of data, so this also checks that the
    // parser picked the form that fits the record type.
    QCOMPARE(std::get<DnsTxt>(txt.data).strings, QList<QByteArray>{"lanes=8"});

    const DnsRecord& ptr = message->answers[1];
    QCOMPARE(ptr.name, DnsName::fromDotted("_TAVIK-server._tcp.LOCAL"));  // case-insensitive
    QVERIFY(!ptr.cacheFlush);
    QCOMPARE(std::get<DnsName>(ptr.data).toString(), kInstance);

    const auto& srv = std::get<DnsSrv>(message->answers[2].data);
    QCOMPARE(srv.port, quint16(4000));
    QCOMPARE(srv.target.toString(), QStringLiteral("laneserver1.local"));
    QCOMPARE(message->answers[2].ttl, 120u);

    QCOMPARE(message->answers[3].type, dns::kTypeAaaa);
    QCOMPARE(std::get<QHostAddress>(message->answers[3].data).protocol(),
             QAbstractSocket::IPv6Protocol);
    QCOMPARE(message->answers[4].name.toString(), QStringLiteral("laneserver1.local"));
    QCOMPARE(std::get<QHostAddress>(message->answers[4].data), QHostAddress("10.251.7.2"));
    QCOMPARE(std::get<DnsName>(message->answers[5].data).toString(),
             QStringLiteral("_tavik-server._tcp.local"));
}

void TestDnsMessage::parsesProbeAndGoodbye() {
    const auto probe = parseDnsMessage(fixture("avahi_service_probe.bin"));
    QVERIFY(probe);
    QVERIFY(!probe->isResponse());
    QCOMPARE(probe->questions.size(), 1);
    QCOMPARE(probe->questions[0].type, dns::kTypeAny);
    // A probe is a query whose sender puts the records it wants to claim in the authority section,
    // so they must not turn up as answers.
    QCOMPARE(probe->authorities.size(), 2);

    const auto hostProbe = parseDnsMessage(fixture("avahi_host_probe.bin"));
    QVERIFY(hostProbe);
    QCOMPARE(hostProbe->questions.size(), 3);
    QCOMPARE(hostProbe->authorities.size(), 4);

    const auto goodbye = parseDnsMessage(fixture("avahi_goodbye.bin"));
    QVERIFY(goodbye);
    QCOMPARE(goodbye->answers.size(), 8);
    for (const DnsRecord& r : goodbye->answers) {
        // A TTL of zero is how mDNS withdraws a record, so the parser has to let it through as a
        // normal value.
        QCOMPARE(r.ttl, 0u);
    }

    const auto ptrOnly = parseDnsMessage(fixture("avahi_ptr_answer.bin"));
    QVERIFY(ptrOnly);
    QCOMPARE(ptrOnly->answers.size(), 1);
}

void TestDnsMessage::everyTruncationFails() {
    for (const char* name :
         {"avahi_announcement.bin", "avahi_goodbye.bin", "avahi_host_probe.bin"}) {
        const QByteArray packet = fixture(name);
        // Stops one byte short of the full size, because the whole packet does parse. Cuts below
        // 12 bytes break the header; later ones leave fewer bytes than the header's counts
        // promise.
        for (qsizetype n = 0; n < packet.size(); ++n) {
            QVERIFY2(!parseDnsMessage(packet.left(n)),
                     qPrintable(QString("%1 cut at %2").arg(name).arg(n)));
        }
    }
}

// Each row is meant to break one rule. The byte arrays are given explicit sizes because they
// contain zero bytes, at which a plain C string would end.
void TestDnsMessage::rejectsMalformed_data() {
    QTest::addColumn<QByteArray>("packet");
    const QByteArray question1 = header(0, 1, 0);
    // The question starts at offset 12, right after the header, and C0 0C is a pointer to offset
    // 12. Following it without a check would never end.
    QTest::newRow("pointer to itself") << question1 + QByteArray("\xC0\x0C\x00\x0C\x00\x01", 6);
    // C0 0E points to offset 14, just past the pointer itself. The byte there is zero and would
    // read as an empty name, so only the rule that pointers go backwards rejects this row.
    QTest::newRow("forward pointer") << question1 + QByteArray("\xC0\x0E\x00\x0C\x00\x01\x00", 7);
    // Offset 12 holds a label and a pointer back to 12: a loop through a label.
    QTest::newRow("loop through a label") << question1 + QByteArray(
                                                             "\x01"
                                                             "x\xC0\x0C\x00\x0C\x00\x01",
                                                             8);
    QTest::newRow("pointer cut in half") << question1 + QByteArray("\xC0", 1);
    // The top two bits of 0x41 are 01, neither a plain label (00) nor a pointer (11). A parser
    // that merely masked them off would read length 1 and accept the name "x".
    QTest::newRow("extended label type") << question1 + QByteArray(
                                                            "\x41"
                                                            "x\x00\x00\x0C\x00\x01",
                                                            7);
    QByteArray longName;
    // Each label has 60 characters and is legal by itself. Five of them with their length bytes
    // take 5 * 61 = 305 bytes, so only the limit on the whole name is broken.
    for (int i = 0; i < 5; ++i) {
        longName += char(60) + QByteArray(60, 'a');
    }
    QTest::newRow("name over 255 bytes")
        << question1 + longName + QByteArray("\x00\x00\x0C\x00\x01", 5);
    // A response header promising one answer, followed by the record name "h". The rows below
    // append type, class, a TTL of 120 (0x78), the data length and the data.
    const QByteArray record = header(0x8400, 0, 1) + QByteArray(
                                                         "\x01"
                                                         "h\x00",
                                                         3);
    // All five bytes are present, so the bounds are fine; the row fails because an IPv4 address
    // takes exactly four.
    QTest::newRow("A of five bytes")
        << record + QByteArray("\x00\x01\x00\x01\x00\x00\x00\x78\x00\x05\x0A\x00\x00\x01\x02", 15);
    QTest::newRow("data longer than packet")
        << record + QByteArray("\x00\x01\x00\x01\x00\x00\x00\x78\x00\x04\x0A\x00", 12);
    // The data length 2 covers the string's length byte 5 and one character. The literal is split
    // because a and b are hex digits and would otherwise join the \x05 escape.
    QTest::newRow("TXT string past its data")
        << record + QByteArray(
                        "\x00\x10\x00\x01\x00\x00\x00\x78\x00\x02\x05"
                        "ab",
                        13);
    // The data length 7 ends right after the target's length byte 3. The letters xyz are in the
    // packet but outside the record, so checking against the packet's end alone is not enough.
    QTest::newRow("SRV target past its data")
        << record + QByteArray(
                        "\x00\x21\x00\x01\x00\x00\x00\x78\x00\x07\x00\x00\x00\x00\x0F\xA0\x03"
                        "xyz\x00",
                        20);
    // Promises 65535 answers and holds none: the count must not be taken as proof that the records
    // exist.
    QTest::newRow("more records than the packet holds") << header(0x8400, 0, 0xFFFF);
}

void TestDnsMessage::rejectsMalformed() {
    QFETCH(QByteArray, packet);
    QVERIFY(!parseDnsMessage(packet));
}

void TestDnsMessage::encodesAndReadsBack() {
    DnsMessage message;
    message.flags = dns::kFlagResponse;
    message.questions.append(DnsQuestion{DnsName::fromDotted("_tavik-server._tcp.local"),
                                         dns::kTypePtr, dns::kClassIn, true});
    // Built from a label list with spaces and a Cyrillic letter, so the round trip also covers
    // text that takes more than one byte per character.
    const DnsName instance{{QStringLiteral("Tir 50 м"), "_tavik-server", "_tcp", "local"}};
    message.answers.append(DnsRecord{DnsName::fromDotted("_tavik-server._tcp.local"), dns::kTypePtr,
                                     dns::kClassIn, false, 4500, instance});
    message.answers.append(DnsRecord{instance, dns::kTypeSrv, dns::kClassIn, true, 120,
                                     DnsSrv{0, 0, 4000, DnsName::fromDotted("host.local")}});
    message.answers.append(
        DnsRecord{instance, dns::kTypeTxt, dns::kClassIn, true, 4500, DnsTxt{{"a=1", "b"}}});
    message.additionals.append(DnsRecord{DnsName::fromDotted("host.local"), dns::kTypeA,
                                         dns::kClassIn, true, 120, QHostAddress("10.0.0.7")});
    // Type 47 travels as raw bytes here, and those must come back unchanged.
    message.additionals.append(DnsRecord{DnsName::fromDotted("host.local"), 47, dns::kClassIn, true,
                                         120, DnsRawData{QByteArray("\x01\x02", 2)}});
    const auto back = parseDnsMessage(encodeDnsMessage(message));
    QVERIFY(back);
    QCOMPARE(back->questions, message.questions);
    QCOMPARE(back->answers, message.answers);
    QCOMPARE(back->additionals, message.additionals);

    // An over-long label is cut to the 63 bytes a label can hold.
    DnsMessage query;
    query.questions.append(DnsQuestion{DnsName{{QString(70, u'x'), "local"}}, dns::kTypeA});
    const auto cut = parseDnsMessage(encodeDnsMessage(query));
    QVERIFY(cut);
    // The label is plain ASCII, so its 63 characters are also 63 bytes.
    QCOMPARE(cut->questions[0].name.labels[0].size(), 63);
}

QTEST_MAIN(TestDnsMessage)
#include "test_dns_message.moc"
