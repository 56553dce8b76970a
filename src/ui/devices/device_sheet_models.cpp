/*
 * Backs the device sheet, the lane sheet and the device search sheet with models that QML reads.
 * Each model keeps its own copy of what it shows and emits one shared changed signal, on which QML
 * reads the properties again. The device and search sheets are fed by the connection and list
 * holders, and what the user picks goes back to those holders as events. The search model also
 * creates the lane sheet's model, which asks a server for its lanes over a separate connection, in
 * a coroutine that can outlive the sheet.
 */
#include "ui/devices/device_sheet_models.h"

#include <QPointer>
#include <QQmlEngine>
#include <exception>

#include "core/logging.h"
#include "devices/server_tavik_device.h"
#include "settings/app_texts.h"
#include "ui/devices/device_sheet_values.h"

namespace tavik {

// ---- Device sheet ----

DeviceSheetModel::DeviceSheetModel(DeviceConnectionHolder& connection, AppTexts& texts,
                                   QObject* parent)
    : QObject(parent), m_connection(connection), m_shown(connection.state()) {
    // The texts are translated when they are read, so announcing a change is enough to refresh
    // them.
    connect(&texts, &AppTexts::languageChanged, this, &DeviceSheetModel::changed);
    m_watch = connection.listen([this](const DeviceConnectionState& state) {
        // m_shown was filled from the holder before this listener was set, so the comparison has a
        // starting state from the first call on.
        if (deviceSheetTakes(m_shown, state)) {
            m_shown = state;
            Q_EMIT changed();
        }
    });
}

bool DeviceSheetModel::hasDevice() const {
    // Answers for the state shown, not the live one, so it stays true after the device is lost.
    return !std::holds_alternative<NoDevice>(m_shown);
}

QVariantList DeviceSheetModel::lines() const {
    QVariantList lines;
    for (const InfoLine& line : deviceSheetLines(m_shown)) {
        lines.append(
            QVariant::fromValue(DeviceInfoLineValue{line.heading, line.label, line.value}));
    }
    return lines;
}

void DeviceSheetModel::searchForNewTarget() {
    // Asks the live state because m_shown may still hold a device that is already gone, and then
    // there is nothing to disconnect.
    if (!std::holds_alternative<NoDevice>(m_connection.state())) {
        m_connection.add(DisconnectDevice{});
    }
}

// ---- Lane sheet ----

LaneSheetModel::LaneSheetModel(ServerDeviceInfo server, DeviceFactory factory, AppTexts& texts,
                               QObject* parent)
    : QObject(parent), m_server(std::move(server)) {
    connect(&texts, &AppTexts::languageChanged, this, &LaneSheetModel::changed);
    // The device has to exist before load() is called: a QCoro task starts running at once and
    // copies m_device before it first waits.
    m_device = factory(TavikDeviceInfo{m_server});
    // The query keeps itself and the device alive; it reports its own failures.
    load();
}

LaneSheetModel::~LaneSheetModel() {
    // Covers a sheet destroyed without close() having been called; after an earlier close() this
    // does nothing.
    close();
}

QString LaneSheetModel::message() const {
    // Loading is tested first because the lane list is also empty then, and would read as no lanes
    // found.
    if (m_loading) {
        return device_texts::lookingUpLanes();
    }
    return m_lanes.empty() ? device_texts::lanesNotFound() : QString();
}

QVariantList LaneSheetModel::lanes() const {
    QVariantList lanes;
    for (const std::int64_t lane : m_lanes) {
        lanes.append(QVariant::fromValue(
            LaneRowValue{device_texts::laneTitle(lane), static_cast<int>(lane)}));
    }
    return lanes;
}

namespace {

// Closes a server connection that is open; the task holds the device until it is closed.
QCoro::Task<void> closeServerConnection(TavikDevicePtr device) {
    // close() drops the task, so an exception leaving it would reach nobody; it is logged here
    // instead.
    try {
        co_await device->disconnect();
    } catch (const std::exception& error) {
        qCWarning(lcDevices).noquote()
            << "Lane sheet: closing the server connection failed:" << error.what();
    }
}

}  // namespace

void LaneSheetModel::close() {
    // The flag is shared with load(), which reads it after each wait. Returning here keeps the
    // destructor from asking for a second disconnect after QML has closed the sheet.
    if (*m_closed) {
        return;
    }
    *m_closed = true;
    // A connection still being made is closed by the query when it is made.
    if (m_device && m_device->status() == DeviceStatus::connected) {
        closeServerConnection(m_device);
    }
}

QCoro::Task<void> LaneSheetModel::load() {
    // The model may be destroyed during any wait below. What is needed until then is copied into
    // locals first, and members are not touched again before self has been checked.
    QPointer<LaneSheetModel> self(this);
    const TavikDevicePtr device = m_device;
    const std::shared_ptr<bool> closed = m_closed;
    const QString serverName = m_server.name;
    std::optional<std::vector<LaneInfo>> lanes;
    try {
        co_await device->connect();
        // A sheet closed during the connecting asks for no lanes and goes straight to the closing
        // below.
        if (!*closed) {
            // A device of another kind leaves lanes unset, which ends like an empty answer.
            auto* server = dynamic_cast<ServerTavikDevice*>(device.get());
            if (server) {
                lanes = co_await server->serverController().getAllLanes();
            }
        }
    } catch (const std::exception& error) {
        // A failure is not passed on: the sheet stops loading with an empty list and shows that no
        // lanes were found.
        qCInfo(lcDevices).noquote()
            << "Lane sheet: no lanes from" << serverName << "-" << error.what();
    }
    if (*closed) {
        // The sheet closed while the connection was being made or the lanes were asked for.
        if (device->status() == DeviceStatus::connected) {
            // Awaited rather than dropped, since the coroutine has nothing else left to do. The
            // status test skips a connection that is no longer up.
            co_await closeServerConnection(device);
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // All fields are set before the signal, so QML never reads a finished load with the old list.
    m_loading = false;
    m_lanes.clear();
    if (lanes) {
        for (const LaneInfo& lane : *lanes) {
            m_lanes.push_back(lane.lane);
        }
    }
    Q_EMIT changed();
}

// ---- Device search sheet ----

DeviceSearchModel::DeviceSearchModel(DeviceListHolder& list, DeviceConnectionHolder& connection,
                                     LaneSheetModel::DeviceFactory factory,
                                     SearchInterfaceLister networks, AppTexts& texts,
                                     QObject* parent)
    : QObject(parent),
      m_list(list),
      m_connection(connection),
      m_factory(std::move(factory)),
      m_listNetworks(std::move(networks)),
      m_texts(texts) {
    // The rows hold texts that are already translated, so they are rebuilt from the kept device
    // list; a signal alone would show the old language. The namespace is written out because the
    // member searchRows() hides the free function.
    connect(&texts, &AppTexts::languageChanged, this, [this] {
        m_rows = tavik::searchRows(m_devices);
        Q_EMIT changed();
    });
    m_watch = list.watch([this](const DeviceListState& state) {
        m_devices = devicesOf(state);
        m_rows = tavik::searchRows(m_devices);
        Q_EMIT changed();
    });
    // Without a lister the list is empty, which the status reports as no network to search on.
    m_networks = m_listNetworks ? m_listNetworks() : QList<SearchInterface>{};
    // Nothing found for a while: the sheet tells what to check. The networks are looked at
    // again then, so a cable plugged in meanwhile is named.
    m_hintTimer.setSingleShot(true);
    m_hintTimer.setInterval(kHintDelayMs);
    // The timer runs once, whether or not something was found, and m_waitedLong then stays set. If
    // the list empties 20 seconds after opening, the hint appears at once and not after another 8
    // seconds.
    connect(&m_hintTimer, &QTimer::timeout, this, [this] {
        m_waitedLong = true;
        m_networks = m_listNetworks ? m_listNetworks() : QList<SearchInterface>{};
        Q_EMIT changed();
    });
    m_hintTimer.start();
}

SearchStatus DeviceSearchModel::status() const {
    // Counts rows, not records, so a list holding nothing but kinds that are left out still reads
    // as nothing found.
    return searchStatus(!m_rows.empty(), m_networks, m_waitedLong);
}

QVariantList DeviceSearchModel::rows() const {
    QVariantList rows;
    for (const SearchRow& row : m_rows) {
        QString trailing;
        // QML receives the mark by name, so these strings have to match what the sheet compares
        // them with.
        switch (row.trailing) {
            case SearchRowTrailing::forward:
                trailing = QStringLiteral("forward");
                break;
            case SearchRowTrailing::bulb:
                trailing = QStringLiteral("bulb");
                break;
            case SearchRowTrailing::inUse:
                trailing = QStringLiteral("inUse");
                break;
        }
        rows.append(QVariant::fromValue(DeviceSearchRowValue{
            row.title, row.subtitle, row.server, trailing,
            row.trailing == SearchRowTrailing::inUse ? device_texts::inUse() : QString(),
            row.enabled}));
    }
    return rows;
}

const SearchRow* DeviceSearchModel::rowAt(int row) const {
    // QML may pass a number from a list that has since become shorter. The pointer returned holds
    // until m_rows is next rebuilt, so callers use it at once and do not keep it.
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        return nullptr;
    }
    return &m_rows[static_cast<std::size_t>(row)];
}

bool DeviceSearchModel::pick(int row) {
    const SearchRow* picked = rowAt(row);
    if (!picked || picked->server || !picked->enabled) {
        return false;
    }
    // True means that the request was handed over, not that the device has connected.
    m_connection.add(ConnectDevice{picked->info});
    return true;
}

void DeviceSearchModel::blink(int row) {
    const SearchRow* picked = rowAt(row);
    // searchRowOf gives the bulb to free targets that can blink; a call for another row is
    // ignored.
    if (picked && picked->trailing == SearchRowTrailing::bulb) {
        m_list.add(BlinkBacklight{picked->info});
    }
}

LaneSheetModel* DeviceSearchModel::openLanes(int row, QObject* owner) {
    const SearchRow* picked = rowAt(row);
    if (!picked || !picked->server) {
        return nullptr;
    }
    // The server flag is set for ServerDeviceInfo records alone, so std::get finds its type here.
    auto* lanes =
        new LaneSheetModel(std::get<ServerDeviceInfo>(picked->info), m_factory, m_texts, owner);
    // Keeps the QML garbage collector from deleting the model; it goes when its parent, the owner,
    // goes.
    QQmlEngine::setObjectOwnership(lanes, QQmlEngine::CppOwnership);
    return lanes;
}

void DeviceSearchModel::connectLane(LaneSheetModel* lanes, int lane) {
    if (!lanes) {
        return;
    }
    const ServerDeviceInfo& server = lanes->server();
    // The record is built from the server's endpoint and name with the lane picked. The lane
    // sheet's own connection is not handed over.
    m_connection.add(ConnectDevice{SecondaryEtDeviceInfo{server.endpoint, lane, server.name}});
}

}  // namespace tavik
