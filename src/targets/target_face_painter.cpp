#include "targets/target_face_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPen>
#include <QTransform>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "core/overloaded.h"

namespace tavik {

namespace {

// Ring texts are laid out once at this pixel size and scaled to their height
// in millimetres: font sizes are whole pixels, and a face's texts are a
// millimetre or two high.
constexpr int kTextLayoutPixels = 256;

// A cache this size holds every face of the shipped catalogue and the few a
// test or a print adds; beyond it the least recently painted face goes.
constexpr std::size_t kCachedFaces = 16;

// One painted element in face millimetres; its colours are kinds, looked up
// in the theme's TargetColours at each paint so that a theme change needs no
// rebuild.
struct ElementPaint {
    QPainterPath path;
    TargetColorType fillType = TargetColorType::transparent;
    QRgb customFill = 0;
    TargetColorType strokeType = TargetColorType::transparent;
    QRgb customStroke = 0;
    bool text = false;
};

// The paths of one face, with what they were built from so that a definition
// that changed (or a new one at the same address) is never served stale ones.
struct FaceGeometry {
    const TargetDefinition* key = nullptr;
    std::vector<TargetElement> elements;
    QString fontFamily;
    std::vector<ElementPaint> paints;
};

bool paintsShape(TargetElementCategory category) {
    return category != TargetElementCategory::none && category != TargetElementCategory::scoreMark;
}

// The text's line box centred on the polar point half way between its two
// ring radii, turned by its rotation about that point.
QPainterPath ringTextPath(const ScoreRingTextShape& shape, const QString& family) {
    if (shape.text.isEmpty() || !(shape.fontHeight > 0.0) || !std::isfinite(shape.fontHeight)) {
        return {};
    }
    QFont font(family);
    font.setPixelSize(kTextLayoutPixels);
    font.setBold(shape.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(shape.text);
    const double height = metrics.height();
    QPainterPath path;
    path.addText(QPointF(-width / 2.0, -height / 2.0 + metrics.ascent()), font, shape.text);

    const double angle = qDegreesToRadians(shape.direction);
    const double radius = (shape.ringRadius + shape.prevRingRadius) / 2.0;
    const double scale = shape.fontHeight / kTextLayoutPixels;
    QTransform place;
    place.translate(std::cos(angle) * radius, std::sin(angle) * radius);
    if (shape.textRotation != 0.0) {
        place.rotate(shape.textRotation);
    }
    place.scale(scale, scale);
    return place.map(path);
}

std::optional<QPainterPath> shapePath(const TargetElement& element, const QString& family) {
    return std::visit(Overloaded{
                          [&](const RectangleShape& r) -> std::optional<QPainterPath> {
                              if (!paintsShape(element.category)) {
                                  return std::nullopt;
                              }
                              QPainterPath path;
                              path.addRect(QRectF(r.x, r.y, r.width, r.height));
                              return path;
                          },
                          [&](const EllipseShape& e) -> std::optional<QPainterPath> {
                              if (!paintsShape(element.category)) {
                                  return std::nullopt;
                              }
                              QPainterPath path;
                              path.addEllipse(QRectF(e.x, e.y, e.width, e.height));
                              return path;
                          },
                          [&](const PolygonShape& p) -> std::optional<QPainterPath> {
                              if (!paintsShape(element.category) || p.points.empty()) {
                                  return std::nullopt;
                              }
                              QPainterPath path(QPointF(p.points.front().x, p.points.front().y));
                              for (std::size_t i = 1; i < p.points.size(); ++i) {
                                  path.lineTo(p.points[i].x, p.points[i].y);
                              }
                              path.closeSubpath();
                              return path;
                          },
                          [&](const ScoreRingTextShape& t) -> std::optional<QPainterPath> {
                              return ringTextPath(t, family);
                          },
                      },
                      element.shape);
}

std::shared_ptr<const FaceGeometry> buildGeometry(const TargetDefinition& target,
                                                  const QString& family) {
    auto geometry = std::make_shared<FaceGeometry>();
    geometry->key = &target;
    geometry->elements = target.elements;
    geometry->fontFamily = family;
    for (const TargetElement& element : target.elements) {
        std::optional<QPainterPath> path = shapePath(element, family);
        if (!path) {
            continue;
        }
        const bool text = std::holds_alternative<ScoreRingTextShape>(element.shape);
        // A text is filled in its stroke colour: its glyphs are its outline.
        geometry->paints.push_back(
            text ? ElementPaint{std::move(*path), element.strokeType, element.customStrokeColor,
                                TargetColorType::transparent, 0, true}
                 : ElementPaint{std::move(*path), element.fillType, element.customFillColor,
                                element.strokeType, element.customStrokeColor, false});
    }
    return geometry;
}

// Painting happens on the GUI thread, but a print job may paint elsewhere;
// the lock is taken once per face.
struct GeometryCache {
    std::mutex mutex;
    std::vector<std::shared_ptr<const FaceGeometry>> faces;  // most recently painted first
};

GeometryCache& cache() {
    static GeometryCache instance;
    return instance;
}

std::shared_ptr<const FaceGeometry> geometryFor(const TargetDefinition& target,
                                                const QString& family) {
    GeometryCache& c = cache();
    const std::lock_guard lock(c.mutex);
    const auto found = std::find_if(c.faces.begin(), c.faces.end(),
                                    [&](const auto& face) { return face->key == &target; });
    if (found != c.faces.end()) {
        if ((*found)->fontFamily == family && (*found)->elements == target.elements) {
            std::rotate(c.faces.begin(), found, found + 1);
            return c.faces.front();
        }
        c.faces.erase(found);
    }
    if (c.faces.size() >= kCachedFaces) {
        c.faces.pop_back();
    }
    c.faces.insert(c.faces.begin(), buildGeometry(target, family));
    return c.faces.front();
}

QColor colourOf(TargetColorType type, QRgb custom, const TargetColours& colours) {
    switch (type) {
        case TargetColorType::transparent:
            return QColor(0, 0, 0, 0);
        case TargetColorType::black:
            return colours.black;
        case TargetColorType::black2:
            return colours.black2;
        case TargetColorType::white:
            return colours.white;
        case TargetColorType::custom:
            return QColor::fromRgba(custom);
    }
    return QColor(0, 0, 0, 0);
}

}  // namespace

TargetFacePainter::TargetFacePainter(QPainter& painter, const QRectF& targetArea,
                                     const TargetDefinition& target)
    : m_painter(painter), m_target(target) {
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setTransform(fitToContain(worldRectMm(target), targetArea), true);
    m_faceTransform = m_painter.worldTransform();
}

TargetFacePainter::~TargetFacePainter() {
    m_painter.restore();
}

void TargetFacePainter::paintElements(const TargetColours& colours) {
    const std::shared_ptr<const FaceGeometry> geometry =
        geometryFor(m_target, m_painter.font().family());
    m_painter.setWorldTransform(m_faceTransform);
    for (const ElementPaint& paint : geometry->paints) {
        if (paint.text) {
            if (paint.fillType != TargetColorType::transparent) {
                m_painter.fillPath(paint.path, colourOf(paint.fillType, paint.customFill, colours));
            }
            continue;
        }
        m_painter.setBrush(paint.fillType == TargetColorType::transparent
                               ? QBrush(Qt::NoBrush)
                               : QBrush(colourOf(paint.fillType, paint.customFill, colours)));
        if (paint.strokeType == TargetColorType::transparent) {
            m_painter.setPen(Qt::NoPen);
        } else {
            // Ring lines stay one device pixel wide at any zoom, like print.
            QPen pen(colourOf(paint.strokeType, paint.customStroke, colours), 1.0);
            pen.setCosmetic(true);
            m_painter.setPen(pen);
        }
        m_painter.drawPath(paint.path);
    }
}

void TargetFacePainter::setShotStyle(const QColor& fill, const QColor& outline,
                                     double outlineWidth) {
    m_shotFill = QBrush(fill);
    m_shotOutline = QBrush(outline);
    m_shotOutlineWidth = outlineWidth > 0.0 && std::isfinite(outlineWidth) ? outlineWidth : 0.0;
    m_marksUntransformed = m_faceTransform.type() <= QTransform::TxScale &&
                           std::abs(m_faceTransform.m11()) == std::abs(m_faceTransform.m22());
    m_painter.setWorldTransform(m_marksUntransformed ? QTransform() : m_faceTransform);
    m_painter.setPen(Qt::NoPen);
}

void TargetFacePainter::paintShotMark(double x, double y, double caliber) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(caliber) || !(caliber > 0.0)) {
        return;
    }
    QPointF centre(x, y);
    double radius = caliber / 2.0;
    double outline = m_shotOutlineWidth;
    if (m_marksUntransformed) {
        const double scale = std::abs(m_faceTransform.m11());
        centre = m_faceTransform.map(centre);
        radius *= scale;
        outline *= scale;
    }
    // The outline is a disc under the fill's disc rather than a stroke: the
    // same pixels for the opaque colours of the face, at a fraction of the
    // cost of stroking each of a long session's holes.
    const double inner = radius - outline / 2.0;
    if (outline > 0.0) {
        const double outer = radius + outline / 2.0;
        m_painter.setBrush(m_shotOutline);
        m_painter.drawEllipse(centre, outer, outer);
    }
    if (inner > 0.0) {
        m_painter.setBrush(m_shotFill);
        m_painter.drawEllipse(centre, inner, inner);
    }
}

QPainterPath sightingMarkerPath(const QSizeF& box, double width, double height) {
    QPainterPath path(QPointF(box.width() - width, 0.0));
    path.lineTo(box.width(), 0.0);
    path.lineTo(box.width(), height);
    path.closeSubpath();
    return path;
}

void paintSightingMarker(QPainter& painter, const QSizeF& box, double width, double height,
                         const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(sightingMarkerPath(box, width, height), colour);
    painter.restore();
}

void clearFaceGeometryCache() {
    GeometryCache& c = cache();
    const std::lock_guard lock(c.mutex);
    c.faces.clear();
}

std::size_t faceGeometryCacheSize() {
    GeometryCache& c = cache();
    const std::lock_guard lock(c.mutex);
    return c.faces.size();
}

}  // namespace tavik
