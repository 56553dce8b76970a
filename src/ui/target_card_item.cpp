/*
 * Paints a target face with the shots of one series, or of the match when the index is negative.
 * The setters store a changed value and ask for a repaint; paint() then looks the series up
 * afresh, so no pointer to it is kept between paints.
 */
#include "ui/target_card_item.h"

#include <QPainter>

#include "session/session_types.h"
#include "targets/target_face_painter.h"
#include "ui/shooting/shot_list_model.h"

namespace tavik {

namespace {

constexpr double kSightingMarkerSize = 24;

}  // namespace

TargetCardItem::TargetCardItem(QQuickItem* parent) : FaceItem(parent) {}

void TargetCardItem::setList(ShotListModel* list) {
    if (list == m_list) {
        return;
    }
    m_list = list;
    repaint();
    Q_EMIT listChanged();
}

void TargetCardItem::setSeriesIndex(int index) {
    if (index == m_seriesIndex) {
        return;
    }
    m_seriesIndex = index;
    repaint();
    Q_EMIT seriesIndexChanged();
}

void TargetCardItem::setRevision(const QVariant& revision) {
    if (revision == m_revision) {
        return;
    }
    // paint() does not read the value: a different one serves to ask for a repaint, as setList()
    // connects to none of the list's signals.
    m_revision = revision;
    repaint();
    Q_EMIT revisionChanged();
}

const Series* TargetCardItem::series() const {
    if (!m_list) {
        return nullptr;
    }
    return m_seriesIndex < 0 ? m_list->matchSeries() : m_list->seriesAt(m_seriesIndex);
}

void TargetCardItem::paint(QPainter* painter) {
    const Series* shown = series();
    if (!shown || !shown->target) {
        dropFace();
        return;
    }
    const TargetColours colours = this->colours();
    paintFace(painter,
              FaceLook{shown->target, colours, boundingRect(), FaceLook::Framing::card, 1.0, {}},
              shown->shots, m_list->currentShot());
    // Drawn after the face so that it lies on top; the match view, with its negative index, gets
    // none.
    if (m_seriesIndex >= 0 && !shown->isMatch) {
        paintSightingMarker(*painter, size(), kSightingMarkerSize, kSightingMarkerSize,
                            colours.sightingMarker);
    }
}

}  // namespace tavik
