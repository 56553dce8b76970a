#include "liveview/live_view_request.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <array>
#include <cstring>

namespace tavik {

namespace {

// Compares without stopping at the first difference, so the time taken tells nothing about
// how much of a guessed token was right.
bool sameText(QStringView a, QStringView b) {
    if (a.size() != b.size()) {
        return false;
    }
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<char16_t>(a[i].unicode() ^ b[i].unicode());
    }
    return difference == 0;
}

bool carriesToken(QStringView query, QStringView token) {
    if (token.isEmpty()) {
        return false;
    }
    int matches = 0;
    int others = 0;
    for (const QStringView item : query.tokenize(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        const QStringView key = equals < 0 ? item : item.first(equals);
        if (key != u"t") {
            continue;
        }
        if (equals >= 0 && sameText(item.sliced(equals + 1), token)) {
            ++matches;
        } else {
            ++others;
        }
    }
    return matches == 1 && others == 0;
}

qsizetype findByte(QByteArrayView bytes, char byte) {
    const void* hit = std::memchr(bytes.data(), byte, static_cast<std::size_t>(bytes.size()));
    return hit ? static_cast<const char*>(hit) - bytes.data() : -1;
}

// The end of the head (the index after its empty line) within bytes, or -1.
qsizetype headEnd(QByteArrayView bytes) {
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype lineFeed = findByte(bytes.sliced(from), '\n');
        if (lineFeed < 0) {
            return -1;
        }
        const qsizetype at = from + lineFeed;
        // The line that this line feed ends is empty: LF LF or LF CR LF.
        if (at >= 1 && bytes[at - 1] == '\n') {
            return at + 1;
        }
        if (at >= 2 && bytes[at - 1] == '\r' && bytes[at - 2] == '\n') {
            return at + 1;
        }
        from = at + 1;
    }
    return -1;
}

}  // namespace

LiveViewRoute liveViewRoute(QHttpServerRequest::Method method, QStringView path, QStringView query,
                            QStringView token) {
    if (!carriesToken(query, token)) {
        return LiveViewRoute::Forbidden;
    }
    if (method != QHttpServerRequest::Method::Get) {
        return LiveViewRoute::MethodNotAllowed;
    }
    if (path == u"/" || path == u"/index.html") {
        return LiveViewRoute::Page;
    }
    if (path == u"/live.css") {
        return LiveViewRoute::Style;
    }
    if (path == u"/live.js") {
        return LiveViewRoute::Script;
    }
    if (path == u"/face.svg") {
        return LiveViewRoute::Face;
    }
    if (path == u"/live") {
        return LiveViewRoute::Socket;
    }
    return LiveViewRoute::NotFound;
}

RequestHead requestHeadState(QByteArrayView bytes, qsizetype maxBytes) {
    const QByteArrayView within = bytes.first(std::min(bytes.size(), maxBytes));
    if (headEnd(within) >= 0) {
        return RequestHead::Complete;
    }
    if (bytes.size() <= maxBytes) {
        return RequestHead::Incomplete;
    }
    return findByte(within, '\n') < 0 ? RequestHead::LineTooLong : RequestHead::TooLarge;
}

QString newLiveViewToken() {
    std::array<quint32, 6> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char*>(words.data()),
                           static_cast<qsizetype>(words.size() * sizeof(quint32)));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace tavik
