/*
 * Tests for decoding a JSON target catalogue and for the lookups and conversions built on it. Most
 * tests start from one complete target made by validTarget, change it in place or with a JSON
 * Patch, serialise it and run it through parseCatalogue, so the text parser and the decoder are
 * exercised together. Decoded fields are then compared directly, while expected exceptions are
 * turned into a kind and a text by failureOf so that tables can list them. A final test writes a
 * real file and drives the coroutine loader to completion.
 */
#include <qcoro/qcorotask.h>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include "targets/catalogue.h"

using namespace tavik;
using Json = nlohmann::json;

namespace {

// The parameter is a double, so unit("meter", 10) stores a floating-point 10.0 even when the
// caller writes an integer.
Json unit(const char* units, double value) {
    return Json{{"units", units}, {"value", value}};
}

// Holds the keys an element of any type must carry; elementDefaults relies on a rectangle, ellipse
// or ring text decoding with nothing more. Adding a shape-specific key here would weaken that
// test, and removing a key would turn every element into an invalid one.
Json sharedElementKeys(const char* type) {
    return Json{{"type", type},
                {"category", "scoreRing"},
                {"fillType", "transparent"},
                {"customFillColor", "0x00000000"},
                {"strokeType", "black"},
                {"customStrokeColor", "0xFF000000"},
                {"strokeWidth", 0.2}};
}

// A small but complete target: every required key, a few optional ones, and
// one element of each type.
Json validTarget() {
    // The order of the elements matters to the rest of the tests, which address them by index: 0
    // is the rectangle, 1 the ellipse, 2 the ring text and 3 the polygon.
    Json rectangle = sharedElementKeys("rectangle");
    // update overwrites keys that already exist, so category and fillType replace the shared
    // values while the stroke keys stay as they were.
    rectangle.update({{"category", "background"},
                      {"fillType", "white"},
                      {"x", -85},
                      {"y", -85},
                      {"width", 170},
                      {"height", 170}});
    Json ellipse = sharedElementKeys("ellipse");
    ellipse.update({{"x", -5.75}, {"y", -5.75}, {"width", 11.5}, {"height", 11.5}});
    Json text = sharedElementKeys("scoreRingText");
    text.update({{"ringRadius", 77.75},
                 {"prevRingRadius", 69.75},
                 {"direction", 90},
                 {"fontHeight", 4.8},
                 {"textRotation", 45},
                 {"bold", true},
                 {"text", "1"}});
    Json polygon = sharedElementKeys("polygon");
    // Each inner pair starts with a number, so the library builds it as a two-element array and
    // not as a key with a value.
    polygon["polygon"] = Json::array({{0, -10}, {10, 10}, {-10, 10}});

    // A braced list becomes an object only if each entry is a pair that starts with a string,
    // otherwise an array. The explicit Json::array calls keep lists of objects from depending on
    // that deduction. Several expectations below quote these numbers, so a change here has to be
    // carried into them.
    return Json{
        {"uuid", "6B1C3C2A-0000-4000-8000-00000000000A"},
        {"name", "Air pistol"},
        {"name2", "AP"},
        {"localizedNames", {{"en", "Air pistol"}, {"ru", "Пневматический пистолет"}}},
        {"localizedNames2", Json::object()},
        {"comments", "test face"},
        {"scoreRings", Json::array({{{"diameter", unit("mm", 27.5)}, {"value", 9}},
                                    {{"diameter", unit("mm", 11.5)}, {"value", 10}}})},
        {"innerTenRingDiameter", unit("mm", 5.0)},
        {"inwardScoring", false},
        {"decimalScoring", true},
        {"calibers", Json::array({unit("caliberMm", 4.5), unit("caliberInch", 0.177)})},
        {"defaultCaliber", unit("caliberMm", 4.5)},
        {"forcedCaliber", nullptr},
        {"gunTypes", {"pistol"}},
        {"defaultGunType", "pistol"},
        {"enabledPositions", {"standing", "prone"}},
        {"defaultPosition", "standing"},
        {"distances", Json::array({unit("meter", 10)})},
        {"defaultDistance", unit("meter", 10)},
        {"defaultShotsPerSerie", 10},
        {"defaultScoringMode", "decimalRing"},
        {"bounds", {{"height", 80}, {"width", 80}, {"x", -40}, {"y", -40}}},
        {"blackBounds", {{"height", 59.5}, {"width", 59.5}, {"x", -29.75}, {"y", -29.75}}},
        {"worldRect",
         {{"height", unit("mm", 170)},
          {"width", unit("mm", 170)},
          {"x", unit("mm", -85)},
          {"y", unit("mm", -85)}}},
        {"shotStrokeWidth", 0.3},
        {"elements", Json::array({rectangle, ellipse, text, polygon})},
        {"scoreCalculatorType", "simple"},
    };
}

// Goes through real text instead of handing over a Json value. dump throws on invalid UTF-8 and
// cannot write an infinite number, so malformed input has to be spelled out as raw bytes, as
// version_data does.
QByteArray catalogueOf(const Json& targets, const Json& version = 1) {
    return QByteArray::fromStdString(Json{{"version", version}, {"targets", targets}}.dump());
}

// Applies a JSON Patch (RFC 6902) written against one target.
Json patched(const char* patch) {
    // validTarget builds a new value each time, so no patch leaks into another row. A "replace" or
    // "remove" whose path does not exist throws, which makes a mistyped path fail the test instead
    // of leaving the target unchanged.
    return validTarget().patch(Json::parse(patch));
}

// Wraps the target in a catalogue of its own, so its position is always targets[0] in error texts.
// Decoding failures pass straight through to the caller, which is what failureOf depends on.
TargetDefinition parseOne(const Json& target) {
    const auto targets = parseCatalogue(catalogueOf(Json::array({target})));
    if (targets.size() != 1) {
        // This type is not among those failureOf handles, so a wrong count ends the test instead
        // of being taken for a decoding failure.
        throw std::logic_error("expected one target");
    }
    // Returns a copy, because the list that holds the decoded target goes away when this function
    // returns.
    return *targets.front();
}

// The kind of failure and its text, for comparing in tables.
std::pair<QString, QString> failureOf(const std::function<void()>& action) {
    // Handlers are tried from top to bottom, so a type derived from another one listed here must
    // stand before its base or it would be reported under the base's name. An exception of an
    // unrelated type is not swallowed and fails the test.
    try {
        action();
    } catch (const InvalidTargetElement& e) {
        return {"InvalidElement", e.text()};
    } catch (const TypeError& e) {
        return {"TypeError", e.text()};
    } catch (const FormatError& e) {
        return {"FormatError", e.text()};
    } catch (const ArgumentError& e) {
        return {"ArgumentError", e.text()};
    }
    // "none" is the kind table rows use when parsing is expected to succeed.
    return {"none", {}};
}

// QCoro::waitFor never returns for a task that fails, so failures are caught here.
QCoro::Task<QString> failureOfLoad(QString path) {
    try {
        (void)co_await loadCatalogue(path);
    } catch (const Failure& failure) {
        co_return failure.text();
    }
    // An empty string stands for a load that succeeded.
    co_return QString();
}

// Returns a reference into the target, so the target must outlive its use; a temporary is good
// only until the end of the full expression. An index past the end throws std::out_of_range.
const TargetElement& elementAt(const TargetDefinition& target, std::size_t index) {
    return target.elements.at(index);
}

}  // namespace

