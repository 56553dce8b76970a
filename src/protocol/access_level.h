#pragma once

#include <QStringView>
#include <QtGlobal>
#include <array>
#include <optional>

namespace tavik {

// The 128-bit key that the targets' firmware shares with the program, as four
// 32-bit words. It has no text form on purpose: it is never logged or shown.
struct AccessLevelKey {
    std::array<quint32, 4> words{};

    friend bool operator==(const AccessLevelKey&, const AccessLevelKey&) = default;
};

// The key the program was built with (the TAVIK_ACCESS_KEY build setting).
[[nodiscard]] AccessLevelKey buildAccessLevelKey();
// True when the build kept the development key, which real targets refuse.
[[nodiscard]] bool buildUsesDevelopmentKey();

// A key written as 32 hexadecimal digits, word 0 first, each word most
// significant digit first; nothing for any other text.
[[nodiscard]] std::optional<AccessLevelKey> parseAccessLevelKey(QStringView hex);

// TEA, encryption direction: 32 cycles, delta 0x9E3779B9 added to the sum at
// the start of each cycle, the first word updated before the second.
[[nodiscard]] std::array<quint32, 2> teaEncrypt(std::array<quint32, 2> block,
                                                const AccessLevelKey& key);

// The response to an access-level challenge: the block (challenge, challenge)
// encrypted under the key, its two words XORed.
[[nodiscard]] quint32 accessLevelResponse(quint32 challenge, const AccessLevelKey& key);

}  // namespace tavik
