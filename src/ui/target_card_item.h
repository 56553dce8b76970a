#pragma once

#include <qqmlintegration.h>
#include <QPointer>
#include <QVariant>

#include "ui/face_item.h"

namespace tavik {

class ShotListModel;
struct Series;

// A small target of the shot list: the face of one series (or, with seriesIndex -1, of the
// whole match) zoomed to its bounds, with that series' shots and the shot in focus. Sighting
// cards carry the sighting marker. It repaints when `revision` changes (the view binds it to
// what the card shows: its series' shot count and the focus within it), when the theme
// changes, and when its size does.
class TargetCardItem : public FaceItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TargetCard)
    Q_MOC_INCLUDE("ui/shooting/shot_list_model.h")

    Q_PROPERTY(tavik::ShotListModel* list READ list WRITE setList NOTIFY listChanged)
    Q_PROPERTY(int seriesIndex READ seriesIndex WRITE setSeriesIndex NOTIFY seriesIndexChanged)
    Q_PROPERTY(QVariant revision READ revision WRITE setRevision NOTIFY revisionChanged)

public:
    explicit TargetCardItem(QQuickItem* parent = nullptr);

    [[nodiscard]] ShotListModel* list() const { return m_list; }
    void setList(ShotListModel* list);
    [[nodiscard]] int seriesIndex() const { return m_seriesIndex; }
    void setSeriesIndex(int index);
    [[nodiscard]] QVariant revision() const { return m_revision; }
    void setRevision(const QVariant& revision);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void listChanged();
    void seriesIndexChanged();
    void revisionChanged();

private:
    [[nodiscard]] const Series* series() const;

    QPointer<ShotListModel> m_list;
    int m_seriesIndex = 0;
    QVariant m_revision;
};

}  // namespace tavik
