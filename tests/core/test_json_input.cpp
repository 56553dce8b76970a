/*
 * Pins down how JSON integers are read into fixed-width types and how JSON text is parsed under a
 * nesting limit. Results and exceptions are flattened into short strings, so one table column can
 * hold a value, a kind of failure or a full message. For integers, a row's text goes through
 * json::parse and outcomeAs picks the C++ type from a name. For parsing, parseOutcome runs both
 * the plain and the ordered parser on the same text. Everything is synchronous, so no application
 * object is needed.
 */
#include <QTest>
#include <cmath>
#include <limits>
#include <string>

#include "core/failures.h"
#include "core/json_input.h"

using namespace tavik;
using nlohmann::json;

namespace {

// The reader's outcome as text: the value read, "type" or "range".
template <JsonInteger T>
QString outcome(const json& value, JsonFraction fraction) {
    // Exceptions other than these two are not caught, so an unexpected kind fails the test instead
    // of turning into a result string. The field name passed along is irrelevant here, because the
    // message is dropped.
    try {
        return QString::fromStdString(std::to_string(readJsonInteger<T>(value, "v", fraction)));
    } catch (const TypeError&) {
        return QStringLiteral("type");
    } catch (const FormatError&) {
        return QStringLiteral("range");
    }
}

// Table rows can carry a type name but no template argument, so this maps one to the other. Any
// name not matched above the last line is read as uint64, so a new type needs its own branch.
QString outcomeAs(const QString& type, const json& value, JsonFraction fraction) {
    if (type == "int32") {
        return outcome<std::int32_t>(value, fraction);
    }
    if (type == "uint16") {
        return outcome<std::uint16_t>(value, fraction);
    }
    if (type == "int64") {
        return outcome<std::int64_t>(value, fraction);
    }
    return outcome<std::uint64_t>(value, fraction);
}

// Wraps inner in the given number of arrays: nested(2, "1") gives [[1]], and without inner the
// deepest array is empty. The count must not be negative, since the cast to an unsigned size would
// make it huge.
std::string nested(int levels, const std::string& inner = "") {
    return std::string(static_cast<std::size_t>(levels), '[') + inner +
           std::string(static_cast<std::size_t>(levels), ']');
}

// Which failure parsing raised, "none" when it parsed.
QString parseOutcome(const std::string& text) {
    // Both parsers share one try block, so "none" means that each of them accepted the text, while
    // a failure may come from either.
    try {
        (void)parseJsonInput(text, "input");
        (void)parseOrderedJsonInput(text, "input");
    } catch (const FormatError& error) {
        return QStringLiteral("format: ") + error.text();
    }
    return QStringLiteral("none");
}

}  // namespace

class TestJsonInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void integerReader_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<QString>("expected");

        // Converts the C strings to the exact column types, because QTest requires streamed data
        // to match the type each column was declared with.
        const auto row = [](const char* name, const char* type, const char* text, bool truncate,
                            const char* expected) {
            QTest::newRow(name) << QString(type) << QByteArray(text) << truncate
                                << QString(expected);
        };
        row("int32 max", "int32", "2147483647", false, "2147483647");
        row("int32 max + 1", "int32", "2147483648", false, "range");
        row("int32 min", "int32", "-2147483648", false, "-2147483648");
        row("int32 min - 1", "int32", "-2147483649", false, "range");
        row("uint16 max", "uint16", "65535", false, "65535");
        row("uint16 max + 1", "uint16", "65536", false, "range");
        row("uint16 -1", "uint16", "-1", false, "range");
        row("int64 max", "int64", "9223372036854775807", false, "9223372036854775807");
        // One above the int64 maximum still fits uint64, so the JSON library stores it as
        // unsigned. The range check must therefore handle a signed target with an unsigned source.
        row("int64 max + 1 (unsigned JSON)", "int64", "9223372036854775808", false, "range");
        row("int64 min", "int64", "-9223372036854775808", false, "-9223372036854775808");
        row("uint64 max", "uint64", "18446744073709551615", false, "18446744073709551615");
        row("uint64 -1", "uint64", "-1", false, "range");
        row("-0 is 0", "uint16", "-0", false, "0");
        // The written form decides: a fraction or an exponent makes the number a float, and
        // without truncation that is refused even when its value is whole.
        row("1.0 is no integer", "int32", "1.0", false, "type");
        row("1e2 is no integer", "int64", "1e2", false, "type");
        row("-0.0 is no integer", "int32", "-0.0", false, "type");
        // Truncation is switched on for these non-numbers to show that it loosens the rule for
        // fractions only and converts nothing else.
        row("true", "int32", "true", true, "type");
        row("string 1", "int64", "\"1\"", true, "type");
        row("null", "uint64", "null", true, "type");
        row("array", "int32", "[1]", true, "type");
        row("object", "int32", "{\"a\":1}", true, "type");
        // Truncation toward zero, then the same range rule.
        row("3.7 truncates", "int32", "3.7", true, "3");
        row("-3.7 truncates", "int32", "-3.7", true, "-3");
        // Cutting toward zero happens before the range check, so -0.5 becomes 0 and fits an
        // unsigned type, while -1.0 stays -1 and does not.
        row("-0.5 truncates to 0 unsigned", "uint16", "-0.5", true, "0");
        row("-1.0 unsigned", "uint16", "-1.0", true, "range");
        row("65535.9", "uint16", "65535.9", true, "65535");
        row("65536.0", "uint16", "65536.0", true, "range");
        // The same order at the upper edge: 2147483647.9 is cut to the maximum and accepted,
        // whereas 2147483648.0 is one too many.
        row("int32 max + 0.9", "int32", "2147483647.9", true, "2147483647");
        row("int32 max + 1.0", "int32", "2147483648.0", true, "range");
        row("int32 min - 0.9", "int32", "-2147483648.9", true, "-2147483648");
        row("int32 min - 1.0", "int32", "-2147483649.0", true, "range");
        // A double cannot hold the int64 maximum, 2^63 - 1; it rounds up to 2^63. A check against
        // the maximum converted to double would let this value through and then overflow in the
        // cast.
        row("2^63 as float", "int64", "9223372036854775808.0", true, "range");
        // The lower bound is a power of two and exact as a double, so it has to be accepted.
        row("-2^63 as float", "int64", "-9223372036854775808.0", true, "-9223372036854775808");
        row("2^64 as float", "uint64", "18446744073709551616.0", true, "range");
        row("1e300", "int64", "1e300", true, "range");
        // An integer must not take a detour through double in truncating mode: this value would
        // round up to 2^64 and be reported as out of range.
        row("integers still read when truncating", "uint64", "18446744073709551615", true,
            "18446744073709551615");
    }

    void integerReader() {
        QFETCH(QString, type);
        QFETCH(QByteArray, text);
        QFETCH(bool, truncate);
        QFETCH(QString, expected);
        // Uses the library's parser directly, so these rows test the integer reader on its own.
        const json value = json::parse(text.toStdString());
        const auto fraction = truncate ? JsonFraction::truncate : JsonFraction::refuse;
        QCOMPARE(outcomeAs(type, value, fraction), expected);
        // ordered_json reads the same.
        QCOMPARE(outcomeAs(type, nlohmann::ordered_json::parse(text.toStdString()), fraction),
                 expected);
    }

    // Values the parser never makes but the program can: no undefined conversion.
    void nonFiniteNumbersAreOutOfRange() {
        // Casting an infinity or NaN to an integer is undefined behaviour, so the reader must
        // reject them first. NaN is the tricky one: it compares false with every bound, so a test
        // for "below minimum or above maximum" does not catch it.
        for (const double v :
             {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
              std::numeric_limits<double>::quiet_NaN()}) {
            QCOMPARE(outcomeAs("int32", json(v), JsonFraction::truncate), QString("range"));
            QCOMPARE(outcomeAs("uint64", json(v), JsonFraction::truncate), QString("range"));
            // When fractions are refused, the float type is rejected before its value is looked
            // at, hence "type" and not "range".
            QCOMPARE(outcomeAs("int64", json(v), JsonFraction::refuse), QString("type"));
        }
    }

    void failureTexts() {
        // QFAIL is reached only if the call returns normally; it ends the test, so a missing
        // exception cannot pass unnoticed.
        try {
            (void)readJsonInteger<std::uint16_t>(json("80"), "x.port");
            QFAIL("read");
        } catch (const TypeError& error) {
            QCOMPARE(error.text(), QString("x.port must be an integer, not a string"));
        }
        try {
            (void)readJsonInteger<std::uint16_t>(json(70000), "x.port");
            QFAIL("read");
        } catch (const FormatError& error) {
            QCOMPARE(error.text(), QString("x.port is out of range: 70000 is not in 0..65535"));
        }
        // The message shows the number as the float it was, 10000000000.0, and not a truncated
        // integer.
        try {
            (void)readJsonInteger<std::int32_t>(json(1e10), "x.lane", JsonFraction::truncate);
            QFAIL("read");
        } catch (const FormatError& error) {
            QCOMPARE(error.text(), QString("x.lane is out of range: 10000000000.0 is not in "
                                           "-2147483648..2147483647"));
        }
    }

    void parsing_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        const QString tooDeep =
            QStringLiteral("format: input nests arrays and objects deeper than 64 levels");
        // The text is also unfinished JSON, yet the depth failure is expected, so the limit has to
        // take effect before the missing closers are noticed.
        QTest::newRow("100 000 open brackets")
            << QByteArray::fromStdString(std::string(100000, '[')) << tooDeep;
        QTest::newRow("100 000 levels, well formed")
            << QByteArray::fromStdString(nested(100000)) << tooDeep;
        QTest::newRow("100 000 open braces")
            << QByteArray::fromStdString(std::string(100000, '{')) << tooDeep;
        // 64 is the deepest level accepted; the next row adds one more and fails.
        QTest::newRow("64 levels") << QByteArray::fromStdString(nested(64, "1")) << "none";
        QTest::newRow("65 levels") << QByteArray::fromStdString(nested(65, "1")) << tooDeep;
        // Objects and arrays count toward the same limit: one object plus 63 arrays makes 64, and
        // the row after this one reaches 65.
        QTest::newRow("63 levels inside an object")
            << QByteArray::fromStdString("{\"a\":" + nested(63) + "}") << "none";
        QTest::newRow("64 levels inside an object")
            << QByteArray::fromStdString("{\"a\":" + nested(64) + "}") << tooDeep;
        QTest::newRow("brackets inside a string do not count")
            << QByteArray::fromStdString("[\"" + std::string(1000, '[') + "\"]") << "none";
        // The string begins with an escaped quote. A depth scan that took it for the end of the
        // string would count the 1000 braces after it.
        QTest::newRow("an escaped quote does not end the string")
            << QByteArray::fromStdString("[\"\\\"" + std::string(1000, '{') + "\"]") << "none";
        // A counter allowed to go negative would fall to -100 and climb back to 0, missing the 100
        // open arrays.
        QTest::newRow("closers first do not hide depth")
            << QByteArray::fromStdString(std::string(100, ']') + std::string(100, '[')) << tooDeep;
    }

    void parsing() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        QCOMPARE(parseOutcome(text.toStdString()), expected);
    }

    // Every failure of the parser is a FormatError, whatever nlohmann calls it.
    void parserFailuresAreFormatErrors_data() {
        QTest::addColumn<QByteArray>("text");
        // The syntax is valid, but the number overflows a double. The JSON library reports that as
        // an out-of-range error and not a parse error, so both kinds have to be translated.
        QTest::newRow("1e999") << QByteArray(R"({"a":1e999})");
        QTest::newRow("-1e999") << QByteArray(R"({"a":-1e999})");
        // The byte FF cannot occur in UTF-8, so the string is invalid although the structure
        // around it is complete.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"a\":\"\xFF\"}");
        QTest::newRow("truncated") << QByteArray("{\"a\":");
        QTest::newRow("empty") << QByteArray("");
    }

    void parserFailuresAreFormatErrors() {
        QFETCH(QByteArray, text);
        // Only the prefix is compared, since the rest of the message differs from row to row.
        QVERIFY(parseOutcome(text.toStdString()).startsWith("format: input is not JSON: "));
    }
};

QTEST_APPLESS_MAIN(TestJsonInput)
#include "test_json_input.moc"
