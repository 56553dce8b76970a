/*
 * Turns outside text into JSON values and words the failures that the header's typed readers
 * raise. Both parse functions go through one template, which measures nesting on the raw bytes
 * before the parser builds anything and converts parser exceptions to FormatError. The detail
 * functions keep no state: kind names and number texts feed the throw helpers, which the header's
 * templates call once a value has been refused.
 */
#include "core/json_input.h"

#include "core/failures.h"

namespace tavik {

namespace {

template <typename Json>
Json parseInput(std::string_view text, std::string_view what) {
    // The parser itself keeps its own stack, but the value it builds would be
    // walked recursively by whatever looks at it next.
    if (!jsonNestingWithin(text)) {
        throw FormatError(std::string(what) + " nests arrays and objects deeper than " +
                          std::to_string(kMaxJsonNesting) + " levels");
    }
    // ordered_json uses the same exception class as json, so one handler serves both
    // instantiations.
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        // The base of every parser failure: parse_error, and out_of_range for
        // numbers beyond a double.
        throw FormatError(std::string(what) + " is not JSON: " + error.what());
    }
}

}  // namespace

bool jsonNestingWithin(std::string_view text, int limit) noexcept {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // An escaped character is skipped whatever it is: in "\\" the second backslash uses up
            // the flag, so the next quote closes the string, while in "\"[" the bracket stays
            // string content.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // Counts before comparing, so depth equal to limit passes: with limit 2, [[1],[2]]
                // peaks at 2 and is accepted, while [[[ fails at its third bracket.
                if (++depth > limit) {
                    return false;
                }
                break;
            case ']':
            case '}':
                // A closer without its opener is malformed; the parser refuses it.
                depth = depth > 0 ? depth - 1 : 0;
                break;
            default:
                break;
        }
    }
    // Unclosed brackets or an unfinished string can also end here; the answer concerns depth, not
    // syntax.
    return true;
}

nlohmann::json parseJsonInput(std::string_view text, std::string_view what) {
    return parseInput<nlohmann::json>(text, what);
}

// Keeps object members in the order of the text, where parseJsonInput sorts them by key.
nlohmann::ordered_json parseOrderedJsonInput(std::string_view text, std::string_view what) {
    return parseInput<nlohmann::ordered_json>(text, what);
}

namespace detail {

const char* jsonKindName(nlohmann::detail::value_t type) {
    using nlohmann::detail::value_t;
    switch (type) {
        case value_t::null:
            return "null";
        case value_t::object:
            return "an object";
        case value_t::array:
            return "an array";
        case value_t::string:
            return "a string";
        case value_t::boolean:
            return "a boolean";
        case value_t::number_integer:
        case value_t::number_unsigned:
            return "an integer";
        case value_t::number_float:
            return "a floating-point number";
        // Parsing JSON text yields neither kind, so both share the fallback wording.
        case value_t::binary:
        case value_t::discarded:
            break;
    }
    return "an unexpected value";
}

std::string jsonNumberText(double number) {
    // JSON writes no infinity or NaN (it would print null); values built in
    // the program may still hold them.
    if (std::isnan(number)) {
        return "NaN";
    }
    if (std::isinf(number)) {
        return number > 0 ? "Infinity" : "-Infinity";
    }
    // dump() writes a short text that reads back as the same double; 10 becomes "10.0".
    return nlohmann::json(number).dump();
}

void throwJsonIntegerTypeError(std::string_view path, std::string_view kind) {
    throw TypeError(std::string(path) + " must be an integer, not " + std::string(kind));
}

void throwJsonTypeError(std::string_view path, std::string_view expected, std::string_view kind) {
    throw TypeError(std::string(path) + " must be " + std::string(expected) + ", not " +
                    std::string(kind));
}

void throwJsonMissing(std::string_view path) {
    throw FormatError(std::string(path) + " is missing");
}

void throwJsonNumberRangeError(std::string_view path, double value, double lowest, double highest) {
    throw FormatError(std::string(path) + " is out of range: " + jsonNumberText(value) +
                      " is not in " + jsonNumberText(lowest) + ".." + jsonNumberText(highest));
}

// The value arrives as text because readJsonInteger may hold a signed, unsigned or floating-point
// number; 300 read as an 8-bit unsigned integer gives "300 is not in 0..255".
void throwJsonIntegerRangeError(std::string_view path, std::string_view value,
                                const std::string& lowest, const std::string& highest) {
    throw FormatError(std::string(path) + " is out of range: " + std::string(value) +
                      " is not in " + lowest + ".." + highest);
}

}  // namespace detail

}  // namespace tavik
