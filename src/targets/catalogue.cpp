/*
 * Reads the target catalogue from JSON and offers its targets by uuid and by localized name.
 * Parsing goes down from the document through targets to their elements, and each object is
 * wrapped in a reader that knows its own path, so that type errors can say where they arose.
 * Decoding is strict: the first bad value throws and no partial catalogue is returned. The
 * finished targets are shared and immutable. The JSON document has to stay alive during decoding,
 * because the readers only refer to it.
 */
#include "targets/catalogue.h"

#include <QFile>
#include <QHash>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/json_input.h"
#include "core/logging.h"

namespace tavik {

namespace {

using Json = nlohmann::json;

// Where a value sits in the file ("targets[2].scoreRings[0].diameter"), for
// the texts of type errors and invalid-element errors.
std::string at(const std::string& path, std::string_view key) {
    return path + "." + std::string(key);
}
std::string at(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// A null pointer stands for a missing key and gives "nothing", while a JSON null that is present
// gives "null", so the error text tells the two apart.
const char* typeName(const Json* value) {
    if (value == nullptr) {
        return "nothing";
    }
    switch (value->type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::binary:
        case Json::value_t::discarded:
            break;
    }
    return "an unexpected value";
}

[[noreturn]] void typeError(const std::string& path, const char* expected, const Json* found) {
    throw TypeError(path + ": expected " + expected + ", found " + typeName(found));
}

// The member `key` of `object`, or null when it is missing. A JSON null is
// returned as it is; callers decide what it means.
const Json* member(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Missing and null count as the same thing for required and optional values alike.
bool isAbsent(const Json* value) {
    return value == nullptr || value->is_null();
}

QString toQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A decoder for one JSON object, reporting failures with the object's path.
class ObjectReader {
public:
    // The reader keeps a reference, so the value must outlive it. The object check is done once
    // here, and the lookups below rely on it. The error uses m_path because the parameter has
    // already been moved from.
    ObjectReader(const Json& value, std::string path) : m_path(std::move(path)), m_object(value) {
        if (!value.is_object()) {
            typeError(m_path, "an object", &value);
        }
    }

    [[nodiscard]] const std::string& path() const { return m_path; }

    // Never returns a JSON null: a missing or null value throws with the description the caller
    // expected. The type itself is left for the caller to check.
    [[nodiscard]] const Json& required(std::string_view key, const char* expected) const {
        const Json* value = member(m_object, key);
        if (isAbsent(value)) {
            typeError(at(m_path, key), expected, value);
        }
        return *value;
    }

    // A null result means missing or null. A value that is present but of the wrong type is still
    // returned, so callers must check its type before reading it.
    [[nodiscard]] const Json* optional(std::string_view key) const {
        const Json* value = member(m_object, key);
        return isAbsent(value) ? nullptr : value;
    }

    // Passes a missing or null value through instead of throwing, so that enumValue can report it
    // with its list of supported names.
    [[nodiscard]] const Json* raw(std::string_view key) const { return member(m_object, key); }

    [[nodiscard]] QString string(std::string_view key) const {
        const Json& value = required(key, "a string");
        if (!value.is_string()) {
            typeError(at(m_path, key), "a string", &value);
        }
        return toQString(value.get_ref<const std::string&>());
    }

    [[nodiscard]] double number(std::string_view key) const {
        return numberValue(required(key, "a number"), at(m_path, key));
    }

    // Absent or null gives 0 (the shape keys of elements).
    [[nodiscard]] double numberOrZero(std::string_view key) const {
        const Json* value = optional(key);
        return value == nullptr ? 0.0 : numberValue(*value, at(m_path, key));
    }

    template <JsonInteger T = std::int64_t>
    [[nodiscard]] std::int64_t integer(std::string_view key) const {
        // T limits the accepted range, but the result is 64 bits wide whatever T is.
        return integerValue<T>(required(key, "a number"), at(m_path, key));
    }

    [[nodiscard]] bool boolean(std::string_view key) const {
        const Json& value = required(key, "a boolean");
        if (!value.is_boolean()) {
            typeError(at(m_path, key), "a boolean", &value);
        }
        return value.get<bool>();
    }

    [[nodiscard]] const Json& array(std::string_view key) const {
        const Json& value = required(key, "an array");
        if (!value.is_array()) {
            typeError(at(m_path, key), "an array", &value);
        }
        return value;
    }

    // Returns null for a missing or null list, but a value of another type still throws, so a
    // mistyped list is not mistaken for an absent one.
    [[nodiscard]] const Json* optionalArray(std::string_view key) const {
        const Json* value = optional(key);
        if (value != nullptr && !value->is_array()) {
            typeError(at(m_path, key), "an array", value);
        }
        return value;
    }

    [[nodiscard]] std::map<QString, QString> stringMap(std::string_view key) const {
        const Json& value = required(key, "an object");
        if (!value.is_object()) {
            typeError(at(m_path, key), "an object", &value);
        }
        std::map<QString, QString> result;
        for (const auto& [name, text] : value.items()) {
            if (!text.is_string()) {
                // The path gets the map key as well, for example "targets[0].localizedNames.de",
                // so one wrong entry can be found in a long map.
                typeError(at(at(m_path, key), name), "a string", &text);
            }
            result.emplace(toQString(name), toQString(text.get_ref<const std::string&>()));
        }
        return result;
    }

    // Any JSON number will do, so 5 and 5.0 give the same double.
    static double numberValue(const Json& value, const std::string& path) {
        if (!value.is_number()) {
            typeError(path, "a number", &value);
        }
        return value.get<double>();
    }

    // Integers are stored from any JSON number, truncated toward zero, in T's range.
    template <JsonInteger T = std::int64_t>
    static std::int64_t integerValue(const Json& value, const std::string& path) {
        if (!value.is_number()) {
            typeError(path, "a number", &value);
        }
        return readJsonInteger<T>(value, path, JsonFraction::truncate);
    }

private:
    std::string m_path;
    const Json& m_object;
};

// Enumerations decoded by value list: the texts are the ones callers show.
template <CatalogueEnum E>
E enumValue(const Json* value) {
    // The errors thrown from here name the supported values but not the key. parseCatalogue logs
    // the target's path to make up for that.
    if (isAbsent(value)) {
        throw ArgumentError("A value must be provided. Supported values: " + enumNameList<E>());
    }
    if (value->is_string()) {
        const auto& name = value->get_ref<const std::string&>();
        if (const auto decoded = enumFromName<E>(name)) {
            return *decoded;
        }
        throw ArgumentError("`" + name +
                            "` is not one of the supported values: " + enumNameList<E>());
    }
    // A value that is not a string is shown as JSON text, so the number 7 appears as `7`.
    throw ArgumentError("`" + value->dump() +
                        "` is not one of the supported values: " + enumNameList<E>());
}

template <CatalogueEnum E>
E enumMember(const ObjectReader& reader, std::string_view key) {
    return enumValue<E>(reader.raw(key));
}

template <CatalogueEnum E>
std::vector<E> enumList(const ObjectReader& reader, std::string_view key) {
    std::vector<E> result;
    // An empty list is accepted, and entries keep their order and any duplicates. A null entry
    // throws just like an unknown name.
    for (const Json& entry : reader.array(key)) {
        result.push_back(enumValue<E>(&entry));
    }
    return result;
}

// "units" and the element "type" are matched by exact name.
template <CatalogueEnum E>
E byName(const ObjectReader& reader, std::string_view key) {
    // Unlike enumMember, a missing, null or non-string value is a type error here and carries the
    // path. An unknown name gives an argument error without it.
    const Json& value = reader.required(key, "a string");
    if (!value.is_string()) {
        typeError(at(reader.path(), key), "a string", &value);
    }
    const auto& name = value.get_ref<const std::string&>();
    if (const auto decoded = enumFromName<E>(name)) {
        return *decoded;
    }
    throw ArgumentError("No enum value with that name: \"" + name + "\"");
}

// The path is passed in because the value may be an object member or a list entry, and nested
// errors are built on it, as in "targets[0].calibers[1].units".
UnitValue unitValue(const Json& value, const std::string& path) {
    const ObjectReader reader(value, path);
    UnitValue result;
    result.units = byName<UnitValueUnits>(reader, "units");
    result.value = reader.number("value");
    return result;
}

UnitValue unitValueMember(const ObjectReader& reader, std::string_view key) {
    return unitValue(reader.required(key, "an object"), at(reader.path(), key));
}

// Only the object as a whole may be left out. Once it is present, both its unit and its number are
// required.
std::optional<UnitValue> optionalUnitValue(const ObjectReader& reader, std::string_view key) {
    const Json* value = reader.optional(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return unitValue(*value, at(reader.path(), key));
}

std::vector<UnitValue> unitValueList(const ObjectReader& reader, std::string_view key) {
    std::vector<UnitValue> result;
    const Json& list = reader.array(key);
    for (std::size_t i = 0; i < list.size(); ++i) {
        result.push_back(unitValue(list[i], at(at(reader.path(), key), i)));
    }
    return result;
}

UnitSize unitSize(const Json& value, const std::string& path) {
    const ObjectReader reader(value, path);
    UnitSize result;
    // The height is decoded before the width, so when both are wrong the error names the height.
    result.height = unitValueMember(reader, "height");
    result.width = unitValueMember(reader, "width");
    return result;
}

std::optional<UnitSize> optionalUnitSize(const ObjectReader& reader, std::string_view key) {
    const Json* value = reader.optional(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return unitSize(*value, at(reader.path(), key));
}

// The four sides are bare numbers here, while unitRect expects an object with a unit for each
// side. The two forms are not interchangeable in the file.
PlainRect plainRect(const ObjectReader& parent, std::string_view key) {
    const ObjectReader reader(parent.required(key, "an object"), at(parent.path(), key));
    PlainRect result;
    result.height = reader.number("height");
    result.width = reader.number("width");
    result.x = reader.number("x");
    result.y = reader.number("y");
    return result;
}

UnitRect unitRect(const ObjectReader& parent, std::string_view key) {
    const ObjectReader reader(parent.required(key, "an object"), at(parent.path(), key));
    UnitRect result;
    result.height = unitValueMember(reader, "height");
    result.width = unitValueMember(reader, "width");
    result.x = unitValueMember(reader, "x");
    result.y = unitValueMember(reader, "y");
    return result;
}

std::optional<std::vector<ScoreRing>> scoreRings(const ObjectReader& parent) {
    const Json* list = parent.optionalArray("scoreRings");
    // A missing list stays distinct from an empty one: the first gives no value, the second gives
    // an empty vector.
    if (list == nullptr) {
        return std::nullopt;
    }
    std::vector<ScoreRing> rings;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const ObjectReader reader((*list)[i], at(at(parent.path(), "scoreRings"), i));
        ScoreRing ring;
        ring.diameter = unitValueMember(reader, "diameter");
        // A ring's score is small; the scoring adds 1 to the innermost value and
        // subtracts values, which 64-bit arithmetic on 32-bit values cannot overflow.
        ring.value = reader.integer<std::int32_t>("value");
        rings.push_back(ring);
    }
    return rings;
}

// Follows the same rules as scoreRings, including the 32-bit limit on the value, but each entry
// has a height and a width in place of a diameter.
std::optional<std::vector<ScoreRect>> scoreRects(const ObjectReader& parent) {
    const Json* list = parent.optionalArray("scoreRects");
    if (list == nullptr) {
        return std::nullopt;
    }
    std::vector<ScoreRect> rects;
    for (std::size_t i = 0; i < list->size(); ++i) {
        const ObjectReader reader((*list)[i], at(at(parent.path(), "scoreRects"), i));
        ScoreRect rect;
        rect.height = unitValueMember(reader, "height");
        rect.value = reader.integer<std::int32_t>("value");
        rect.width = unitValueMember(reader, "width");
        rects.push_back(rect);
    }
    return rects;
}

// "0x" anywhere is dropped and the rest read as hexadecimal; the low 32 bits
// are alpha, red, green and blue, so six digits alone give a transparent colour.
QRgb colour(const ObjectReader& reader, std::string_view key) {
    const Json& value = reader.required(key, "a colour string");
    if (!value.is_string()) {
        typeError(at(reader.path(), key), "a colour string", &value);
    }
    std::string digits = value.get<std::string>();
    // The search resumes where the text was cut and does not look back. "00xx" loses its middle
    // two characters and leaves "0x", whose x is then rejected as a digit. Only a lower-case x is
    // matched, so "0XFF" fails too.
    for (auto pos = digits.find("0x"); pos != std::string::npos; pos = digits.find("0x", pos)) {
        digits.erase(pos, 2);
    }
    // The message quotes the text as it stands in the file, not the shortened digits, so it can be
    // searched for.
    const auto invalid = [&]() {
        return FormatError(at(reader.path(), key) + ": \"" + value.get<std::string>() +
                           "\" is not a hexadecimal colour");
    };
    // Without this check a bare "0x" or an empty text would pass the loop and be read as zero.
    if (digits.empty()) {
        throw invalid();
    }
    std::uint64_t v = 0;
    for (const char c : digits) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            throw invalid();
        }
        // Tests before shifting whether the top four bits are still free. Sixteen significant
        // digits fit and a seventeenth throws; leading zeros do not count towards that.
        if (v > (std::numeric_limits<std::uint64_t>::max() >> 4)) {
            throw invalid();
        }
        v = (v << 4) | static_cast<std::uint64_t>(digit);
    }
    // "0xFF20B83D" gives alpha 255, red 32, green 184 and blue 61. Bits above the low 32 are
    // dropped, so "1FF20B83D" gives the same colour. qRgba takes alpha last although it comes
    // first in the text.
    return qRgba(static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                 static_cast<int>(v & 255), static_cast<int>((v >> 24) & 255));
}

PolygonShape polygon(const ObjectReader& reader) {
    PolygonShape shape;
    const Json& points = reader.array("polygon");
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Json& point = points[i];
        const std::string path = at(at(reader.path(), "polygon"), i);
        // Numbers after the first two are ignored, so [1, 2, 3] is read as the point 1, 2. The
        // number of points is not checked, and an empty list gives a shape without points.
        if (!point.is_array() || point.size() < 2) {
            typeError(path, "an array of at least two numbers", &point);
        }
        shape.points.push_back(
            PolygonPoint{ObjectReader::numberValue(point[0], at(path, std::size_t{0})),
                         ObjectReader::numberValue(point[1], at(path, std::size_t{1}))});
    }
    return shape;
}

// Reads the fields common to all elements first and then the ones its type calls for. Both custom
// colours are required whatever the fill and stroke types say, so leaving one out fails the
// element.
TargetElement elementValue(const ObjectReader& reader) {
    TargetElement element;
    element.type = byName<TargetElementType>(reader, "type");
    element.category = enumMember<TargetElementCategory>(reader, "category");
    element.fillType = enumMember<TargetColorType>(reader, "fillType");
    element.customFillColor = colour(reader, "customFillColor");
    element.strokeType = enumMember<TargetColorType>(reader, "strokeType");
    element.customStrokeColor = colour(reader, "customStrokeColor");
    element.strokeWidth = reader.number("strokeWidth");
    // The keys read through numberOrZero may be left out: a rectangle without "x" and "y" sits at
    // 0, 0. A polygon has no such default and must have its array of points. Keys that belong to
    // another type are not looked at.
    switch (element.type) {
        case TargetElementType::rectangle:
            element.shape =
                RectangleShape{reader.numberOrZero("x"), reader.numberOrZero("y"),
                               reader.numberOrZero("width"), reader.numberOrZero("height")};
            break;
        case TargetElementType::ellipse:
            element.shape =
                EllipseShape{reader.numberOrZero("x"), reader.numberOrZero("y"),
                             reader.numberOrZero("width"), reader.numberOrZero("height")};
            break;
        case TargetElementType::scoreRingText: {
            ScoreRingTextShape text;
            text.ringRadius = reader.numberOrZero("ringRadius");
            text.prevRingRadius = reader.numberOrZero("prevRingRadius");
            text.direction = reader.numberOrZero("direction");
            text.fontHeight = reader.numberOrZero("fontHeight");
            text.textRotation = reader.numberOrZero("textRotation");
            // When the key is missing or null the shape keeps its own default. A value of another
            // type throws and is not converted.
            if (const Json* bold = reader.optional("bold")) {
                if (!bold->is_boolean()) {
                    typeError(at(reader.path(), "bold"), "a boolean", bold);
                }
                text.bold = bold->get<bool>();
            }
            if (const Json* value = reader.optional("text")) {
                if (!value->is_string()) {
                    typeError(at(reader.path(), "text"), "a string", value);
                }
                text.text = toQString(value->get_ref<const std::string&>());
            }
            element.shape = std::move(text);
            break;
        }
        case TargetElementType::polygon:
            element.shape = polygon(reader);
            break;
    }
    return element;
}

std::vector<TargetElement> elements(const ObjectReader& parent) {
    std::vector<TargetElement> result;
    const Json& list = parent.array("elements");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string path = at(at(parent.path(), "elements"), i);
        // This check stands before the try block, so an entry that is not an object is reported as
        // a plain type error and is not wrapped as an invalid element.
        if (!list[i].is_object()) {
            typeError(path, "an object", &list[i]);
        }
        try {
            result.push_back(elementValue(ObjectReader(list[i], path)));
        } catch (const Failure& failure) {
            // The wrapper changes the type of the failure, so code further up sees an invalid
            // element whatever went wrong inside. The original text is kept after the element's
            // path.
            throw InvalidTargetElement("Invalid element at " + path + ": " + failure.what());
        }
    }
    return result;
}

// The order of the reads decides which error is reported when a target has several. A key read
// through an optional... function may be missing or null, as may the two score lists; the other
// keys must be present.
TargetDefinition target(const Json& value, const std::string& path) {
    const ObjectReader reader(value, path);
    TargetDefinition t;
    t.scoreCalculatorType = enumMember<ScoreCalculatorType>(reader, "scoreCalculatorType");
    t.elements = elements(reader);
    t.uuid = reader.string("uuid");
    t.name = reader.string("name");
    t.name2 = reader.string("name2");
    t.localizedNames = reader.stringMap("localizedNames");
    t.localizedNames2 = reader.stringMap("localizedNames2");
    t.comments = reader.string("comments");
    t.scoreRings = scoreRings(reader);
    t.scoreRects = scoreRects(reader);
    t.innerTenRingDiameter = optionalUnitValue(reader, "innerTenRingDiameter");
    t.innerTenRectSize = optionalUnitSize(reader, "innerTenRectSize");
    t.bullseyeDiameter = optionalUnitValue(reader, "bullseyeDiameter");
    t.bullseyeSize = optionalUnitSize(reader, "bullseyeSize");
    t.inwardScoring = reader.boolean("inwardScoring");
    t.decimalScoring = reader.boolean("decimalScoring");
    t.calibers = unitValueList(reader, "calibers");
    t.defaultCaliber = unitValueMember(reader, "defaultCaliber");
    t.forcedCaliber = optionalUnitValue(reader, "forcedCaliber");
    t.gunTypes = enumList<GunType>(reader, "gunTypes");
    t.defaultGunType = enumMember<GunType>(reader, "defaultGunType");
    t.enabledPositions = enumList<ShootingPosition>(reader, "enabledPositions");
    t.defaultPosition = enumMember<ShootingPosition>(reader, "defaultPosition");
    t.distances = unitValueList(reader, "distances");
    t.defaultDistance = unitValueMember(reader, "defaultDistance");
    // No integer type is named, so the full 64-bit range applies here, unlike the 32-bit ring
    // values.
    t.defaultShotsPerSerie = reader.integer("defaultShotsPerSerie");
    t.defaultScoringMode = enumMember<ScoringMode>(reader, "defaultScoringMode");
    t.bounds = plainRect(reader, "bounds");
    t.blackBounds = plainRect(reader, "blackBounds");
    t.worldRect = unitRect(reader, "worldRect");
    t.shotStrokeWidth = reader.number("shotStrokeWidth");
    return t;
}

// Deprecated language subtags of the IANA language subtag registry and their
// preferred values.
const QHash<QString, QString>& deprecatedLanguageCodes() {
    // Built on the first call and shared afterwards; C++ makes the initialization of a local
    // static thread-safe. Each key is the deprecated code and its value the current one.
    static const QHash<QString, QString> codes{
        {"in", "id"},   {"iw", "he"},   {"ji", "yi"},   {"jw", "jv"},   {"mo", "ro"},
        {"aam", "aas"}, {"adp", "dz"},  {"aue", "ktz"}, {"ayx", "nun"}, {"bgm", "bcg"},
        {"bjd", "drl"}, {"ccq", "rki"}, {"cjr", "mom"}, {"cka", "cmr"}, {"cmk", "xch"},
        {"coy", "pij"}, {"cqu", "quh"}, {"drh", "khk"}, {"drw", "prs"}, {"gav", "dev"},
        {"gfx", "vaj"}, {"ggn", "gvr"}, {"gti", "nyc"}, {"guv", "duz"}, {"hrr", "jal"},
        {"ibi", "opa"}, {"ilw", "gal"}, {"jeg", "oyb"}, {"kgc", "tdf"}, {"kgh", "kml"},
        {"koj", "kwv"}, {"krm", "bmf"}, {"ktr", "dtp"}, {"kvs", "gdj"}, {"kwq", "yam"},
        {"kxe", "tvd"}, {"kzj", "dtp"}, {"kzt", "dtp"}, {"lii", "raq"}, {"lmm", "rmx"},
        {"meg", "cir"}, {"mst", "mry"}, {"mwj", "vaj"}, {"myt", "mry"}, {"nad", "xny"},
        {"ncp", "kdz"}, {"nnx", "ngv"}, {"nts", "pij"}, {"oun", "vaj"}, {"pcr", "adx"},
        {"pmc", "huw"}, {"pmu", "phr"}, {"ppa", "bfy"}, {"ppr", "lcq"}, {"pry", "prt"},
        {"puz", "pub"}, {"sca", "hle"}, {"skk", "oyb"}, {"tdu", "dtp"}, {"thc", "tpo"},
        {"thx", "oyb"}, {"tie", "ras"}, {"tkk", "twm"}, {"tlw", "weo"}, {"tmp", "tyj"},
        {"tne", "kak"}, {"tnf", "prs"}, {"tsf", "taj"}, {"uok", "ema"}, {"xba", "cax"},
        {"xia", "acn"}, {"xkh", "waw"}, {"xsj", "suj"}, {"ybd", "rki"}, {"yma", "lrr"},
        {"ymt", "mtm"}, {"yos", "zom"}, {"yuu", "yug"},
    };
    return codes;
}

}  // namespace

