#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QTransform>
#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

#include "session/session_types.h"
#include "targets/target_colours.h"
#include "targets/target_definition.h"

namespace tavik {

// All that a face item's face depends on but its shots: the face, its colours, the item's area
// it fills and how it is framed there.
struct FaceLook {
    enum class Framing {
        view,  // the shooting screen's face at `zoom` and `pan` (paintTargetView)
        card,  // a small target of the shot list (paintTargetCard); zoom and pan unused
    };

    TargetRef target;
    TargetColours colours;
    QRectF area;
    Framing framing = Framing::view;
    double zoom = 1.0;
    QPointF pan;

    // Faces compare by address: a look holds its definition, which never changes. Places and
    // sizes compare exactly (QRectF's and QPointF's own equality is fuzzy): a face moved by a
    // hair is painted anew.
    friend bool operator==(const FaceLook& a, const FaceLook& b) {
        return a.target == b.target && a.colours == b.colours && a.framing == b.framing &&
               a.zoom == b.zoom && a.area.x() == b.area.x() && a.area.y() == b.area.y() &&
               a.area.width() == b.area.width() && a.area.height() == b.area.height() &&
               a.pan.x() == b.pan.x() && a.pan.y() == b.pan.y();
    }
};

// A face item's face kept in an image between paints, so that a new shot costs about one hole
// whether the list holds ten shots or thousands.
//
// The image holds what the painter of the faces (paintTargetView, paintTargetCard) paints
// first: the face's elements and the holes of the list's first shots, up to the first shot in
// focus. A paint draws the holes of the new shots before the focus into the image, copies the
// image onto the item and paints the shot in focus and any shots after it over it, in the
// order of a whole paint and with the same painter calls, so that the item gets the pixels of
// a whole paint. The image is built again whenever anything but the shots changed (face,
// colours, area, zoom, pan, the item's size or pixel ratio, the painter's set-up), when the
// list is not the one painted with shots appended (a new session, another series), and when
// the focus moved onto a shot whose hole is in the image.
//
// A paint onto a device that is not a raster image or pixmap, or under a clip that leaves part
// of it out, or at an opacity or composition mode other than the scene graph's, is a whole
// paint and lets the image go.
class FaceLayer {
public:
    // Paints the face of `look` with `shots` and the shot in focus, as a whole paint with the
    // painter as it is would. `background` is what the device holds before (the item's fill
    // colour).
    void paint(QPainter& painter, const FaceLook& look, const ShotList& shots,
               const std::optional<Shot>& current, const QColor& background);

    // The same for a device that the caller keeps between paints (an image of the same size,
    // format and set-up each time), in two steps, so that a new shot costs the device's pixels
    // around its hole and not the whole device. changes() brings the kept image up to date with
    // the list as paint() does and returns where the device's pixels change, in device pixels:
    // around the holes new in the image and around the holes painted over it, this time and the
    // last. It is the whole device when the image was built again, when the device is not one
    // the image can serve (see paint) and after any paint() or clear() since the last call.
    // paintChanges() then paints `region` (what changes() returned, or more) with the pixels of
    // a whole paint.
    QRegion changes(QPainter& painter, const FaceLook& look, const ShotList& shots,
                    const std::optional<Shot>& current, const QColor& background);
    void paintChanges(QPainter& painter, const QRegion& region);

    // Lets the image go; the next paint builds it again.
    void clear();

    // Whether an image is kept, how many times one was built (and how many times of those the
    // face under the holes was painted) and the holes it holds.
    [[nodiscard]] bool empty() const { return m_image.isNull(); }
    [[nodiscard]] std::size_t builds() const { return m_builds; }
    [[nodiscard]] std::size_t faceBuilds() const { return m_faceBuilds; }
    [[nodiscard]] std::size_t holes() const { return m_holes; }

private:
    // What the image was painted for, but the shots.
    struct Key {
        FaceLook look;
        QSize size;
        qreal pixelRatio = 1.0;
        QImage::Format format = QImage::Format_Invalid;
        QColor background;
        QTransform transform;
        QPainter::RenderHints hints;
        QFont font;

        friend bool operator==(const Key&, const Key&) = default;
    };

    // Shots hash alike when they are equal by Shot's equality.
    struct ShotHash {
        std::size_t operator()(const Shot& shot) const noexcept;
    };

    [[nodiscard]] static std::optional<Key> keyFor(QPainter& painter, const FaceLook& look,
                                                   const QColor& background);
    // Builds the image again unless it goes on with this list, and paints the holes up to the
    // first shot in focus into it; returns the end of those holes. `painted`, when given, gets
    // the device pixels around the holes painted into the image.
    std::size_t bringUp(Key key, const ShotList& shots, const std::optional<Shot>& current,
                        QRegion* painted);
    // The device pixels that a hole of the key's face may touch.
    [[nodiscard]] QRect holeBounds(const Shot& shot) const;

    std::optional<Key> m_key;
    // The face of m_key without holes, and the face with the holes.
    QImage m_face;
    QImage m_image;
    // The list last painted; the image holds the holes of its first m_holes shots.
    ShotList m_shots;
    std::size_t m_holes = 0;
    // The shots of those holes: the focus on one of them needs a new image.
    std::unordered_set<Shot, ShotHash> m_painted;
    // The device pixels around those holes.
    std::vector<QRect> m_imageHoles;
    std::size_t m_builds = 0;
    std::size_t m_faceBuilds = 0;

    // For changes() and paintChanges(): whether the caller's device holds the last changes
    // painted, the first shot painted over the image, the shot in focus and the device pixels of
    // the holes painted over the image. Without a key, the list is painted whole.
    bool m_deviceHeld = false;
    std::size_t m_end = 0;
    std::optional<Shot> m_current;
    QRegion m_over;
    std::optional<FaceLook> m_wholeLook;
    QColor m_wholeBackground;
};

}  // namespace tavik
