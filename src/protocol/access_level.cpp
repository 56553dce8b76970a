/*
 * Answers a target's access-level challenge with the TEA block cipher, under a key that is either
 * fixed at build time or parsed from hexadecimal text. The functions keep no state between calls.
 */
#include "protocol/access_level.h"

// Generated at configure time from TAVIK_ACCESS_KEY, in the build tree only.
#include "tavik_access_key.h"

namespace tavik {

AccessLevelKey buildAccessLevelKey() {
    return AccessLevelKey{{TAVIK_ACCESS_KEY_WORDS}};
}

bool buildUsesDevelopmentKey() {
    return TAVIK_ACCESS_KEY_IS_DEVELOPMENT != 0;
}

std::optional<AccessLevelKey> parseAccessLevelKey(QStringView hex) {
    // Guarantees that each of the four slices below has its full 8 digits.
    if (hex.size() != 32) {
        return std::nullopt;
    }
    AccessLevelKey key;
    for (int word = 0; word < 4; ++word) {
        quint32 value = 0;
        for (const QChar c : hex.mid(word * 8, 8)) {
            const char16_t u = c.unicode();
            quint32 digit = 0;
            if (u >= u'0' && u <= u'9') {
                digit = u - u'0';
            } else if (u >= u'a' && u <= u'f') {
                digit = u - u'a' + 10;
            } else if (u >= u'A' && u <= u'F') {
                digit = u - u'A' + 10;
            } else {
                return std::nullopt;
            }
            // Moves the earlier digits up by four bits: "1A" gives 1, then (1 << 4) | 10 = 26.
            // Eight digits fill the 32 bits exactly.
            value = (value << 4) | digit;
        }
        key.words[word] = value;
    }
    return key;
}

std::array<quint32, 2> teaEncrypt(std::array<quint32, 2> block, const AccessLevelKey& key) {
    constexpr quint32 kDelta = 0x9E3779B9u;
    quint32 v0 = block[0];
    quint32 v1 = block[1];
    quint32 sum = 0;
    const auto& k = key.words;
    for (int cycle = 0; cycle < 32; ++cycle) {
        sum += kDelta;
        // The cipher relies on unsigned arithmetic: sums wrap modulo 2^32 and right shifts bring
        // in zeros. Signed words would change the result.
        v0 += ((v1 << 4) + k[0]) ^ (v1 + sum) ^ ((v1 >> 5) + k[1]);
        v1 += ((v0 << 4) + k[2]) ^ (v0 + sum) ^ ((v0 >> 5) + k[3]);
    }
    return {v0, v1};
}

quint32 accessLevelResponse(quint32 challenge, const AccessLevelKey& key) {
    const auto encrypted = teaEncrypt({challenge, challenge}, key);
    return encrypted[0] ^ encrypted[1];
}

}  // namespace tavik
