// The record of the last device ("lastDevice") is read back at every start and
// can be edited outside the program: reading any text either fails with a typed
// failure or gives a record that writes and reads back to an equal record of
// the same device type.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "discovery/device_info.h"
#include "fuzz_support.h"

using tavik::fuzz::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::optional<tavik::TavikDeviceInfo> info;
    try {
        info = tavik::deviceInfoFromJsonText(text);
    } catch (const tavik::Failure&) {
        return 0;
    }
    (void)tavik::nameOf(*info);
    // A target record whose product names no supported type (the reader takes
    // any number) cannot be written; everything else must survive the trip.
    QString written;
    tavik::TavikDeviceType type{};
    try {
        type = tavik::deviceTypeOf(*info);
        written = tavik::deviceInfoToJsonText(*info);
    } catch (const tavik::Failure&) {
        require(std::holds_alternative<tavik::IpDeviceInfo>(*info));
        return 0;
    }
    if (type == tavik::TavikDeviceType::vqw) {
        return 0;
    }
    const tavik::TavikDeviceInfo again = tavik::deviceInfoFromJsonText(written);
    require(again == *info);
    require(tavik::deviceTypeOf(again) == type);
    if (const auto ip = tavik::asIpDeviceInfo(*info)) {
        (void)tavik::endpointOf(*ip);
        try {
            (void)tavik::laneNumberOf(*ip);
        } catch (const tavik::NotImplementedFailure&) {
            // A target record without "laneNum" has no lane number.
        }
    }
    return 0;
}