// Qt Test runs each private slot as a test, except that a slot named with the suffix _data fills
// the table for the slot without it. The test then runs once per row. Column names and types must
// match the QFETCH and QTEST calls in the partner slot, since they are looked up by string at run
// time.
class TestCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesEveryKey() {
        const TargetDefinition t = parseOne(validTarget());
        QCOMPARE(t.uuid, QString("6B1C3C2A-0000-4000-8000-00000000000A"));
        QCOMPARE(t.localizedNames.at("ru"), QString("Пневматический пистолет"));
        QVERIFY(t.localizedNames2.empty());
        QCOMPARE(t.scoreRings->size(), 2u);
        // The extra parentheses are needed because QCOMPARE is a macro: the preprocessor does not
        // treat braces as grouping, so a bare comma inside them would split the argument.
        QCOMPARE(t.scoreRings->at(1), (ScoreRing{{UnitValueUnits::mm, 11.5}, 10}));
        QCOMPARE(t.innerTenRingDiameter, (UnitValue{UnitValueUnits::mm, 5.0}));
        // The two empty results come from different inputs: forcedCaliber is present as null,
        // while scoreRects is not in the target at all.
        QVERIFY(!t.forcedCaliber);
        QVERIFY(!t.scoreRects);
        QCOMPARE(t.calibers.at(1), (UnitValue{UnitValueUnits::caliberInch, 0.177}));
        QCOMPARE(t.gunTypes, std::vector<GunType>{GunType::pistol});
        QCOMPARE(t.enabledPositions, (std::vector<ShootingPosition>{ShootingPosition::standing,
                                                                    ShootingPosition::prone}));
        QCOMPARE(t.defaultScoringMode, ScoringMode::decimalRing);
        QCOMPARE(t.bounds, (PlainRect{80, 80, -40, -40}));
        // worldRect carries a unit with each number, unlike bounds just above, which holds plain
        // numbers.
        QCOMPARE(t.worldRect.x, (UnitValue{UnitValueUnits::mm, -85}));
        QCOMPARE(t.shotStrokeWidth, 0.3);
        QCOMPARE(t.scoreCalculatorType, ScoreCalculatorType::simple);

