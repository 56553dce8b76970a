/*
 * Converts DNS messages between their wire bytes and DnsMessage. Parsing goes through Reader, a
 * bounds-checked cursor whose methods return false when the bytes do not fit; the first false
 * makes parseDnsMessage give up the whole message. Reading order matters, as each field starts
 * where the previous one ended. Encoding appends the same layout to a byte array, with names
 * written in full, without compression pointers. Numbers are big-endian in both directions.
 */
#include "discovery/dns_message.h"

#include <cstring>

namespace tavik {

namespace {

constexpr int kMaxNameLength = 255;
// The top two bits of a length byte mark a compression pointer, which leaves six bits, so 63 at
// most, for the length of a label.
constexpr int kMaxLabelLength = 63;
// More jumps than a name of 255 bytes can need: the packet is built to waste our time.
constexpr int kMaxJumps = 128;

// Cursor over bytes it does not own, so the buffer must outlive it. The number readers and bytes()
// leave both the position and the output untouched when they fail.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    [[nodiscard]] qsizetype position() const { return m_pos; }
    [[nodiscard]] qsizetype remaining() const { return m_bytes.size() - m_pos; }

    bool u8(quint8& out) {
        if (remaining() < 1) {
            return false;
        }
        out = static_cast<quint8>(m_bytes[m_pos++]);
        return true;
    }
    bool u16(quint16& out) {
        if (remaining() < 2) {
            return false;
        }
        // The high byte comes first: 0x01 0x02 reads as 0x0102, which is 258.
        out = static_cast<quint16>((byteAt(m_pos) << 8) | byteAt(m_pos + 1));
        m_pos += 2;
        return true;
    }
    bool u32(quint32& out) {
        if (remaining() < 4) {
            return false;
        }
        out = (quint32(byteAt(m_pos)) << 24) | (quint32(byteAt(m_pos + 1)) << 16) |
              (quint32(byteAt(m_pos + 2)) << 8) | quint32(byteAt(m_pos + 3));
        m_pos += 4;
        return true;
    }
    bool bytes(qsizetype count, QByteArray& out) {
        // The check must come before sliced(), which requires a range inside the view.
        if (count < 0 || remaining() < count) {
            return false;
        }
        out = m_bytes.sliced(m_pos, count).toByteArray();
        m_pos += count;
        return true;
    }
    void skipTo(qsizetype pos) { m_pos = pos; }

