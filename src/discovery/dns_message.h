#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace tavik {

namespace dns {
inline constexpr quint16 kTypeA = 1;
inline constexpr quint16 kTypePtr = 12;
inline constexpr quint16 kTypeTxt = 16;
inline constexpr quint16 kTypeAaaa = 28;
inline constexpr quint16 kTypeSrv = 33;
inline constexpr quint16 kTypeAny = 255;
inline constexpr quint16 kClassIn = 1;
inline constexpr quint16 kFlagResponse = 0x8000;
}  // namespace dns

// A domain name as its labels. Comparison ignores ASCII case, as DNS does.
struct DnsName {
    QStringList labels;

    [[nodiscard]] static DnsName fromDotted(const QString& dotted);
    // Labels joined with ".", as written in logs.
    [[nodiscard]] QString toString() const { return labels.join(u'.'); }
    // A case-folded form usable as a map key.
    [[nodiscard]] QString key() const;
    [[nodiscard]] bool isEmpty() const { return labels.isEmpty(); }

    friend bool operator==(const DnsName& a, const DnsName& b) { return a.key() == b.key(); }
};

struct DnsQuestion {
    DnsName name;
    quint16 type = 0;
    quint16 rrClass = dns::kClassIn;
    bool unicastResponse = false;

    friend bool operator==(const DnsQuestion&, const DnsQuestion&) = default;
};

struct DnsSrv {
    quint16 priority = 0;
    quint16 weight = 0;
    quint16 port = 0;
    DnsName target;

    friend bool operator==(const DnsSrv&, const DnsSrv&) = default;
};

struct DnsTxt {
    QList<QByteArray> strings;

    friend bool operator==(const DnsTxt&, const DnsTxt&) = default;
};

// Data of a record type this program does not read, kept as raw bytes.
struct DnsRawData {
    QByteArray bytes;

    friend bool operator==(const DnsRawData&, const DnsRawData&) = default;
};

using DnsRecordData = std::variant<DnsRawData, DnsName, DnsSrv, DnsTxt, QHostAddress>;

struct DnsRecord {
    DnsName name;
    quint16 type = 0;
    quint16 rrClass = dns::kClassIn;
    bool cacheFlush = false;
    quint32 ttl = 0;
    // PTR: DnsName; SRV: DnsSrv; TXT: DnsTxt; A and AAAA: QHostAddress; others: DnsRawData.
    DnsRecordData data;

    friend bool operator==(const DnsRecord&, const DnsRecord&) = default;
};

struct DnsMessage {
    quint16 id = 0;
    quint16 flags = 0;
    QList<DnsQuestion> questions;
    QList<DnsRecord> answers;
    QList<DnsRecord> authorities;
    QList<DnsRecord> additionals;

    [[nodiscard]] bool isResponse() const { return (flags & dns::kFlagResponse) != 0; }
    // Answers, authorities and additionals, in that order.
    [[nodiscard]] QList<DnsRecord> allRecords() const;
};

// Parses one DNS message. Empty for anything malformed: truncated sections, bad
// label types, compression pointers that do not point backwards (so no pointer
// loop can be followed), names longer than 255 bytes, record data that does not
// fit its type or its length.
[[nodiscard]] std::optional<DnsMessage> parseDnsMessage(QByteArrayView bytes);

// Encodes a query (or, with records, a response) without name compression.
// Labels longer than 63 bytes are cut to 63.
[[nodiscard]] QByteArray encodeDnsMessage(const DnsMessage& message);

}  // namespace tavik