QString shippedCataloguePath() {
    // The ":/" prefix makes QFile read from the resources compiled into the program, not from the
    // disk.
    return QStringLiteral(":/assets/targets/targets.json");
}

std::vector<TargetRef> parseCatalogue(const QByteArray& utf8) {
    // The size is passed along with the pointer, so the text is not cut at a zero byte. The
    // document must stay in scope until the last target is built, since the readers below point
    // into it.
    const Json document =
        parseJsonInput(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())),
                       "The target catalogue");
    const ObjectReader top(document, "catalogue");

    const Json& version = top.required("version", "an integer");
    // True for signed and unsigned integers alike, but not for 1.0, which the JSON library holds
    // as a floating-point number.
    if (!version.is_number_integer()) {
        typeError("catalogue.version", "an integer", &version);
    }
    // Each value is read with its own signedness, so a huge unsigned number is not turned into a
    // negative one before the comparison.
    if (!(version.is_number_unsigned() ? version.get<std::uint64_t>() == 1
                                       : version.get<std::int64_t>() == 1)) {
        throw FormatError("Unknown targets.json version: " + version.dump());
    }

    const Json& list = top.array("targets");
    std::vector<TargetRef> targets;
    targets.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string path = at(std::string("targets"), i);
        try {
            // The targets are shared as const, so each holder of a reference sees the same data
            // and none can alter it.
            targets.push_back(std::make_shared<const TargetDefinition>(target(list[i], path)));
        } catch (const ArgumentError& error) {
            // The enumeration texts are fixed and do not say where they come from.
            qCWarning(lcTargets).noquote()
                << "Target catalogue:" << QString::fromStdString(path) << error.text();
            // Passes on the same exception, so the caller still gets the fixed text. One bad
            // target fails the whole catalogue, even if those before it were read.
            throw;
        }
    }
    return targets;
}