    // Reads a possibly compressed name at the current position. Each pointer must
    // point before the label sequence that contains it, so following pointers
    // always moves backwards and ends.
    bool name(DnsName& out) {
        out.labels.clear();
        qsizetype pos = m_pos;
        // Start of the current run of labels. A pointer must aim below it: in a run that began at
        // 30, a pointer at 35 may lead to 29 but not to 30, which would loop.
        qsizetype sequenceStart = m_pos;
        bool jumped = false;
        int jumps = 0;
        int length = 0;
        for (;;) {
            if (pos >= m_bytes.size()) {
                return false;
            }
            const quint8 len = byteAt(pos);
            if ((len & 0xC0) == 0xC0) {
                if (pos + 1 >= m_bytes.size()) {
                    return false;
                }
                // The pointer's lower 14 bits are an offset from the start of the message, so the
                // view must begin at the header. The bytes 0xC0 0x0C give 12, the first byte after
                // the header.
                const qsizetype target = ((len & 0x3F) << 8) | byteAt(pos + 1);
                if (target >= sequenceStart || ++jumps > kMaxJumps) {
                    return false;
                }
                // Only the first pointer belongs to the field being read. With a pointer at 40,
                // reading goes on at 42 however many further jumps the name takes.
                if (!jumped) {
                    m_pos = pos + 2;
                    jumped = true;
                }
                pos = target;
                sequenceStart = target;
                continue;
            }
            // Exactly one of the two top bits is set here, which is neither a plain label nor a
            // pointer.
            if ((len & 0xC0) != 0) {
                return false;
            }
            if (len == 0) {
                if (!jumped) {
                    m_pos = pos + 1;
                }
                return true;
            }
            // A label may end exactly at the end of the data; the next round then fails because
            // the closing zero byte is absent.
            if (pos + 1 + len > m_bytes.size()) {
                return false;
            }
            length += len + 1;
            if (length > kMaxNameLength) {
                return false;
            }
            out.labels.append(QString::fromUtf8(m_bytes.sliced(pos + 1, len)));
            pos += 1 + len;
        }
    }

private:
    [[nodiscard]] quint8 byteAt(qsizetype i) const { return static_cast<quint8>(m_bytes[i]); }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

bool readQuestion(Reader& reader, DnsQuestion& out) {
    quint16 rrClass = 0;
    if (!reader.name(out.name) || !reader.u16(out.type) || !reader.u16(rrClass)) {
        return false;
    }
    // Multicast DNS uses the top bit of the class as a flag. 0x8001 becomes unicastResponse true
    // and class 1.
    out.unicastResponse = (rrClass & 0x8000) != 0;
    out.rrClass = rrClass & 0x7FFF;
    return true;
}

// Reads the data part according to record.type, which must already be set. Names are read against
// the whole message, because pointers lead out of the record, so they are not held to dataLength
// while reading; the comparison with the end position afterwards catches a name that ran over.
bool readRecordData(Reader& reader, DnsRecord& record, quint16 dataLength) {
    const qsizetype start = reader.position();
    const qsizetype end = start + dataLength;
    if (reader.remaining() < dataLength) {
        return false;
    }
    switch (record.type) {
        case dns::kTypeA: {
            quint32 v4 = 0;
            if (dataLength != 4 || !reader.u32(v4)) {
                return false;
            }
            // u32() has already put the bytes in host order, as this constructor expects: C0 A8 01
            // 05 becomes 0xC0A80105, or 192.168.1.5.
            record.data = QHostAddress(v4);
            break;
        }
        case dns::kTypeAaaa: {
            QByteArray raw;
            if (dataLength != 16 || !reader.bytes(16, raw)) {
                return false;
            }
            Q_IPV6ADDR v6;
            std::memcpy(v6.c, raw.constData(), 16);
            record.data = QHostAddress(v6);
            break;
        }
        case dns::kTypePtr: {
            DnsName target;
            if (!reader.name(target)) {
                return false;
            }
            record.data = target;
            break;
        }
        case dns::kTypeSrv: {
            DnsSrv srv;
            if (!reader.u16(srv.priority) || !reader.u16(srv.weight) || !reader.u16(srv.port) ||
                !reader.name(srv.target)) {
                return false;
            }
            record.data = srv;
            break;
        }
        case dns::kTypeTxt: {
            DnsTxt txt;
            while (reader.position() < end) {
                quint8 len = 0;
                QByteArray text;
                // Checking against the end of the record, not just of the message, keeps a string
                // from taking bytes of the following record.
                if (!reader.u8(len) || reader.position() + len > end || !reader.bytes(len, text)) {
                    return false;
                }
                // A text record without content is sent as a single zero byte, so empty strings
                // are dropped and such a record yields an empty list.
                if (len > 0) {
                    txt.strings.append(text);
                }
            }
            record.data = txt;
            break;
        }
        // Data of other types is kept as plain bytes, so an unfamiliar record does not fail the
        // message.
        default: {
            QByteArray raw;
            if (!reader.bytes(dataLength, raw)) {
                return false;
            }
            record.data = DnsRawData{raw};
            break;
        }
    }
    // The data must fill its stated length exactly.
    if (reader.position() != end) {
        return false;
    }
    reader.skipTo(end);
    return true;
}

bool readRecord(Reader& reader, DnsRecord& out) {
    quint16 rrClass = 0;
    quint16 dataLength = 0;
    if (!reader.name(out.name) || !reader.u16(out.type) || !reader.u16(rrClass) ||
        !reader.u32(out.ttl) || !reader.u16(dataLength)) {
        return false;
    }
    // The same top bit means cache flush in a record, where in a question it asks for a unicast
    // reply.
    out.cacheFlush = (rrClass & 0x8000) != 0;
    out.rrClass = rrClass & 0x7FFF;
    return readRecordData(reader, out, dataLength);
}

// The count comes from the packet and is not used to reserve memory. A record takes at least 11
// bytes, so a count larger than the data can hold ends in a failed read.
bool readRecords(Reader& reader, quint16 count, QList<DnsRecord>& out) {
    for (quint16 i = 0; i < count; ++i) {
        DnsRecord record;
        if (!readRecord(reader, record)) {
            return false;
        }
        out.append(std::move(record));
    }
    return true;
}

void writeU16(QByteArray& out, quint16 v) {
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v & 0xFF));
}

void writeU32(QByteArray& out, quint32 v) {
    writeU16(out, static_cast<quint16>(v >> 16));
    writeU16(out, static_cast<quint16>(v & 0xFFFF));
}

void writeName(QByteArray& out, const DnsName& name) {
    int total = 0;
    for (const QString& label : name.labels) {
        QByteArray bytes = label.toUtf8().left(kMaxLabelLength);
        // A zero length byte would end the name for a reader, so an empty label stops the writing.
        // One of the 255 bytes is kept for the closing zero: after three labels of 63 bytes, which
        // use 192, a fourth of 61 fits with 254, while one of 62 is left out together with all
        // labels after it.
        if (bytes.isEmpty() || total + bytes.size() + 1 > kMaxNameLength - 1) {
            break;
        }
        total += static_cast<int>(bytes.size()) + 1;
        out.append(static_cast<char>(bytes.size()));
        out.append(bytes);
    }
    out.append('\0');
}

