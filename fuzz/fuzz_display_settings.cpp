// The stored display modes ("targetDisplaySettings") can be edited outside the
// program: decoding any text either fails with a typed failure or gives a
// record that encodes and decodes back to itself.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "settings/display_settings.h"

using tavik::fuzz::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tavik::DisplaySettings settings;
    try {
        settings = tavik::decodeDisplaySettings(text);
    } catch (const tavik::Failure&) {
        return 0;
    }
    (void)tavik::toText(settings);
    require(tavik::decodeDisplaySettings(tavik::encodeDisplaySettings(settings)) == settings);
    return 0;
}
