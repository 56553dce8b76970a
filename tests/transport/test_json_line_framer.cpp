/*
 * Feeds chunks of bytes to JsonLineFramer and compares the JSON objects that come out, and the
 * bytes still held, with what is expected. A line ends at a carriage return, and one framer is
 * kept through a test's chunks because an unfinished line lives in it between calls. Lines that
 * cannot be used are followed by a good one, which shows that a bad line costs itself and not its
 * successor. The tables cover content, splitting and nesting; separate tests cover the length
 * limit and reset.
 */
#include <QTest>

#include "transport/json_line_framer.h"
#include "transport/log_capture.h"

using namespace tavik;

namespace {

// Turns packets into their JSON text, so that a failed comparison is between readable strings and
// not pointers.
QStringList dumps(const std::vector<DeviceDataPacketPtr>& packets) {
    QStringList out;
    for (const auto& packet : packets) {
        out << packet->toString();
    }
    return out;
}

}  // namespace

class TestJsonLineFramer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framing_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        // Messages completed after each chunk, as compact JSON.
        QTest::addColumn<QList<QStringList>>("expected");
        // Checked once, after the last chunk, unlike the expected messages, which are compared
        // after each chunk.
        QTest::addColumn<qsizetype>("pending");

        QTest::newRow("two objects in one chunk")
            << QList<QByteArray>{"{\"Type\":\"Data\"}\r{\"Type\":\"Event\"}\r"}
            << QList<QStringList>{{"{\"Type\":\"Data\"}", "{\"Type\":\"Event\"}"}} << qsizetype(0);
        // The cuts fall inside the key and inside the value; the first two calls must return
        // nothing.
        QTest::newRow("one object over three chunks")
            << QList<QByteArray>{"{\"Ty", "pe\":\"An", "swer\"}\r"}
            << QList<QStringList>{{}, {}, {"{\"Type\":\"Answer\"}"}} << qsizetype(0);
        // "Ёж" is D0 81 D0 B6: the first chunk ends inside the first character.
        QTest::newRow("chunk ends inside a UTF-8 sequence")
            << QList<QByteArray>{"{\"Name\":\"\xD0", "\x81\xD0\xB6\"}\r"}
            << QList<QStringList>{{}, {QString::fromUtf8("{\"Name\":\"Ёж\"}")}} << qsizetype(0);
        QTest::newRow("malformed line dropped, next kept")
            << QList<QByteArray>{"{\"a\":\r{\"b\":2}\r"} << QList<QStringList>{{"{\"b\":2}"}}
            << qsizetype(0);
        QTest::newRow("empty line dropped") << QList<QByteArray>{"\r{\"b\":2}\r"}
                                            << QList<QStringList>{{"{\"b\":2}"}} << qsizetype(0);
        // [1,2] is valid JSON, so this row tests the kind of value and not the syntax.
        QTest::newRow("array is not an object")
            << QList<QByteArray>{"[1,2]\r{\"b\":2}\r"} << QList<QStringList>{{"{\"b\":2}"}}
            << qsizetype(0);
        QTest::newRow("invalid UTF-8 dropped") << QList<QByteArray>{"{\"a\":\"\xFF\"}\r{\"b\":2}\r"}
                                               << QList<QStringList>{{"{\"b\":2}"}} << qsizetype(0);
        // Nesting is refused on the bytes, before a value exists that a trace line would dump.
        const auto nestedIn = [](int levels) {
            // The outer object counts as a level too: nestedIn(63) is 64 levels deep and
            // nestedIn(64) is 65.
            return "{\"a\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
        };
        // The line is about 200 000 bytes long, far below the 1 MiB limit, so its depth and not
        // its length gets it dropped.
        QTest::newRow("100 000 levels dropped, next kept")
            << QList<QByteArray>{nestedIn(100000) + "\r{\"b\":2}\r"}
            << QList<QStringList>{{"{\"b\":2}"}} << qsizetype(0);
        QTest::newRow("64 levels kept")
            << QList<QByteArray>{nestedIn(63) + "\r"}
            << QList<QStringList>{{QString::fromLatin1(nestedIn(63))}} << qsizetype(0);
        QTest::newRow("65 levels dropped") << QList<QByteArray>{nestedIn(64) + "\r{\"b\":2}\r"}
                                           << QList<QStringList>{{"{\"b\":2}"}} << qsizetype(0);
        // The four pending bytes are {"c" without its colon and value.
        QTest::newRow("bytes after the last delimiter stay pending")
            << QList<QByteArray>{"{\"b\":2}\r{\"c\""} << QList<QStringList>{{"{\"b\":2}"}}
            << qsizetype(4);
    }

    void framing() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QStringList>, expected);
        QFETCH(qsizetype, pending);
        test::LogCapture logs;
        JsonLineFramer framer;
        for (int i = 0; i < chunks.size(); ++i) {
            // Indexed by chunk, so a row needs one list in expected for each chunk, even an empty
            // one.
            QCOMPARE(dumps(framer.addBytes(chunks[i])), expected[i]);
        }
        QCOMPARE(framer.pendingBytes(), pending);
    }

    // A line without its end is dropped once it passes 1 MiB; the framer keeps
    // no more than that and resumes after the next delimiter.
    void overlongLineIsDroppedAndFramingGoesOn() {
        test::LogCapture logs;
        JsonLineFramer framer;
        // 16 chunks of 64 KiB make exactly 1 MiB; the 17th passes the limit, and the remaining
        // ones arrive while the line is already being dropped.
        const QByteArray chunk(64 * 1024, 'a');
        for (int i = 0; i < 40; ++i) {  // 2.5 MiB without a delimiter
            QVERIFY(framer.addBytes(chunk).empty());
            QVERIFY(framer.pendingBytes() <= JsonLineFramer::kMaxLineBytes);
        }
        // The tail still belongs to the overlong line and goes with it up to the delimiter;
        // framing resumes at {"ok":1}.
        QCOMPARE(dumps(framer.addBytes("tail of the long line\r{\"ok\":1}\r")),
                 QStringList{"{\"ok\":1}"});
        QCOMPARE(framer.pendingBytes(), 0);
    }

    // lineBytes counts the line without its delimiter.
    void lineLengthLimit_data() {
        QTest::addColumn<qsizetype>("lineBytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("exactly 1 MiB") << JsonLineFramer::kMaxLineBytes << true;
        QTest::newRow("one byte more") << JsonLineFramer::kMaxLineBytes + 1 << false;
    }

    // The same limit holds for a line that arrives whole in one chunk.
    void lineLengthLimit() {
        QFETCH(qsizetype, lineBytes);
        QFETCH(bool, kept);
        test::LogCapture logs;
        const QByteArray prefix = "{\"a\":\"";
        const QByteArray suffix = "\"}";
        // Six bytes of prefix and two of suffix leave 1 048 568 letters for a line of exactly 1
        // MiB, so the line is valid JSON and length alone decides.
        QByteArray line =
            prefix + QByteArray(lineBytes - prefix.size() - suffix.size(), 'x') + suffix;
        QCOMPARE(line.size(), lineBytes);
        JsonLineFramer framer;
        const auto packets = framer.addBytes(line + "\r{\"b\":2}\r");
        QCOMPARE(packets.size(), kept ? 2u : 1u);
        // The short second line must come out in both rows, so it is the last packet whether or
        // not the long one was kept.
        QCOMPARE(packets.back()->toString(), QStringLiteral("{\"b\":2}"));
    }

    // Had the half line stayed, the next bytes would complete it to {"half":{"b":2}, which is
    // malformed, and the good message would be lost with it.
    void resetDropsPendingBytes() {
        JsonLineFramer framer;
        QVERIFY(framer.addBytes("{\"half\":").empty());
        framer.reset();
        QCOMPARE(framer.pendingBytes(), 0);
        QCOMPARE(dumps(framer.addBytes("{\"b\":2}\r")), QStringList{"{\"b\":2}"});
    }
};

QTEST_MAIN(TestJsonLineFramer)
#include "test_json_line_framer.moc"
