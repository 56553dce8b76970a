#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "devices/device_connection_holder.h"
#include "discovery/device_info.h"
#include "discovery/search_socket_set.h"

namespace tavik {

// The texts of the device sheet, the device search sheet and the lane sheet in the current
// interface language (translation context "DeviceTexts").
namespace device_texts {

[[nodiscard]] QString hardware();
[[nodiscard]] QString searchForNewTarget();
[[nodiscard]] QString connected();
[[nodiscard]] QString initializing();
[[nodiscard]] QString lookup();
[[nodiscard]] QString notConnected();
[[nodiscard]] QString server();
[[nodiscard]] QString status();
[[nodiscard]] QString lane();
[[nodiscard]] QString laneNumber();
[[nodiscard]] QString model();
[[nodiscard]] QString serialNumber();
[[nodiscard]] QString hardwareVersion();
[[nodiscard]] QString firmwareVersion();
// "Lane 3", or "Undefined Lane" for lane 0.
[[nodiscard]] QString laneTitle(std::int64_t lane);
[[nodiscard]] QString inUse();
// The device search sheet's status: where it looks, no network, nothing found yet.
[[nodiscard]] QString searchingOn(const QString& networks);
[[nodiscard]] QString noNetwork();
[[nodiscard]] QString nothingFound();
// The model name shown under a target that has no lane.
[[nodiscard]] QString targetModel();
[[nodiscard]] QString availableLanes();
[[nodiscard]] QString lookingUpLanes();
[[nodiscard]] QString lanesNotFound();

}  // namespace device_texts

// The device list in the order the search sheet shows it: lane servers first, by name
// (character codes, a prefix before the longer name), then targets by lane number (none
// counts as 0). Records of other kinds are left out.
[[nodiscard]] DeviceInfoList sortedForSearch(DeviceInfoList devices);

// What stands at the right of a search row.
enum class SearchRowTrailing { forward, bulb, inUse };

// One row of the device search sheet.
struct SearchRow {
    TavikDeviceInfo info;
    bool server = false;
    QString title;
    QString subtitle;
    SearchRowTrailing trailing = SearchRowTrailing::forward;
    // A busy target cannot be picked.
    bool enabled = true;
};

[[nodiscard]] SearchRow searchRowOf(const TavikDeviceInfo& info);
[[nodiscard]] std::vector<SearchRow> searchRows(const DeviceInfoList& devices);

// The status text of the device sheet and of the server of a lane device; empty without a
// device.
[[nodiscard]] QString connectionStatusText(const DeviceConnectionState& state);
// A lane is connected only when its target is ready.
[[nodiscard]] QString laneStatusText(const DeviceConnectionState& state);

// One line of the device sheet: a section heading, or a label with its value.
struct InfoLine {
    bool heading = false;
    QString label;
    QString value;
    friend bool operator==(const InfoLine&, const InfoLine&) = default;
};

// The lines the device sheet shows for a state: none without a device (the sheet shows its
// progress indicator) or for a record that cannot be current.
[[nodiscard]] std::vector<InfoLine> deviceSheetLines(const DeviceConnectionState& state);

// Whether the device sheet, showing `shown`, takes `next`: only a state of another kind,
// and never the loss of the device (the sheet keeps showing the device being replaced).
[[nodiscard]] bool deviceSheetTakes(const DeviceConnectionState& shown,
                                    const DeviceConnectionState& next);

// What the device search sheet says about its search: whether it is looking (the spinner), a
// line saying where, and once it has found nothing for a while, what to check. With rows found
// it says nothing (whatever found them); with nothing found and no network to search on it says
// so at once and does not spin.
struct SearchStatus {
    bool busy = false;
    QString text;
    QString hint;
    friend bool operator==(const SearchStatus&, const SearchStatus&) = default;
};
[[nodiscard]] SearchStatus searchStatus(bool anythingFound, const QList<SearchInterface>& networks,
                                        bool waitedLong);

}  // namespace tavik
