/*
 * Turns discovery records and connection states into what the device sheets show: texts, sorted
 * search rows, sheet lines and a search status. The functions keep no state, and each text is
 * translated when it is asked for, so after a language change a caller gets the new wording by
 * calling again. A search list is filtered and sorted before its records become rows, while the
 * device sheet's lines are chosen by the kind of record inside the connection state. The visitors
 * spell out the kinds they handle, so a new kind of record or state has to be given its place
 * here.
 */
#include "ui/devices/device_rules.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

#include "core/overloaded.h"
#include "discovery/search_answer.h"

namespace tavik {

namespace device_texts {

QString hardware() {
    return QCoreApplication::translate("DeviceTexts", "Hardware");
}
QString searchForNewTarget() {
    return QCoreApplication::translate("DeviceTexts", "Search for a New Target");
}
QString connected() {
    return QCoreApplication::translate("DeviceTexts", "Connected");
}
QString initializing() {
    return QCoreApplication::translate("DeviceTexts", "Initializing");
}
QString lookup() {
    return QCoreApplication::translate("DeviceTexts", "Lookup");
}
QString notConnected() {
    return QCoreApplication::translate("DeviceTexts", "Not Connected");
}
QString server() {
    return QCoreApplication::translate("DeviceTexts", "Server");
}
QString status() {
    return QCoreApplication::translate("DeviceTexts", "Status");
}
QString lane() {
    return QCoreApplication::translate("DeviceTexts", "Lane");
}
QString laneNumber() {
    return QCoreApplication::translate("DeviceTexts", "Lane number");
}
QString model() {
    return QCoreApplication::translate("DeviceTexts", "Model");
}
QString serialNumber() {
    return QCoreApplication::translate("DeviceTexts", "Serial Number");
}
QString hardwareVersion() {
    return QCoreApplication::translate("DeviceTexts", "Hardware Version");
}
QString firmwareVersion() {
    return QCoreApplication::translate("DeviceTexts", "Firmware Version");
}
// The number is appended outside the translated text and without digit grouping, so lane 1200
// reads "Lane 1200". Lane 0 is the one value with a wording of its own.
QString laneTitle(std::int64_t lane) {
    // The prefix keeps its trailing space in both languages; the number follows it.
    return lane == 0 ? QCoreApplication::translate("DeviceTexts", "Undefined Lane")
                     : QCoreApplication::translate("DeviceTexts", "Lane ") + QString::number(lane);
}
QString inUse() {
    return QCoreApplication::translate("DeviceTexts", "In use");
}
QString targetModel() {
    return QCoreApplication::translate("DeviceTexts", "LX-240");
}
QString availableLanes() {
    return QCoreApplication::translate("DeviceTexts", "Available Lanes");
}
QString lookingUpLanes() {
    return QCoreApplication::translate("DeviceTexts", "Looking up for available lanes");
}
QString lanesNotFound() {
    return QCoreApplication::translate("DeviceTexts", "Lanes wasn't found");
}

QString searchingOn(const QString& networks) {
    // The network names go in after the translation is looked up, so a translated sentence has to
    // keep the %1 or the names are lost.
    return QCoreApplication::translate("DeviceTexts", "Looking for targets and lane servers on %1")
        .arg(networks);
}
QString noNetwork() {
    return QCoreApplication::translate(
        "DeviceTexts",
        "No network to search on. Connect this computer to the network of the targets.");
}
QString nothingFound() {
    // The port comes from kSearchPort rather than from the sentence, so the advice follows the
    // constant and translations need no change with it.
    return QCoreApplication::translate(
               "DeviceTexts",
               "Nothing found yet. Check that the target is switched on, that it is on the same "
               "network as this computer, and that a firewall lets UDP port %1 through.")
        .arg(kSearchPort);
}

}  // namespace device_texts

namespace {

// Lane servers come first (rank 0), then targets (rank 1); nothing else is listed.
int rankOf(const TavikDeviceInfo& info) {
    if (std::holds_alternative<ServerDeviceInfo>(info)) {
        return 0;
    }
    if (std::holds_alternative<IpDeviceInfo>(info)) {
        return 1;
    }
    // Rank 2 marks a record that sortedForSearch drops, such as a single lane of a server.
    return 2;
}

int targetLane(const IpDeviceInfo& info) {
    // A target without a lane sorts as lane 0, so it comes before lane 1 and beside a target whose
    // lane is set to 0.
    return info.laneNum.value_or(0);
}

}  // namespace

DeviceInfoList sortedForSearch(DeviceInfoList devices) {
    // This has to come before the sort. The comparison below knows ranks 0 and 1 alone, and a rank
    // 2 record reaching it would make std::get throw.
    std::erase_if(devices, [](const TavikDeviceInfo& info) { return rankOf(info) == 2; });
    // Stable, so records with equal keys, such as two targets without a lane, keep the order they
    // came in. For example, targets on lanes 5, none and 2 with servers "B" and "A" come out as A,
    // B, none, 2, 5.
    std::stable_sort(
        devices.begin(), devices.end(), [](const TavikDeviceInfo& a, const TavikDeviceInfo& b) {
            const int rankA = rankOf(a);
            const int rankB = rankOf(b);
            if (rankA != rankB) {
                return rankA < rankB;
            }
            if (rankA == 0) {
                // QString compares UTF-16 code units one by one; a prefix first.
                return std::get<ServerDeviceInfo>(a).name < std::get<ServerDeviceInfo>(b).name;
            }
            // Both ranks are 1 here, so both records hold an IpDeviceInfo.
            return targetLane(std::get<IpDeviceInfo>(a)) < targetLane(std::get<IpDeviceInfo>(b));
        });
    return devices;
}

SearchRow searchRowOf(const TavikDeviceInfo& info) {
    // The row starts as an enabled, non-server row with the forward mark, and each branch below
    // sets just what differs. A server row therefore keeps the forward mark and stays enabled.
    SearchRow row;
    row.info = info;
    std::visit(Overloaded{
                   [&](const ServerDeviceInfo& server) {
                       row.server = true;
                       row.title = device_texts::server();
                       row.subtitle = server.endpoint.address.toString();
                   },
                   [&](const IpDeviceInfo& target) {
                       // This asks whether a lane is present, not whether it is nonzero. A target
                       // with no lane shows its name above the model, while one with lane 0 shows
                       // "Undefined Lane" above its name.
                       if (!target.laneNum) {
                           row.title = target.name();
                           row.subtitle = device_texts::targetModel();
                       } else {
                           row.title = device_texts::laneTitle(*target.laneNum);
                           row.subtitle = target.name();
                       }
                       // An unknown busy state counts as free. Busy is tested before canBlink, so
                       // a busy target that can blink shows "In use" and no bulb.
                       if (target.busy.value_or(false)) {
                           row.trailing = SearchRowTrailing::inUse;
                           row.enabled = false;
                       } else {
                           row.trailing = target.canBlink ? SearchRowTrailing::bulb
                                                          : SearchRowTrailing::forward;
                       }
                   },
                   [&](const SecondaryEtDeviceInfo& lane) {
                       // searchRows filters these records out beforehand, so this branch serves
                       // direct callers of searchRowOf.
                       row.title = device_texts::laneTitle(lane.lane);
                       row.subtitle = lane.name;
                   },
               },
               info);
    return row;
}

std::vector<SearchRow> searchRows(const DeviceInfoList& devices) {
    std::vector<SearchRow> rows;
    // Row numbers follow the sorted order, not the order of the list passed in, which is left
    // unchanged.
    for (const auto& info : sortedForSearch(devices)) {
        rows.push_back(searchRowOf(info));
    }
    return rows;
}

QString connectionStatusText(const DeviceConnectionState& state) {
    // A ready device and one that is connected but not ready read the same here; laneStatusText is
    // what tells them apart. There is no catch-all branch, so a new kind of state does not compile
    // until it has a text.
    return std::visit(Overloaded{
                          [](const NoDevice&) { return QString(); },
                          [](const DeviceReady&) { return device_texts::connected(); },
                          [](const DeviceConnectedNotReady&) { return device_texts::connected(); },
                          [](const DeviceConnected&) { return device_texts::initializing(); },
                          [](const DeviceNotConnected&) { return device_texts::lookup(); },
                      },
                      state);
}

QString laneStatusText(const DeviceConnectionState& state) {
    return std::holds_alternative<DeviceReady>(state) ? device_texts::connected()
                                                      : device_texts::notConnected();
}

namespace {

const TavikDeviceInfo* infoOf(const DeviceConnectionState& state) {
    // The result points into the state passed in, so it must not be used after that state is
    // changed or destroyed. The generic branch takes every state but NoDevice and needs it to have
    // an info member. The return types are written out because std::visit wants the same type from
    // each branch.
    return std::visit(
        Overloaded{
            [](const NoDevice&) -> const TavikDeviceInfo* { return nullptr; },
            [](const auto& withDevice) -> const TavikDeviceInfo* { return &withDevice.info; },
        },
        state);
}

}  // namespace

std::vector<InfoLine> deviceSheetLines(const DeviceConnectionState& state) {
    const TavikDeviceInfo* info = infoOf(state);
    if (!info) {
        return {};
    }
    // For a target this is its own status; for a lane it is the status of the server's connection.
    const QString status = connectionStatusText(state);
    return std::visit(Overloaded{
                          [&](const IpDeviceInfo& target) {
                              return std::vector<InfoLine>{
                                  {false, device_texts::model(), target.name()},
                                  {false, device_texts::serialNumber(), target.serialNumber},
                                  {false, device_texts::hardwareVersion(),
                                   QString::number(target.hardwareVersion)},
                                  {false, device_texts::firmwareVersion(),
                                   QString::number(target.firmwareVersion)},
                                  {false, device_texts::status(), status},
                              };
                          },
                          [&](const SecondaryEtDeviceInfo& lane) {
                              // The two status lines can differ. In the DeviceConnectedNotReady
                              // state the server section says "Connected" and the lane section
                              // "Not Connected".
                              return std::vector<InfoLine>{
                                  {true, device_texts::server(), {}},
                                  {false, device_texts::server(), lane.endpoint.address.toString()},
                                  {false, device_texts::status(), status},
                                  {true, device_texts::lane(), {}},
                                  {false, device_texts::laneNumber(), QString::number(lane.lane)},
                                  {false, device_texts::status(), laneStatusText(state)},
                              };
                          },
                          [](const ServerDeviceInfo&) { return std::vector<InfoLine>{}; },
                      },
                      *info);
}

bool deviceSheetTakes(const DeviceConnectionState& shown, const DeviceConnectionState& next) {
    // The kinds are compared, not the contents. DeviceConnected followed by DeviceReady is taken,
    // DeviceReady followed by another DeviceReady is not, and NoDevice is refused whatever is
    // shown.
    return shown.index() != next.index() && !std::holds_alternative<NoDevice>(next);
}

SearchStatus searchStatus(bool anythingFound, const QList<SearchInterface>& networks,
                          bool waitedLong) {
    // Tested first, so found rows silence both texts even when the network list is empty or the
    // wait was long.
    if (anythingFound) {
        return {true, {}, {}};
    }
    // This comes before the wait is looked at, so without a network the hint about switches and
    // firewalls stays empty however long the sheet has been open.
    if (networks.isEmpty()) {
        return {false, device_texts::noNetwork(), {}};
    }
    QStringList where;
    // A network eth0 with addresses a and b becomes "eth0 (a, b)", and one without addresses is
    // just its name. Both values go into a single arg call, which fills the places in one pass, so
    // a percent sign in a network name is not taken for a place to fill.
    for (const SearchInterface& network : networks) {
        QStringList addresses;
        for (const QHostAddress& address : network.addresses) {
            addresses << address.toString();
        }
        where << (addresses.isEmpty() ? network.name
                                      : QStringLiteral("%1 (%2)").arg(
                                            network.name, addresses.join(QStringLiteral(", "))));
    }
    // The hint joins the line saying where the search looks and does not replace it; the search
    // still counts as busy.
    return {true, device_texts::searchingOn(where.join(QStringLiteral(", "))),
            waitedLong ? device_texts::nothingFound() : QString()};
}

}  // namespace tavik
