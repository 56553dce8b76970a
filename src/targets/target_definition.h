/*
 * Holds a target as plain data: its names, permitted calibres and distances, scoring geometry and
 * the elements that draw its face. Scoring dimensions keep the unit they were written in and are
 * converted when used, while drawing shapes are bare numbers in face millimetres. The score
 * calculator reads the card, the rings and the inner ten; the face painter reads the elements.
 * Finished targets are shared through pointers to const, so holders of a reference see one
 * unchanging entry.
 */
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tavik {

// caliberInch is not the same as inch: 0.22 converts to the nominal 5.6 mm as a calibre but to
// 5.588 mm as a length. Calibres without a nominal bore use the plain factor 25.4.
enum class UnitValueUnits { mm, meter, foot, inch, yard, caliberMm, caliberInch };

// A length written with its unit; consumers convert it with toMillimetres.
struct UnitValue {
    UnitValueUnits units = UnitValueUnits::mm;
    double value = 0.0;

    friend bool operator==(const UnitValue&, const UnitValue&) = default;
};

[[nodiscard]] double toMillimetres(const UnitValue& value);

enum class ScoreCalculatorType { simple, biathlon, complex, custom };
enum class GunType { pistol, rifle, archery, crossbow };
enum class ShootingPosition { prone, kneeling, standing };
enum class ScoringMode { both, decimalRing, fullRing };
// The painter skips rectangles, ellipses and polygons of category none or scoreMark; ring texts
// are drawn whatever their category.
enum class TargetElementCategory {
    none,
    background,
    black,
    innerTenScoreRing,
    scoreRing,
    scoreMark,
    title
};
enum class TargetColorType { transparent, black, black2, white, custom };
enum class TargetElementType { rectangle, ellipse, scoreRingText, polygon };

// The bullet's size widens the ring: with a 10 mm diameter and a 4.5 mm calibre, hits up to (10 +
// 4.5) / 2 = 7.25 mm from the centre reach it.
struct ScoreRing {
    UnitValue diameter;
    std::int64_t value = 0;
    friend bool operator==(const ScoreRing&, const ScoreRing&) = default;
};

struct ScoreRect {
    UnitValue height;
    std::int64_t value = 0;
    UnitValue width;
    friend bool operator==(const ScoreRect&, const ScoreRect&) = default;
};

struct UnitSize {
    UnitValue height;
    UnitValue width;
    friend bool operator==(const UnitSize&, const UnitSize&) = default;
};

// Millimetres; x, y the top-left corner in face coordinates (y downwards).
struct PlainRect {
    double height = 0.0;
    double width = 0.0;
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const PlainRect&, const PlainRect&) = default;
};

struct UnitRect {
    UnitValue height;
    UnitValue width;
    UnitValue x;
    UnitValue y;
    friend bool operator==(const UnitRect&, const UnitRect&) = default;
};

struct RectangleShape {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const RectangleShape&, const RectangleShape&) = default;
};

// x and y are the corner of the bounding box, not the centre: a circle of radius 5 around the
// origin has x = y = −5 and width = height = 10.
struct EllipseShape {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const EllipseShape&, const EllipseShape&) = default;
};

// The text is centred half way between the two radii, at an angle in degrees that runs from right
// towards down. Radii 10 and 20 with direction 90 put it at (0, 15). An empty text or a height
// that is not positive and finite draws nothing.
struct ScoreRingTextShape {
    double ringRadius = 0.0;
    double prevRingRadius = 0.0;
    double direction = 0.0;
    double fontHeight = 0.0;
    double textRotation = 0.0;
    bool bold = false;
    QString text;
    friend bool operator==(const ScoreRingTextShape&, const ScoreRingTextShape&) = default;
};

struct PolygonPoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const PolygonPoint&, const PolygonPoint&) = default;
};

// The painter closes the outline itself, so the first point need not be repeated; without points
// nothing is drawn.
struct PolygonShape {
    std::vector<PolygonPoint> points;
    friend bool operator==(const PolygonShape&, const PolygonShape&) = default;
};

// One drawing element of a face; colours are ARGB.
struct TargetElement {
    TargetElementType type = TargetElementType::rectangle;
    TargetElementCategory category = TargetElementCategory::none;
    TargetColorType fillType = TargetColorType::transparent;
    QRgb customFillColor = 0;
    // For ring texts this is the colour the glyphs are filled with, and the fill colour is
    // ignored.
    TargetColorType strokeType = TargetColorType::transparent;
    QRgb customStrokeColor = 0;
    double strokeWidth = 0.0;
    std::variant<RectangleShape, EllipseShape, ScoreRingTextShape, PolygonShape> shape;

    // The painter's geometry cache uses this comparison to notice changed elements, so a field
    // that affects the drawing must take part in it.
    friend bool operator==(const TargetElement&, const TargetElement&) = default;
};

// One entry of the target catalogue, with one field per key of the file.
struct TargetDefinition {
    QString uuid;
    QString name;
    QString name2;
    std::map<QString, QString> localizedNames;
    std::map<QString, QString> localizedNames2;
    QString comments;
    // Outermost first: the calculator searches from the back for the first ring that reaches the
    // hit. Absent and empty lists both make a hit on the card fail to score.
    std::optional<std::vector<ScoreRing>> scoreRings;
    std::optional<std::vector<ScoreRect>> scoreRects;
    std::optional<UnitValue> innerTenRingDiameter;
    std::optional<UnitSize> innerTenRectSize;
    std::optional<UnitValue> bullseyeDiameter;
    std::optional<UnitSize> bullseyeSize;
    bool inwardScoring = false;
    bool decimalScoring = false;
    std::vector<UnitValue> calibers;
    UnitValue defaultCaliber;
    std::optional<UnitValue> forcedCaliber;
    std::vector<GunType> gunTypes;
    GunType defaultGunType = GunType::pistol;
    std::vector<ShootingPosition> enabledPositions;
    ShootingPosition defaultPosition = ShootingPosition::prone;
    std::vector<UnitValue> distances;
    UnitValue defaultDistance;
    std::int64_t defaultShotsPerSerie = 0;
    ScoringMode defaultScoringMode = ScoringMode::both;
    PlainRect bounds;
    PlainRect blackBounds;
    UnitRect worldRect;
    double shotStrokeWidth = 0.0;
    // Painted in list order, so later elements cover earlier ones.
    std::vector<TargetElement> elements;
    ScoreCalculatorType scoreCalculatorType = ScoreCalculatorType::simple;

    // Field by field; note that sessions compare targets by catalogue entry (TargetRef).
    friend bool operator==(const TargetDefinition&, const TargetDefinition&) = default;
};

// A catalogue entry. Two references are the same target when they point at the
// same entry, which is how sessions and screens compare targets.
using TargetRef = std::shared_ptr<const TargetDefinition>;

}  // namespace tavik
