#pragma once

#include <qqmlintegration.h>
#include <QAbstractListModel>
#include <QPointer>
#include <vector>

#include "ui/shooting/shot_list_model.h"

namespace tavik {

// The rows of a shot list that lie in a band of its height (the view and some way above and
// below), each with its place in the list: what a view builds items for, so that a session of
// ten thousand shots costs a view no more items than one of ten.
//
// The rows are the list's own, with its roles and two more: "rowY", the row's top in pixels
// from the top of the whole list, and "listRow", its row in the list. The band and the list's
// rows change the rows here by the least: rows that leave the band are removed, rows that
// enter it are inserted where they belong, a row whose content changed in the list changes here,
// and a row that moved down because shots went in above it changes its rowY. A new session in
// the list resets the rows.
class ShotListWindow : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavik::ShotListModel* list READ list WRITE setList NOTIFY listChanged)
    // The band in pixels from the top of the list; rows that overlap it are here.
    Q_PROPERTY(qreal top READ top WRITE setTop NOTIFY bandChanged)
    Q_PROPERTY(qreal bottom READ bottom WRITE setBottom NOTIFY bandChanged)
    // The height of the whole list, every row counted.
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY contentHeightChanged)

public:
    enum Role {
        RowYRole = Qt::UserRole + 1000,
        ListRowRole,
    };

    explicit ShotListWindow(QObject* parent = nullptr);

    [[nodiscard]] ShotListModel* list() const { return m_list; }
    void setList(ShotListModel* list);
    [[nodiscard]] qreal top() const { return m_top; }
    void setTop(qreal top);
    [[nodiscard]] qreal bottom() const { return m_bottom; }
    void setBottom(qreal bottom);
    [[nodiscard]] qreal contentHeight() const { return m_contentHeight; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void listChanged();
    void bandChanged();
    void contentHeightChanged();

private:
    using RowPlace = ShotListModel::RowPlace;

    // The list's rows in the band now, by place.
    [[nodiscard]] std::vector<RowPlace> placesInBand() const;
    // Brings the rows here to the band and the list's rows: removes and inserts by place, then
    // tells of rows that moved.
    void follow();
    // Takes the list's rows in the band, with their rowY, as they are now.
    void placeRows();
    void listDestroyed();
    void listAboutToBeReset();
    void listReset();
    void listDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                         const QList<int>& roles);
    void updateContentHeight();

    QPointer<ShotListModel> m_list;
    qreal m_top = 0;
    qreal m_bottom = 0;
    qreal m_contentHeight = 0;
    // The rows here, in list order, and the rowY each was last told with.
    std::vector<RowPlace> m_places;
    std::vector<double> m_ys;
    bool m_resetting = false;
};

}  // namespace tavik
