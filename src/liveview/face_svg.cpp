#include "liveview/face_svg.h"

#include <QBuffer>
#include <QHash>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "session/session_types.h"
#include "targets/target_colours.h"
#include "targets/target_face_painter.h"
#include "targets/target_view_geometry.h"

namespace tavik {

namespace {

struct CachedFace {
    TargetDefinition definition;
    QByteArray svg;
};

// The faces drawn so far, by face id. The definition is kept beside its drawing so that a
// changed definition under the same id is drawn again.
QHash<QString, CachedFace>& faceCache() {
    static QHash<QString, CachedFace> cache;
    return cache;
}

// The pixel size the SVG states for viewers that do not scale it; the live page scales it.
constexpr int kNominalPixels = 800;

QByteArray drawFace(const TargetDefinition& target) {
    const double extent = faceExtentMm(target);
    const QRectF square(-extent, -extent, 2 * extent, 2 * extent);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setViewBox(square);
    generator.setSize(QSize(kNominalPixels, kNominalPixels));
    generator.setTitle(target.name);
    {
        QPainter painter(&generator);
        painter.setRenderHint(QPainter::Antialiasing);
        // With the face's own worldRect as the area, the painter's fit is the identity: face
        // millimetres are the SVG's user units.
        const std::vector<Shot> noShots;
        paintTargetFace(painter, worldRectMm(target), target, noShots, std::optional<Shot>(),
                        std::nullopt, TargetColours::light());
    }
    return buffer.data();
}

}  // namespace

double faceExtentMm(const TargetDefinition& target) {
    const QRectF world = worldRectMm(target);
    if (world.isEmpty()) {
        return 0.0;
    }
    return std::max({std::abs(world.left()), std::abs(world.right()), std::abs(world.top()),
                     std::abs(world.bottom())});
}

double faceViewMm(const TargetDefinition& target) {
    const double extent = faceExtentMm(target);
    const double half = std::max(target.bounds.width, target.bounds.height) / 2.0;
    if (!std::isfinite(half) || half <= 0.0) {
        return extent;
    }
    return std::min(half, extent);
}

QByteArray faceSvg(const TargetDefinition& target) {
    auto& cache = faceCache();
    const auto found = cache.constFind(target.uuid);
    if (found != cache.constEnd() && found->definition == target) {
        return found->svg;
    }
    QByteArray svg = drawFace(target);
    cache.insert(target.uuid, CachedFace{target, svg});
    return svg;
}

}  // namespace tavik
