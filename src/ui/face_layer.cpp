#include "ui/face_layer.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmap>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "targets/target_face_painter.h"
#include "targets/target_view_geometry.h"

namespace tavik {

namespace {

template <typename Shots>
void paintLook(QPainter& painter, const FaceLook& look, const Shots& shots,
               const std::optional<Shot>& current, FacePart part) {
    switch (look.framing) {
        case FaceLook::Framing::view:
            paintTargetView(painter, look.area, *look.target, shots, current, look.zoom, look.pan,
                            look.colours, part);
            return;
        case FaceLook::Framing::card:
            paintTargetCard(painter, look.area, *look.target, shots, current, look.colours, part);
            return;
    }
}

// Shots [from, to) of a list, walked with the list's own iterators.
class ShotsBetween {
public:
    ShotsBetween(const ShotList& shots, std::size_t from, std::size_t to)
        : m_begin(shots.begin() + static_cast<std::ptrdiff_t>(from)),
          m_end(shots.begin() + static_cast<std::ptrdiff_t>(to)) {}
    [[nodiscard]] ShotList::const_iterator begin() const { return m_begin; }
    [[nodiscard]] ShotList::const_iterator end() const { return m_end; }

private:
    ShotList::const_iterator m_begin;
    ShotList::const_iterator m_end;
};

// The pixel format a raster pixmap of the platform takes, with or without alpha: an image in it
// paints the same pixels as such a pixmap. (A pixmap does not tell its format without copying
// its pixels while it is painted on.)
QImage::Format pixmapFormat(bool alpha) {
    QPixmap probe(1, 1);
    if (alpha) {
        probe.fill(Qt::transparent);
    }
    return probe.toImage().format();
}

// Bits of a coordinate such that equal values (by Shot's equality) have equal bits: one NaN
// stands for all, and -0.0 for 0.0.
std::uint64_t valueBits(double value) {
    if (std::isnan(value)) {
        return 0x7FF8'0000'0000'0000ULL;
    }
    return value == 0.0 ? 0 : std::bit_cast<std::uint64_t>(value);
}

void mix(std::size_t& seed, std::uint64_t value) {
    seed ^=
        std::hash<std::uint64_t>{}(value) + 0x9E37'79B9'7F4A'7C15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::size_t FaceLayer::ShotHash::operator()(const Shot& shot) const noexcept {
    std::size_t seed = 0;
    mix(seed, static_cast<std::uint64_t>(shot.number));
    mix(seed, static_cast<std::uint64_t>(shot.time));
    mix(seed, valueBits(shot.x));
    mix(seed, valueBits(shot.y));
    return seed;
}

std::optional<FaceLayer::Key> FaceLayer::keyFor(QPainter& painter, const FaceLook& look,
                                                const QColor& background) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = painter.device();
    if (!look.target || !engine || engine->type() != QPaintEngine::Raster || !device ||
        !background.isValid() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return std::nullopt;
    }
    Key key{look,
            {},
            device->devicePixelRatio(),
            QImage::Format_Invalid,
            background,
            painter.combinedTransform(),
            painter.renderHints(),
            painter.font()};
    switch (device->devType()) {
        case QInternal::Image: {
            const auto* image = static_cast<const QImage*>(device);
            key.size = image->size();
            key.format = image->format();
            break;
        }
        case QInternal::Pixmap: {
            const auto* pixmap = static_cast<const QPixmap*>(device);
            key.size = pixmap->size();
            key.format = pixmapFormat(pixmap->hasAlphaChannel());
            break;
        }
        default:
            return std::nullopt;
    }
    // The scene graph clips to the item, which covers the whole device; under a clip that
    // leaves part of it out, rings cut at the clip's edge could differ by a shade.
    if (painter.hasClipping()) {
        const QTransform toDevice =
            painter.combinedTransform() * QTransform::fromScale(key.pixelRatio, key.pixelRatio);
        if (!toDevice.mapRect(painter.clipBoundingRect())
                 .contains(QRectF(QPointF(0, 0), QSizeF(key.size)))) {
            return std::nullopt;
        }
    }
    return key;
}

std::size_t FaceLayer::bringUp(Key key, const ShotList& shots, const std::optional<Shot>& current,
                               QRegion* painted) {
    // The image goes on with this list when it holds the list's first m_holes shots, none of
    // them the one in focus.
    const bool goesOn =
        m_key && *m_key == key &&
        (m_holes == 0 || (shots.sharesStorageWith(m_shots) && shots.size() >= m_holes)) &&
        !(current && m_painted.contains(*current));
    if (!goesOn) {
        if (painted) {
            // The same face under other holes: the pixels change around the holes that go.
            for (const QRect& hole : m_imageHoles) {
                *painted += hole;
            }
        }
        m_imageHoles.clear();
        if (!m_key || *m_key != key) {
            // The face without holes, kept for the next list on the same face: a new series
            // starts from a copy of it instead of painting every ring again.
            m_key = std::move(key);
            m_face = QImage(m_key->size, m_key->format);
            m_face.setDevicePixelRatio(m_key->pixelRatio);
            m_face.fill(m_key->background);
            QPainter face(&m_face);
            face.setRenderHints(m_key->hints);
            face.setFont(m_key->font);
            face.setWorldTransform(m_key->transform);
            paintLook(face, m_key->look, ShotsBetween(shots, 0, 0), std::nullopt, FacePart::whole);
            ++m_faceBuilds;
        }
        if (m_image.size() == m_face.size() && m_image.format() == m_face.format() &&
            m_image.bytesPerLine() == m_face.bytesPerLine()) {
            // Into the pixels the image has: a fresh copy of a face-sized image costs the
            // system's zeroed pages as well as the copy.
            std::memcpy(m_image.bits(), m_face.constBits(),
                        static_cast<std::size_t>(m_face.sizeInBytes()));
            m_image.setDevicePixelRatio(m_face.devicePixelRatio());
        } else {
            m_image = m_face.copy();
        }
        m_holes = 0;
        m_painted.clear();
        ++m_builds;
    }
    m_shots = shots;

    // Holes up to the first shot in focus go into the image; that shot and those after it are
    // painted over it.
    std::size_t end = m_holes;
    while (end < shots.size() && !(current && shots[end] == *current)) {
        ++end;
    }
    if (end > m_holes) {
        QPainter layer(&m_image);
        layer.setRenderHints(m_key->hints);
        layer.setFont(m_key->font);
        layer.setWorldTransform(m_key->transform);
        paintLook(layer, m_key->look, ShotsBetween(shots, m_holes, end), current,
                  FacePart::shotsOnly);
        for (std::size_t i = m_holes; i < end; ++i) {
            m_painted.insert(shots[i]);
            const QRect hole = holeBounds(shots[i]);
            if (!hole.isEmpty()) {
                m_imageHoles.push_back(hole);
                if (painted) {
                    *painted += hole;
                }
            }
        }
        m_holes = end;
    }
    return end;
}

QRect FaceLayer::holeBounds(const Shot& shot) const {
    if (!std::isfinite(shot.x) || !std::isfinite(shot.y) || !std::isfinite(shot.caliber) ||
        !(shot.caliber > 0.0)) {
        return {};
    }
    const FaceLook& look = m_key->look;
    const bool view = look.framing == FaceLook::Framing::view;
    const QTransform toArea =
        view ? interactiveViewTransform(*look.target, look.area, look.zoom, look.pan)
             : cardTransform(*look.target, look.area);
    const double outline =
        shotOutlineWidth(look.target->shotStrokeWidth,
                         view ? std::optional<double>(look.zoom) : std::optional<double>());
    const double radius = shot.caliber / 2.0 + std::max(outline, 0.0) / 2.0;
    const QTransform toDevice =
        toArea * m_key->transform * QTransform::fromScale(m_key->pixelRatio, m_key->pixelRatio);
    // Two pixels more on each side: the antialiased edge, and rounding.
    const QRect bounds =
        toDevice.mapRect(QRectF(shot.x - radius, shot.y - radius, 2.0 * radius, 2.0 * radius))
            .toAlignedRect()
            .adjusted(-2, -2, 2, 2);
    return bounds & QRect(QPoint(0, 0), m_key->size);
}

void FaceLayer::paint(QPainter& painter, const FaceLook& look, const ShotList& shots,
                      const std::optional<Shot>& current, const QColor& background) {
    m_deviceHeld = false;
    std::optional<Key> key = keyFor(painter, look, background);
    if (!key) {
        clear();
        if (look.target) {
            paintLook(painter, look, shots, current, FacePart::whole);
        }
        return;
    }
    const std::size_t end = bringUp(std::move(*key), shots, current, nullptr);

    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPointF(0, 0), m_image);
    painter.restore();
    if (end < shots.size()) {
        paintLook(painter, look, ShotsBetween(shots, end, shots.size()), current,
                  FacePart::shotsOnly);
    }
}