        QCOMPARE(t.elements.size(), 4u);
        const TargetElement& rect = elementAt(t, 0);
        QCOMPARE(rect.category, TargetElementCategory::background);
        QCOMPARE(rect.fillType, TargetColorType::white);
        QCOMPARE(std::get<RectangleShape>(rect.shape), (RectangleShape{-85, -85, 170, 170}));
        // The text is 0xFF000000, so the highest byte is the alpha: FF gives 255 and the three
        // colour bytes are 0.
        QCOMPARE(elementAt(t, 1).customStrokeColor, qRgba(0, 0, 0, 255));
        QCOMPARE(std::get<EllipseShape>(elementAt(t, 1).shape).width, 11.5);
        const auto& text = std::get<ScoreRingTextShape>(elementAt(t, 2).shape);
        QCOMPARE(text, (ScoreRingTextShape{77.75, 69.75, 90, 4.8, 45, true, "1"}));
        const auto& poly = std::get<PolygonShape>(elementAt(t, 3).shape);
        QCOMPARE(poly.points.size(), 3u);
        QCOMPARE(poly.points[1], (PolygonPoint{10, 10}));
    }

    void keepsFileOrderAndAcceptsEmpty() {
        Json second = validTarget();
        second["uuid"] = "second";
        // The first target keeps the uuid from validTarget, so finding "second" at index 1 shows
        // that the order of the file survives.
        const auto targets = parseCatalogue(catalogueOf(Json::array({validTarget(), second})));
        QCOMPARE(targets.size(), 2u);
        QCOMPARE(targets[1]->uuid, QString("second"));
        // An empty target list is a valid catalogue, not an error.
        QVERIFY(parseCatalogue(catalogueOf(Json::array())).empty());
    }

    void version_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("1") << QByteArray(R"({"version": 1, "targets": []})") << "none"
                           << "";
        QTest::newRow("2") << QByteArray(R"({"version": 2, "targets": []})") << "FormatError"
                           << "Unknown targets.json version: 2";
        QTest::newRow("0") << QByteArray(R"({"version": 0, "targets": []})") << "FormatError"
                           << "Unknown targets.json version: 0";
        QTest::newRow("string 1") << QByteArray(R"({"version": "1", "targets": []})") << "TypeError"
                                  << "";
        // The check looks at how the number is written, not only at its value: 1.0 parses as
        // floating point and is refused although it equals 1.
        QTest::newRow("1.0 is not an integer")
            << QByteArray(R"({"version": 1.0, "targets": []})") << "TypeError"
            << "";
        QTest::newRow("missing") << QByteArray(R"({"targets": []})") << "TypeError"
                                 << "";
        QTest::newRow("no targets") << QByteArray(R"({"version": 1})") << "TypeError"
                                    << "";
        QTest::newRow("top level array") << QByteArray("[1]") << "TypeError"
                                         << "";
        // The object is cut off after a comma. Text that cannot be parsed gives FormatError, while
        // well-formed JSON of the wrong shape, as in the rows above, gives TypeError.
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1,") << "FormatError"
                                  << "";
        // The rest of this catalogue is valid, so the failure can come only from the value under
        // "x". 1e400 is beyond the largest double, about 1.8e308, and must be refused even under a
        // key that the other rows do without.
        QTest::newRow("number overflow")
            << QByteArray(R"({"version": 1, "x": 1e400, "targets": []})") << "FormatError"
            << "";
        // The same limit on the negative side: -1e400 lies below the lowest finite double.
        QTest::newRow("number underflow")
            << QByteArray(R"({"version": 1, "x": -1e400, "targets": []})") << "FormatError"
            << "";
        // C3 opens a two-byte UTF-8 sequence, but 28 is not a continuation byte, so the string is
        // malformed.
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"version\": 1, \"x\": \"\xC3\x28\", \"targets\": []}") << "FormatError"
            << "";
        // The brackets are balanced, so this is legal JSON and only the depth limit can refuse it.
        // Such depth could exhaust the stack of code that recurses once per level. The + binds
        // tighter than <<, so the joined text goes into the table as one value.
        QTest::newRow("100 000 levels")
            << R"({"version": 1, "targets": [], "x": )" + QByteArray(100000, '[') +
                   QByteArray(100000, ']') + "}"
            << "FormatError"
            << "The target catalogue nests arrays and objects deeper than 64 levels";
        QTest::newRow("target not an object")
            << QByteArray(R"({"version": 1, "targets": [5]})") << "TypeError"
            << "";
    }
    void version() {
        QFETCH(QByteArray, text);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const auto [gotKind, gotMessage] = failureOf([&] { (void)parseCatalogue(text); });
        QCOMPARE(gotKind, kind);
        // Rows with an empty message check the kind alone, which leaves the wording of those
        // errors free to change.
        if (!message.isEmpty()) {
            QCOMPARE(gotMessage, message);
        }
    }

    // Each row patches the valid target; `message` is compared exactly when
    // `exact`, else it must appear in the failure's text.
    void failures_data() {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("exact");
        // The order of the names is part of the expected text, so reordering them in the messages
        // breaks the exact rows.
        const QString gunList = "pistol, rifle, archery, crossbow";

        QTest::newRow("unknown gun type")
            << R"([{"op":"replace","path":"/defaultGunType","value":"bow"}])"
            << "ArgumentError"
            << "`bow` is not one of the supported values: " + gunList << true;
        QTest::newRow("missing gun type")
            << R"([{"op":"remove","path":"/defaultGunType"}])"
            << "ArgumentError"
            << "A value must be provided. Supported values: " + gunList << true;
        QTest::newRow("null gun type")
            << R"([{"op":"replace","path":"/defaultGunType","value":null}])"
            << "ArgumentError"
            << "A value must be provided. Supported values: " + gunList << true;
        QTest::newRow("number as gun type")
            << R"([{"op":"replace","path":"/defaultGunType","value":1}])"
            << "ArgumentError"
            << "`1` is not one of the supported values: " + gunList << true;
        // A null inside a list is treated like a missing single value; it is neither skipped nor
        // reported as a type error.
        QTest::newRow("null in gun type list")
            << R"([{"op":"replace","path":"/gunTypes","value":["rifle",null]}])"
            << "ArgumentError"
            << "A value must be provided. Supported values: " + gunList << true;
        QTest::newRow("unknown position")
            << R"([{"op":"replace","path":"/enabledPositions/0","value":"lying"}])"
            << "ArgumentError"
            << "`lying` is not one of the supported values: prone, kneeling, standing" << true;
        QTest::newRow("unknown scoring mode")
            << R"([{"op":"replace","path":"/defaultScoringMode","value":"tenths"}])"
            << "ArgumentError"
            << "`tenths` is not one of the supported values: both, decimalRing, fullRing" << true;
        // Matching is case-sensitive: "Simple" is refused although "simple" is supported.
        QTest::newRow("unknown calculator")
            << R"([{"op":"replace","path":"/scoreCalculatorType","value":"Simple"}])"
            << "ArgumentError"
            << "`Simple` is not one of the supported values: simple, biathlon, complex, custom"
            << true;
        // Unit names are matched with their case too, but they fail with another text, one that
        // does not start by quoting the bad value. These rows are therefore compared by substring.
        QTest::newRow("units Meter")
            << R"([{"op":"replace","path":"/defaultDistance/units","value":"Meter"}])"
            << "ArgumentError"
            << "No enum value with that name" << false;
        QTest::newRow("units of a ring")
            << R"([{"op":"replace","path":"/scoreRings/0/diameter/units","value":"cm"}])"
            << "ArgumentError"
            << "No enum value with that name" << false;

        QTest::newRow("missing uuid") << R"([{"op":"remove","path":"/uuid"}])"
                                      << "TypeError"
                                      << "uuid" << false;
        QTest::newRow("null name2") << R"([{"op":"replace","path":"/name2","value":null}])"
                                    << "TypeError"
                                    << "name2" << false;
        QTest::newRow("missing comments") << R"([{"op":"remove","path":"/comments"}])"
                                          << "TypeError"
                                          << "comments" << false;
        QTest::newRow("number as uuid") << R"([{"op":"replace","path":"/uuid","value":7}])"
                                        << "TypeError"
                                        << "uuid" << false;
        // Error texts give the path to the fault, with dots for keys and brackets for list
        // positions, as in scoreRings[1].value further down.
        QTest::newRow("number as localized name")
            << R"([{"op":"replace","path":"/localizedNames/ru","value":3}])"
            << "TypeError"
            << "localizedNames.ru" << false;
        QTest::newRow("string as boolean")
            << R"([{"op":"replace","path":"/inwardScoring","value":"true"}])"
            << "TypeError"
            << "inwardScoring" << false;
        QTest::newRow("object as calibre list")
            << R"([{"op":"replace","path":"/calibers","value":{"units":"mm","value":4.5}}])"
            << "TypeError"
            << "calibers" << false;
        QTest::newRow("string as shots per serie")
            << R"([{"op":"replace","path":"/defaultShotsPerSerie","value":"10"}])"
            << "TypeError"
            << "defaultShotsPerSerie" << false;
        QTest::newRow("bounds without x") << R"([{"op":"remove","path":"/bounds/x"}])"
                                          << "TypeError"
                                          << "bounds.x" << false;
        QTest::newRow("world rect in plain numbers")
            << R"([{"op":"replace","path":"/worldRect/x","value":-85}])"
            << "TypeError"
            << "worldRect.x" << false;
        QTest::newRow("ring value as string")
            << R"([{"op":"replace","path":"/scoreRings/1/value","value":"10"}])"
            << "TypeError"
            << "scoreRings[1].value" << false;
        // An empty object is a type error here, while a null or an absent list is accepted, as
        // optionalKeys shows.
        QTest::newRow("rings not a list") << R"([{"op":"replace","path":"/scoreRings","value":{}}])"
                                          << "TypeError"
                                          << "scoreRings" << false;
        QTest::newRow("missing elements") << R"([{"op":"remove","path":"/elements"}])"
                                          << "TypeError"
                                          << "elements" << false;
        // An element that is not an object at all is a plain TypeError. The InvalidElement kind
        // appears only for faults inside an element object.
        QTest::newRow("element not an object")
            << R"([{"op":"replace","path":"/elements/1","value":5}])"
            << "TypeError"
            << "elements[1]" << false;
        // 1099511627776 is 2 to the power 40, whose low 32 bits are all zero. A bare narrowing
        // cast would turn it into 0 without notice, so the range has to be checked before the
        // conversion.
        QTest::newRow("ring value beyond 32 bits")
            << R"([{"op":"replace","path":"/scoreRings/1/value","value":1099511627776}])"
            << "FormatError"
            << "scoreRings[1].value is out of range: 1099511627776 is not in "
               "-2147483648..2147483647"
            << false;
        // 1e30 is far beyond the largest signed 64-bit value, about 9.2e18. Casting such a double
        // to an integer is undefined in C++, so it must be refused before any cast.
        QTest::newRow("shots per serie beyond 64 bits")
            << R"([{"op":"replace","path":"/defaultShotsPerSerie","value":1e30}])"
            << "FormatError"
            << "defaultShotsPerSerie" << false;

        // Order of decoding decides which of two faults is reported.
        QTest::newRow("uuid before gun type") << R"([{"op":"remove","path":"/uuid"},
                   {"op":"replace","path":"/defaultGunType","value":"bow"}])"
                                              << "TypeError"
                                              << "uuid" << false;
        // Together with the rows around it this fixes one sequence: calculator type, then
        // elements, then uuid, then default gun type. Moving a field in the decoder changes which
        // error a doubly broken target reports.
        QTest::newRow("calculator before elements")
            << R"([{"op":"replace","path":"/scoreCalculatorType","value":"x"},
                   {"op":"replace","path":"/elements/0/type","value":"circle"}])"
            << "ArgumentError"
            << "`x` is not one of the supported values" << false;
        // The uuid is missing as well, yet the element is what gets reported, so elements are
        // decoded first. The kind differs between the two faults, which makes the order visible.
        QTest::newRow("elements before uuid") << R"([{"op":"remove","path":"/uuid"},
                   {"op":"replace","path":"/elements/0/type","value":"circle"}])"
                                              << "InvalidElement"
                                              << "elements[0]" << false;
        QTest::newRow("shots per serie before bounds") << R"([{"op":"remove","path":"/bounds"},
                   {"op":"replace","path":"/defaultShotsPerSerie","value":null}])"
                                                       << "TypeError"
                                                       << "defaultShotsPerSerie" << false;
    }
    void failures() {
        QFETCH(QString, patch);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(bool, exact);
        // The patch is applied outside failureOf, so a broken patch surfaces as a test error and
        // cannot pass for the expected failure. The temporary byte array lives until the end of
        // this statement, long enough for parsing.
        const Json target = patched(patch.toUtf8().constData());
        const auto [gotKind, gotMessage] = failureOf([&] { (void)parseOne(target); });
        QCOMPARE(gotKind, kind);
        if (exact) {
            QCOMPARE(gotMessage, message);
        } else {
            // Prints the actual text on failure, since the bare condition would not show what was
            // received.
            QVERIFY2(gotMessage.contains(message), qPrintable(gotMessage));
        }
    }

    void aBadTargetAbortsTheWholeLoad() {
        Json bad = validTarget();
        bad["defaultGunType"] = "bow";
        // The good target comes first, so it is the later one that fails, and the call still
        // throws instead of returning the part already decoded.
        const auto [kind, message] = failureOf([&] {
            (void)parseCatalogue(catalogueOf(Json::array({validTarget(), bad})));
        });
        QCOMPARE(kind, QString("ArgumentError"));
    }

    void optionalKeys() {
        Json t = validTarget();
        // Erasing the key and setting it to null, as on the next line, are two ways to say "no
        // value"; both must decode to an empty optional.
        t.erase("scoreRings");
        t["innerTenRingDiameter"] = nullptr;
        t["forcedCaliber"] = unit("caliberInch", 0.22);
        // Height and width differ on purpose of the check below: width must be 20, so exchanging
        // the two fields would be noticed.
        t["bullseyeSize"] = {{"height", unit("mm", 10)}, {"width", unit("mm", 20)}};
        t["scoreRects"] =
            Json::array({{{"height", unit("mm", 5)}, {"value", 7.5}, {"width", unit("mm", 8)}}});
        const TargetDefinition decoded = parseOne(t);
        QVERIFY(!decoded.scoreRings);
        QVERIFY(!decoded.innerTenRingDiameter);
        QCOMPARE(decoded.forcedCaliber, (UnitValue{UnitValueUnits::caliberInch, 0.22}));
        QCOMPARE(decoded.bullseyeSize->width.value, 20.0);
        // The file says 7.5; the value is stored as an integer and loses its fraction.
        QCOMPARE(decoded.scoreRects->at(0).value, 7);

        t["scoreRings"] = nullptr;
        QVERIFY(!parseOne(t).scoreRings);
        // An empty list is not the same as no list: the optional holds a value here, and that
        // value is empty.
        t["scoreRings"] = Json::array();
        QVERIFY(parseOne(t).scoreRings->empty());
    }

    void integersTruncateTowardZero_data() {
        QTest::addColumn<double>("shots");
        QTest::addColumn<double>("ringValue");
        QTest::addColumn<qint64>("expectedShots");
        QTest::addColumn<qint64>("expectedRing");
        QTest::newRow("10.7 and 9.9") << 10.7 << 9.9 << qint64(10) << qint64(9);
        // The negative row separates truncation from the alternatives: flooring would give -4 and
        // -1 where -3 and 0 are expected. In the first row, rounding 10.7 would give 11.
        QTest::newRow("negative") << -3.9 << -0.5 << qint64(-3) << qint64(0);
        // Whole values stay floating point in the text, written as 5.0 and 10.0. Integer fields
        // accept that form, unlike the catalogue version.
        QTest::newRow("whole floats") << 5.0 << 10.0 << qint64(5) << qint64(10);
    }
    void integersTruncateTowardZero() {
        QFETCH(double, shots);
        QFETCH(double, ringValue);
        Json t = validTarget();
        t["defaultShotsPerSerie"] = shots;
        t["scoreRings"][1]["value"] = ringValue;
        const TargetDefinition decoded = parseOne(t);
        // QTEST fetches the expected column with the type of the actual value, so the cast to
        // qint64 is needed to match the column declared above.
        QTEST(qint64(decoded.defaultShotsPerSerie), "expectedShots");
        QTEST(qint64(decoded.scoreRings->at(1).value), "expectedRing");
    }

    void toMillimetres_data() {
        QTest::addColumn<int>("units");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("millimetres");
        // The enumerator travels through the table as an int and the test casts it back.
        auto row = [](const char* name, UnitValueUnits units, double value, double mm) {
            QTest::newRow(name) << int(units) << value << mm;
        };
        row("mm", UnitValueUnits::mm, 12.5, 12.5);
        row("meter", UnitValueUnits::meter, 10, 10000);
        row("foot", UnitValueUnits::foot, 2, 609.6);
        row("inch", UnitValueUnits::inch, 1, 25.4);
        row("yard", UnitValueUnits::yard, 1, 914.4);
        row("caliberMm", UnitValueUnits::caliberMm, 4.5, 4.5);
        // Certain inch calibres map to a fixed metric size instead of being multiplied: 0.22 times
        // 25.4 is 5.588, but 5.6 is expected. Likewise .308 gives 7.62 and not 7.8232.
        row(".22", UnitValueUnits::caliberInch, 0.22, 5.6);
        row(".223", UnitValueUnits::caliberInch, 0.223, 5.6);
        row(".308", UnitValueUnits::caliberInch, 0.308, 7.62);
        row(".45", UnitValueUnits::caliberInch, 0.45, 9.0);
        row(".25 by length", UnitValueUnits::caliberInch, 0.25, 6.35);
        // 0.221 lies between the two special values .22 and .223, yet it converts by length to
        // 5.6134. The special cases therefore need a match on the value itself, not on the nearest
        // calibre.
        row(".221 by length", UnitValueUnits::caliberInch, 0.221, 0.221 * 25.4);
    }
    void toMillimetres() {
        QFETCH(int, units);
        QFETCH(double, value);
        QFETCH(double, millimetres);
        // The namespace is spelled out because the test slot of the same name hides the free
        // function inside this class.
        QCOMPARE(tavik::toMillimetres(UnitValue{static_cast<UnitValueUnits>(units), value}),
                 millimetres);
    }

    void colours_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<uint>("argb");
        // The digits read as alpha, red, green, blue: FF is 255, 1E is 30, 88 is 136 and E5 is
        // 229.
        QTest::newRow("0x prefix") << "0xFF1E88E5" << true << qRgba(30, 136, 229, 255);
        // With six digits the top byte is absent and reads as 0, so the colour has an alpha of 0
        // and not full opacity.
        QTest::newRow("six digits are transparent") << "1E88E5" << true << qRgba(30, 136, 229, 0);
        QTest::newRow("lower case") << "0xff1e88e5" << true << qRgba(30, 136, 229, 255);
        // Removing each "0x" from the text leaves FF1E88E5, the same digits as in the first row.
        QTest::newRow("every 0x removed") << "0xFF0x1E88E5" << true << qRgba(30, 136, 229, 255);
        // Only the lower-case prefix is removed, and the X that stays is not a hexadecimal digit.
        // In the invalid rows the last column is a filler that the test does not read.
        QTest::newRow("upper-case prefix stays") << "0XFF1E88E5" << false << 0u;
        QTest::newRow("not hex") << "0xGG000000" << false << 0u;
        QTest::newRow("empty") << "" << false << 0u;
        // Nothing is left once the prefix is gone, so this ends like the empty text.
        QTest::newRow("only prefix") << "0x" << false << 0u;
        // A number parser that accepts a sign would read this as a value, so the sign has to be
        // refused explicitly or by the choice of parser.
        QTest::newRow("sign") << "-1" << false << 0u;
        QTest::newRow("too long") << "1FFFFFFFFFFFFFFFFF" << false << 0u;
    }
    void colours() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        Json t = validTarget();
        t["elements"][1]["customFillColor"] = text.toStdString();
        if (valid) {
            // The target returned by parseOne is a temporary, but it lives until the end of the
            // full expression and the cast copies the colour out of it.
            QTEST(uint(elementAt(parseOne(t), 1).customFillColor), "argb");
        } else {
            const auto [kind, message] = failureOf([&] { (void)parseOne(t); });
            QCOMPARE(kind, QString("InvalidElement"));
            QVERIFY2(message.contains("elements[1]"), qPrintable(message));
        }
    }

    void elementDefaults() {
        Json t = validTarget();
        // No polygon is in this list because its point list is required; invalidElements has a row
        // for that.
        t["elements"] = Json::array({sharedElementKeys("scoreRingText"),
                                     sharedElementKeys("rectangle"), sharedElementKeys("ellipse")});
        // A null coordinate must behave like an absent one and leave the default in place.
        t["elements"][1]["x"] = nullptr;
        const TargetDefinition decoded = parseOne(t);
        QCOMPARE(std::get<ScoreRingTextShape>(decoded.elements[0].shape), ScoreRingTextShape{});
        QCOMPARE(std::get<RectangleShape>(decoded.elements[1].shape), RectangleShape{});
        QCOMPARE(std::get<EllipseShape>(decoded.elements[2].shape), EllipseShape{});
        QCOMPARE(decoded.elements[0].strokeType, TargetColorType::black);
    }

    void polygonIgnoresExtraEntries() {
        Json t = validTarget();
        // Only the first two entries of a point are used. The third is not even checked for its
        // type, since a string passes there just as a number does.
        t["elements"][3]["polygon"] = Json::array({{1, 2, 3}, {4.5, -5, "label"}});
        const TargetDefinition decoded = parseOne(t);
        QCOMPARE(std::get<PolygonShape>(decoded.elements[3].shape).points,
                 (std::vector<PolygonPoint>{{1, 2}, {4.5, -5}}));
    }

    // Whatever goes wrong inside an element, one invalid-element error names it.
    void invalidElements_data() {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QString>("cause");
        QTest::newRow("unknown type")
            << R"([{"op":"replace","path":"/elements/2/type","value":"circle"}])"
            << "No enum value with that name";
        QTest::newRow("missing type") << R"([{"op":"remove","path":"/elements/2/type"}])"
                                      << "type";
        // At the top level of a target the same kind of fault is an ArgumentError. Inside an
        // element it is wrapped, and the original text must stay readable within the new message.
        QTest::newRow("unknown category")
            << R"([{"op":"replace","path":"/elements/2/category","value":"ring"}])"
            << "`ring` is not one of the supported values";
        QTest::newRow("missing fill type") << R"([{"op":"remove","path":"/elements/2/fillType"}])"
                                           << "A value must be provided";
        QTest::newRow("missing stroke colour")
            << R"([{"op":"remove","path":"/elements/2/customStrokeColor"}])"
            << "customStrokeColor";
        QTest::newRow("string as stroke width")
            << R"([{"op":"replace","path":"/elements/2/strokeWidth","value":"1"}])"
            << "strokeWidth";
        QTest::newRow("string as radius")
            << R"([{"op":"replace","path":"/elements/2/ringRadius","value":"5"}])"
            << "ringRadius";
        QTest::newRow("number as text")
            << R"([{"op":"replace","path":"/elements/2/text","value":1}])"
            << "text";
        // The whole element is replaced, so the shared keys are repeated with valid values; the
        // colour "0" is accepted as hexadecimal. That leaves the absent point list as the only
        // fault.
        QTest::newRow("polygon missing")
            << R"([{"op":"replace","path":"/elements/2","value":{"type":"polygon","category":"none",
                   "fillType":"black","customFillColor":"0","strokeType":"black",
                   "customStrokeColor":"0","strokeWidth":0}}])"
            << "polygon";
        QTest::newRow("point with one coordinate")
            << R"([{"op":"replace","path":"/elements/3/polygon/1","value":[1]}])"
            << "polygon[1]";
        QTest::newRow("point coordinate a string")
            << R"([{"op":"replace","path":"/elements/3/polygon/0/1","value":"2"}])"
            << "polygon[0][1]";
    }
    void invalidElements() {
        QFETCH(QString, patch);
        QFETCH(QString, cause);
        const Json target = patched(patch.toUtf8().constData());
        const auto [kind, message] = failureOf([&] { (void)parseOne(target); });
        QCOMPARE(kind, QString("InvalidElement"));
        // The prefix is checked up to the opening bracket because the rows damage different
        // elements.
        QVERIFY2(message.startsWith("Invalid element at targets[0].elements["),
                 qPrintable(message));
        QVERIFY2(message.contains(cause), qPrintable(message));
    }

    void enumerationTexts() {
        QCOMPARE(enumText(UnitValueUnits::caliberInch), QString("UnitValueUnits.caliberInch"));
        QCOMPARE(enumText(GunType::crossbow), QString("GunType.crossbow"));
        QCOMPARE(enumText(TargetElementCategory::innerTenScoreRing),
                 QString("TargetElementCategory.innerTenScoreRing"));
        QCOMPARE(enumText(TargetElementType::scoreRingText),
                 QString("TargetElementType.scoreRingText"));
        // The names are joined with a comma and a space, the same form in which the error texts
        // above list supported values.
        QCOMPARE(QString::fromStdString(enumNameList<TargetColorType>()),
                 QString("transparent, black, black2, white, custom"));
    }

    void displayName_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ru") << "ru"
                            << "Пневматический пистолет";
        // The target has only "en" and "ru" entries for this row to find, so "de" has no match and
        // the plain name is used.
        QTest::newRow("de falls back to name") << "de"
                                               << "Air pistol";
        // iw, in and mo are older codes for the languages now written he, id and ro. They must
        // reach the entry stored under the current code.
        QTest::newRow("iw is he") << "iw"
                                  << "Hebrew";
        QTest::newRow("he") << "he"
                            << "Hebrew";
        QTest::newRow("in is id") << "in"
                                  << "Indonesian";
        QTest::newRow("mo is ro") << "mo"
                                  << "Romanian";
        // The lookup is exact: "RU" does not find the "ru" entry and falls back to the plain name.
        QTest::newRow("no case folding") << "RU"
                                         << "Air pistol";
    }
    void displayName() {
        QFETCH(QString, language);
        TargetDefinition t = parseOne(validTarget());
        // The names are added after decoding, under the current codes only, so a row with an old
        // code can succeed only through the mapping. The three values differ, which shows which
        // entry was picked.
        t.localizedNames.emplace("he", "Hebrew");
        t.localizedNames.emplace("id", "Indonesian");
        t.localizedNames.emplace("ro", "Romanian");
        QTEST(tavik::displayName(t, language), "expected");
    }

    void findByUuid() {
        Json upper = validTarget();
        Json lower = validTarget();
        lower["uuid"] = "abc-def";
        lower["name"] = "first lower";
        // This uuid differs from the previous one only in case, so the two collide in a lookup
        // that ignores case. Loading accepts such a pair.
        Json duplicate = lower;
        duplicate["uuid"] = "ABC-DEF";
        duplicate["name"] = "second";
        const TargetCatalogue catalogue(
            parseCatalogue(catalogueOf(Json::array({upper, lower, duplicate}))));
        QCOMPARE(catalogue.findByUuid("6b1c3c2a-0000-4000-8000-00000000000a")->name,
                 QString("Air pistol"));
        // With two matches the one that comes first in the file wins.
        QCOMPARE(catalogue.findByUuid("Abc-Def")->name, QString("first lower"));
        // The search text is a leading part of a stored uuid, which must not count as a match. A
        // failed search throws and does not return a null result, also for an empty catalogue.
        QVERIFY_THROWS_EXCEPTION(NoElementError, (void)catalogue.findByUuid("abc-de"));
        QVERIFY_THROWS_EXCEPTION(NoElementError, (void)TargetCatalogue{}.findByUuid("x"));
    }

    void loadsFromFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("targets.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(catalogueOf(Json::array({validTarget()})));
        // Closing flushes the buffered bytes to disk; without it the loader could read an empty or
        // partial file.
        file.close();

        // waitFor runs an event loop until the task finishes and then hands over its result, so
        // the asynchronous load can be tested in a plain slot.
        const TargetCatalogue catalogue = QCoro::waitFor(TargetCatalogue::load(path));
        QCOMPARE(catalogue.targets().size(), 1u);
        QCOMPARE(catalogue.targets().front()->name, QString("Air pistol"));

        // No file of this name was created in the temporary directory. The failure is expected, so
        // it goes through the wrapper that turns it into a string.
        const QString failure = QCoro::waitFor(failureOfLoad(dir.filePath("none")));
        QVERIFY2(failure.startsWith("Cannot read the target catalogue"), qPrintable(failure));
    }
};

// Generates main with the application object that the event loop needs. The include after it
// brings in the meta-object code for the class; it must stay below the class because a class with
// Q_OBJECT defined in a .cpp file is visible only there.
QTEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
