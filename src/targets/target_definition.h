#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace tavik {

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

// Names of the enumerations as the catalogue file writes them, in declaration order.
template <typename E>
struct EnumInfo;

template <>
struct EnumInfo<UnitValueUnits> {
    static constexpr std::string_view typeName = "UnitValueUnits";
    static constexpr std::array<std::string_view, 7> names{
        "mm", "meter", "foot", "inch", "yard", "caliberMm", "caliberInch"};
};
template <>
struct EnumInfo<ScoreCalculatorType> {
    static constexpr std::string_view typeName = "ScoreCalculatorType";
    static constexpr std::array<std::string_view, 4> names{"simple", "biathlon", "complex",
                                                           "custom"};
};
template <>
struct EnumInfo<GunType> {
    static constexpr std::string_view typeName = "GunType";
    static constexpr std::array<std::string_view, 4> names{"pistol", "rifle", "archery",
                                                           "crossbow"};
};
template <>
struct EnumInfo<ShootingPosition> {
    static constexpr std::string_view typeName = "ShootingPosition";
    static constexpr std::array<std::string_view, 3> names{"prone", "kneeling", "standing"};
};
template <>
struct EnumInfo<ScoringMode> {
    static constexpr std::string_view typeName = "ScoringMode";
    static constexpr std::array<std::string_view, 3> names{"both", "decimalRing", "fullRing"};
};
template <>
struct EnumInfo<TargetElementCategory> {
    static constexpr std::string_view typeName = "TargetElementCategory";
    static constexpr std::array<std::string_view, 7> names{
        "none", "background", "black", "innerTenScoreRing", "scoreRing", "scoreMark", "title"};
};
template <>
struct EnumInfo<TargetColorType> {
    static constexpr std::string_view typeName = "TargetColorType";
    static constexpr std::array<std::string_view, 5> names{"transparent", "black", "black2",
                                                           "white", "custom"};
};
template <>
struct EnumInfo<TargetElementType> {
    static constexpr std::string_view typeName = "TargetElementType";
    static constexpr std::array<std::string_view, 4> names{"rectangle", "ellipse", "scoreRingText",
                                                           "polygon"};
};

template <typename E>
concept CatalogueEnum = requires {
    EnumInfo<E>::names;
};

// The value name, e.g. "caliberInch".
template <CatalogueEnum E>
[[nodiscard]] QString enumName(E value) {
    const std::string_view name = EnumInfo<E>::names.at(static_cast<std::size_t>(value));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The text form: type name, a point, the value name ("UnitValueUnits.mm").
// Not called toString so that QTest's toString stays the one QCOMPARE finds.
template <CatalogueEnum E>
[[nodiscard]] QString enumText(E value) {
    const std::string_view type = EnumInfo<E>::typeName;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) +
           QLatin1Char('.') + enumName(value);
}

// The value whose name equals `name` exactly, if any.
template <CatalogueEnum E>
[[nodiscard]] std::optional<E> enumFromName(std::string_view name) {
    const auto& names = EnumInfo<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

// All value names joined with ", " ("pistol, rifle, archery, crossbow").
template <CatalogueEnum E>
[[nodiscard]] std::string enumNameList() {
    std::string joined;
    for (const std::string_view name : EnumInfo<E>::names) {
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += name;
    }
    return joined;
}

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

struct EllipseShape {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const EllipseShape&, const EllipseShape&) = default;
};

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
    TargetColorType strokeType = TargetColorType::transparent;
    QRgb customStrokeColor = 0;
    double strokeWidth = 0.0;
    std::variant<RectangleShape, EllipseShape, ScoreRingTextShape, PolygonShape> shape;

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
    std::vector<TargetElement> elements;
    ScoreCalculatorType scoreCalculatorType = ScoreCalculatorType::simple;

    // Field by field; note that sessions compare targets by catalogue entry (TargetRef).
    friend bool operator==(const TargetDefinition&, const TargetDefinition&) = default;
};

// A catalogue entry. Two references are the same target when they point at the
// same entry, which is how sessions and screens compare targets.
using TargetRef = std::shared_ptr<const TargetDefinition>;

}  // namespace tavik