// Nothing is awaited in this body, so opening, reading and parsing run in one go on the thread
// that runs the coroutine. A failure reaches the caller when the task is awaited.
QCoro::Task<std::vector<TargetRef>> loadCatalogue(QString path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure(QStringLiteral("Cannot read the target catalogue %1: %2")
                          .arg(path, file.errorString()));
    }
    const QByteArray text = file.readAll();
    co_return parseCatalogue(text);
}

QString canonicalLanguageCode(const QString& languageCode) {
    // A code that is not in the table comes back unchanged: "iw" gives "he", and "en" stays "en".
    // The whole text is compared with its case, so "iw-IL" is not converted.
    return deprecatedLanguageCodes().value(languageCode, languageCode);
}

QString displayName(const TargetDefinition& target, const QString& languageCode) {
    // Only the requested code is converted, not the keys of the map, so a target has to list its
    // names under the current codes. Asking for "iw" finds a name stored under "he".
    const auto it = target.localizedNames.find(canonicalLanguageCode(languageCode));
    return it == target.localizedNames.end() ? target.name : it->second;
}

TargetCatalogue::TargetCatalogue(std::vector<TargetRef> targets) : m_targets(std::move(targets)) {}

QCoro::Task<TargetCatalogue> TargetCatalogue::load(QString path) {
    // The path is moved into the inner coroutine, which keeps its own copy for the read and the
    // error text.
    co_return TargetCatalogue(co_await loadCatalogue(std::move(path)));
}

TargetRef TargetCatalogue::findByUuid(const QString& uuid) const {
    const QString wanted = uuid.toLower();
    // Both sides are lowered, so the case of the uuid does not matter. If two targets share one,
    // the earlier in the file wins. An unknown uuid throws, so callers need not test the result
    // for null.
    for (const auto& target : m_targets) {
        if (target->uuid.toLower() == wanted) {
            return target;
        }
    }
    throw NoElementError(QStringLiteral("No target with uuid %1").arg(uuid));
}

}  // namespace tavik