QRegion FaceLayer::changes(QPainter& painter, const FaceLook& look, const ShotList& shots,
                           const std::optional<Shot>& current, const QColor& background) {
    const QPaintDevice* device = painter.device();
    const QRect whole = device ? QRect(QPoint(0, 0), QSize(device->width(), device->height()) *
                                                         device->devicePixelRatio())
                               : QRect();
    std::optional<Key> key = keyFor(painter, look, background);
    if (!key) {
        clear();
        m_wholeLook = look;
        m_wholeBackground = background;
        m_shots = shots;
        m_current = current;
        return whole;
    }
    m_wholeLook.reset();
    const bool held = m_deviceHeld;
    const std::size_t faceBuilds = m_faceBuilds;
    QRegion changed;
    const std::size_t end = bringUp(std::move(*key), shots, current, &changed);
    QRegion over;
    for (std::size_t i = end; i < shots.size(); ++i) {
        over += holeBounds(shots[i]);
    }
    if (!held || m_faceBuilds != faceBuilds) {
        changed = QRect(QPoint(0, 0), m_key->size);
    } else {
        changed += m_over;
        changed += over;
    }
    m_over = over;
    m_end = end;
    m_current = current;
    m_deviceHeld = true;
    return changed;
}

void FaceLayer::paintChanges(QPainter& painter, const QRegion& region) {
    if (region.isEmpty()) {
        return;
    }
    if (m_wholeLook) {
        // Whatever the region, the whole device: there is no image to paint from.
        painter.save();
        painter.resetTransform();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(painter.window(), m_wholeBackground);
        painter.restore();
        if (m_wholeLook->target) {
            paintLook(painter, *m_wholeLook, m_shots, m_current, FacePart::whole);
        }
        return;
    }
    if (!m_key) {
        return;
    }
    painter.save();
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const qreal ratio = m_image.devicePixelRatio();
    for (const QRect& rect : region) {
        // In device pixels: the painter's own scale for the device's pixel ratio undone.
        painter.drawImage(QRectF(QPointF(rect.topLeft()) / ratio, QSizeF(rect.size()) / ratio),
                          m_image, QRectF(rect));
    }
    painter.restore();
    // The holes over the image lie within the region whole: painted again, they get the
    // pixels of a whole paint.
    if (m_end < m_shots.size()) {
        paintLook(painter, m_key->look, ShotsBetween(m_shots, m_end, m_shots.size()), m_current,
                  FacePart::shotsOnly);
    }
}

void FaceLayer::clear() {
    m_deviceHeld = false;
    m_over = QRegion();
    m_imageHoles.clear();
    m_wholeLook.reset();
    m_key.reset();
    m_face = QImage();
    m_image = QImage();
    m_shots = ShotList();
    m_holes = 0;
    std::unordered_set<Shot, ShotHash>().swap(m_painted);
}

}  // namespace tavik
