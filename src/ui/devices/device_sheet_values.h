#pragma once

#include <qqmlintegration.h>
#include <QObject>
#include <QString>

namespace tavik {

// What the device sheets hand to their QML, one typed value per row.

// A row of the device search sheet. trailing is "forward", "bulb" or "inUse".
struct DeviceSearchRowValue {
    Q_GADGET
    QML_VALUE_TYPE(deviceSearchRow)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
    Q_PROPERTY(bool server MEMBER server)
    Q_PROPERTY(QString trailing MEMBER trailing)
    Q_PROPERTY(QString trailingText MEMBER trailingText)
    Q_PROPERTY(bool enabled MEMBER enabled)

public:
    QString title;
    QString subtitle;
    bool server = false;
    QString trailing;
    QString trailingText;
    bool enabled = true;
};

// A line of the device sheet: a section heading, or a label with its value.
struct DeviceInfoLineValue {
    Q_GADGET
    QML_VALUE_TYPE(deviceInfoLine)
    Q_PROPERTY(bool heading MEMBER heading)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)

public:
    bool heading = false;
    QString label;
    QString value;
};

// A lane of the lane sheet.
struct LaneRowValue {
    Q_GADGET
    QML_VALUE_TYPE(laneRow)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(int lane MEMBER lane)

public:
    QString title;
    int lane = 0;
};

}  // namespace tavik
