#pragma once

#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <memory>

#include "core/subscription.h"
#include "devices/device_connection_holder.h"
#include "devices/device_list_holder.h"
#include "devices/tavik_device.h"
#include "ui/devices/device_rules.h"

namespace tavik {

class AppTexts;

// The device sheet: the current device and its connection state. It shows the state it had
// when it opened and then only states of another kind; losing the device does not change it
// (the sheet keeps showing the device being replaced).
class DeviceSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Device sheets come from the application object")

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasDevice READ hasDevice NOTIFY changed)
    // A DeviceInfoLineValue per line.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)

public:
    DeviceSheetModel(DeviceConnectionHolder& connection, AppTexts& texts,
                     QObject* parent = nullptr);

    [[nodiscard]] QString title() const { return device_texts::hardware(); }
    [[nodiscard]] bool hasDevice() const;
    [[nodiscard]] QVariantList lines() const;
    [[nodiscard]] QString searchText() const { return device_texts::searchForNewTarget(); }

    // "Search for a New Target": lets the current device go; the sheet then hands over to the
    // device search sheet.
    Q_INVOKABLE void searchForNewTarget();

Q_SIGNALS:
    void changed();

private:
    DeviceConnectionHolder& m_connection;
    DeviceConnectionState m_shown;
    Subscription m_watch;
};

// The lane sheet: the lanes of one lane server, asked once per opening over a connection of
// the sheet's own.
class LaneSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Lane sheets come from the device search sheet")

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // The centred text while loading or when there is nothing to pick; empty with lanes.
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // A LaneRowValue per lane, in the server's order.
    Q_PROPERTY(QVariantList lanes READ lanes NOTIFY changed)

public:
    using DeviceFactory = std::function<TavikDevicePtr(const TavikDeviceInfo&)>;

    LaneSheetModel(ServerDeviceInfo server, DeviceFactory factory, AppTexts& texts,
                   QObject* parent = nullptr);
    ~LaneSheetModel() override;

    [[nodiscard]] const ServerDeviceInfo& server() const { return m_server; }
    [[nodiscard]] QString title() const { return device_texts::availableLanes(); }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] QVariantList lanes() const;
    // The sheet's own connection to the server (null once closed).
    [[nodiscard]] TavikDevicePtr device() const { return m_device; }

    // The sheet is closing, whichever way: a connected server connection is closed; one still
    // connecting is closed as soon as it connects.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> load();

    ServerDeviceInfo m_server;
    TavikDevicePtr m_device;
    // Shared with the running query, which outlives a closed sheet.
    std::shared_ptr<bool> m_closed = std::make_shared<bool>(false);
    bool m_loading = true;
    std::vector<std::int64_t> m_lanes;
};

// The device search sheet: the live list of targets and lane servers while it is open.
class DeviceSearchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Device search sheets come from the application object")

    Q_PROPERTY(QString title READ title NOTIFY changed)
    // A DeviceSearchRowValue per row.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // Whether it is looking (no network to search on: not), the line saying where or that it
    // cannot, and what to check once nothing has been found for a while.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString hintText READ hintText NOTIFY changed)

public:
    // How long the sheet waits with nothing found before it tells what to check.
    static constexpr int kHintDelayMs = 8000;

    DeviceSearchModel(DeviceListHolder& list, DeviceConnectionHolder& connection,
                      LaneSheetModel::DeviceFactory factory, SearchInterfaceLister networks,
                      AppTexts& texts, QObject* parent = nullptr);

    [[nodiscard]] QString title() const { return device_texts::hardware(); }
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] SearchStatus status() const;
    [[nodiscard]] bool busy() const { return status().busy; }
    [[nodiscard]] QString statusText() const { return status().text; }
    [[nodiscard]] QString hintText() const { return status().hint; }
    [[nodiscard]] const std::vector<SearchRow>& searchRows() const { return m_rows; }

    // A tap on a target row: connects it and answers true (the sheet closes). A busy target,
    // a lane server's row or a row no longer listed answers false.
    Q_INVOKABLE bool pick(int row);
    Q_INVOKABLE void blink(int row);
    // The lane sheet of a lane server's row, owned by `owner`; null for any other row.
    Q_INVOKABLE tavik::LaneSheetModel* openLanes(int row, QObject* owner);
    // The lane sheet closed with a lane: connects that lane of its server.
    Q_INVOKABLE void connectLane(tavik::LaneSheetModel* lanes, int lane);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] const SearchRow* rowAt(int row) const;

    DeviceListHolder& m_list;
    DeviceConnectionHolder& m_connection;
    LaneSheetModel::DeviceFactory m_factory;
    SearchInterfaceLister m_listNetworks;
    AppTexts& m_texts;
    DeviceInfoList m_devices;
    std::vector<SearchRow> m_rows;
    QList<SearchInterface> m_networks;
    bool m_waitedLong = false;
    QTimer m_hintTimer;
    Subscription m_watch;
};

}  // namespace tavik