// The form of the data follows the alternative held in record.data, not record.type, so the caller
// must keep the two in agreement.
void writeRecord(QByteArray& out, const DnsRecord& record) {
    writeName(out, record.name);
    writeU16(out, record.type);
    writeU16(out, static_cast<quint16>(record.rrClass | (record.cacheFlush ? 0x8000 : 0)));
    writeU32(out, record.ttl);
    // Collected separately because the length goes in front of the data and is known only once the
    // data is complete.
    QByteArray data;
    if (const auto* address = std::get_if<QHostAddress>(&record.data)) {
        if (address->protocol() == QAbstractSocket::IPv4Protocol) {
            writeU32(data, address->toIPv4Address());
        } else {
            const Q_IPV6ADDR v6 = address->toIPv6Address();
            data.append(reinterpret_cast<const char*>(v6.c), 16);
        }
    } else if (const auto* target = std::get_if<DnsName>(&record.data)) {
        writeName(data, *target);
    } else if (const auto* srv = std::get_if<DnsSrv>(&record.data)) {
        writeU16(data, srv->priority);
        writeU16(data, srv->weight);
        writeU16(data, srv->port);
        writeName(data, srv->target);
    } else if (const auto* txt = std::get_if<DnsTxt>(&record.data)) {
        for (const QByteArray& s : txt->strings) {
            // The length of a string is stored in one byte, so longer text is cut to 255 bytes.
            const QByteArray cut = s.left(255);
            data.append(static_cast<char>(cut.size()));
            data.append(cut);
        }
        // Text data needs at least one string; a lone zero byte stands for none and is read back
        // as an empty list.
        if (txt->strings.isEmpty()) {
            data.append('\0');
        }
    } else if (const auto* raw = std::get_if<DnsRawData>(&record.data)) {
        data = raw->bytes.left(0xFFFF);
    }
    writeU16(out, static_cast<quint16>(data.size()));
    out.append(data);
}

}  // namespace

// Empty parts are skipped, so a trailing dot adds no label. Each dot separates, so a label that
// itself contains a dot has to be added to labels directly.
DnsName DnsName::fromDotted(const QString& dotted) {
    DnsName name;
    for (const QString& label : dotted.split(u'.', Qt::SkipEmptyParts)) {
        name.labels.append(label);
    }
    return name;
}

// Gives names that differ only in ASCII case the same key, as DNS compares them. The length prefix
// keeps label borders apart: the labels "a" and "b" give "1:a1:b", while the single label "a.b"
// gives "3:a.b".
QString DnsName::key() const {
    QString key;
    for (const QString& label : labels) {
        key += QString::number(label.size()) + u':';
        for (QChar c : label) {
            // Upper and lower case are 32 apart in ASCII, so 'A' (65) becomes 'a' (97). Other
            // letters stay as they are.
            key += (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
        }
    }
    return key;
}

QList<DnsRecord> DnsMessage::allRecords() const {
    return answers + authorities + additionals;
}

// All or nothing: one unreadable question or record yields nullopt, never a partial message.
// Twelve header bytes with zero counts are a valid empty message, and bytes after the last counted
// record are ignored.
std::optional<DnsMessage> parseDnsMessage(QByteArrayView bytes) {
    Reader reader(bytes);
    DnsMessage message;
    quint16 questionCount = 0;
    quint16 answerCount = 0;
    quint16 authorityCount = 0;
    quint16 additionalCount = 0;
    if (!reader.u16(message.id) || !reader.u16(message.flags) || !reader.u16(questionCount) ||
        !reader.u16(answerCount) || !reader.u16(authorityCount) || !reader.u16(additionalCount)) {
        return std::nullopt;
    }
    for (quint16 i = 0; i < questionCount; ++i) {
        DnsQuestion question;
        if (!readQuestion(reader, question)) {
            return std::nullopt;
        }
        message.questions.append(std::move(question));
    }
    // The sections carry no markers; the header counts and this order alone tell which list a
    // record belongs to.
    if (!readRecords(reader, answerCount, message.answers) ||
        !readRecords(reader, authorityCount, message.authorities) ||
        !readRecords(reader, additionalCount, message.additionals)) {
        return std::nullopt;
    }
    return message;
}

// The counts come from the lists, while id and flags are written as the caller set them. The
// sections must follow in the order of their counts.
QByteArray encodeDnsMessage(const DnsMessage& message) {
    QByteArray out;
    writeU16(out, message.id);
    writeU16(out, message.flags);
    writeU16(out, static_cast<quint16>(message.questions.size()));
    writeU16(out, static_cast<quint16>(message.answers.size()));
    writeU16(out, static_cast<quint16>(message.authorities.size()));
    writeU16(out, static_cast<quint16>(message.additionals.size()));
    for (const DnsQuestion& q : message.questions) {
        writeName(out, q.name);
        writeU16(out, q.type);
        // Puts the flag back into the top bit that readQuestion() splits off: class 1 with
        // unicastResponse is written as 0x8001.
        writeU16(out, static_cast<quint16>(q.rrClass | (q.unicastResponse ? 0x8000 : 0)));
    }
    for (const DnsRecord& r : message.answers) {
        writeRecord(out, r);
    }
    for (const DnsRecord& r : message.authorities) {
        writeRecord(out, r);
    }
    for (const DnsRecord& r : message.additionals) {
        writeRecord(out, r);
    }
    return out;
}

}  // namespace tavik
