#pragma once

#include <qqmlintegration.h>
#include <QObject>
#include <QString>
#include <QVariant>

namespace tavik {

// One row of a list sheet (the practice menu, the exercise sheet, the language and shot
// display choices): its label, its icon (a file of the icons, or none), whether it is the
// current choice, and the value the sheet hands back when it is picked.
struct ListSheetItem {
    Q_GADGET
    QML_VALUE_TYPE(listSheetItem)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(QVariant value MEMBER value)

public:
    QString label;
    QString icon;
    bool selected = false;
    QVariant value;
    friend bool operator==(const ListSheetItem&, const ListSheetItem&) = default;
};

}  // namespace tavik
