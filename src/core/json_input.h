#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavik {

// Reading JSON that comes from outside the program: lines and datagrams from
// devices, stored preferences and the catalogue file. Such text is refused
// before it can hurt: too deep a nesting is refused before anything walks the
// value (dump(), comparison and copying recurse once per level), and every
// failure of the parser becomes one FormatError.

// Deepest nesting of arrays and objects accepted from outside; the outermost
// value is level 1. The program's own records nest a handful of levels.
inline constexpr int kMaxJsonNesting = 64;

// True when no array or object in text lies deeper than limit levels. One pass
// over the bytes, counting brackets outside strings, so it is safe on any
// bytes; on text that is JSON it measures exactly the nesting of its value.
[[nodiscard]] bool jsonNestingWithin(std::string_view text, int limit = kMaxJsonNesting) noexcept;

// Parses outside text as JSON (strict UTF-8). Fails with a FormatError naming
// what was read when the text nests deeper than kMaxJsonNesting levels or the
// parser refuses it for any reason (syntax, invalid UTF-8, a number beyond the
// range of a double such as 1e999).
[[nodiscard]] nlohmann::json parseJsonInput(std::string_view text, std::string_view what);
[[nodiscard]] nlohmann::ordered_json parseOrderedJsonInput(std::string_view text,
                                                           std::string_view what);

// How an integer field reads a JSON number written with a point or an exponent.
enum class JsonFraction {
    refuse,    // only JSON integers are integers (1.0 is not)
    truncate,  // any JSON number, truncated toward zero (3.7 reads 3)
};

template <typename T>
concept JsonInteger = std::integral<T> && !std::same_as<T, bool>;

// The one range rule for integers read from JSON: a JSON integer, signed or
// unsigned, must lie in T's range; with JsonFraction::truncate a JSON floating
// point number is truncated toward zero and the result must lie in T's range.
// Booleans, strings, null, arrays and objects are never integers. Empty when
// the value is no integer of T.
template <JsonInteger T, typename Json>
[[nodiscard]] std::optional<T> jsonIntegerValue(const Json& value, JsonFraction fraction) {
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        return std::in_range<T>(number) ? std::optional<T>(static_cast<T>(number)) : std::nullopt;
    }
    if (value.is_number_integer()) {
        const auto number = value.template get<std::int64_t>();
        return std::in_range<T>(number) ? std::optional<T>(static_cast<T>(number)) : std::nullopt;
    }
    if (value.is_number_float() && fraction == JsonFraction::truncate) {
        // 2^digits is exact as a double and the first whole number above T's
        // range; converting anything outside the range (or NaN) is undefined.
        constexpr double above = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
        constexpr double lowest = std::numeric_limits<T>::is_signed ? -above : 0.0;
        const double truncated = std::trunc(value.template get<double>());
        if (truncated >= lowest && truncated < above) {
            return static_cast<T>(truncated);
        }
    }
    return std::nullopt;
}

namespace detail {
[[nodiscard]] const char* jsonKindName(nlohmann::detail::value_t type);
[[nodiscard]] std::string jsonNumberText(double number);
[[noreturn]] void throwJsonIntegerTypeError(std::string_view path, std::string_view kind);
[[noreturn]] void throwJsonIntegerRangeError(std::string_view path, std::string_view value,
                                             const std::string& lowest, const std::string& highest);
}  // namespace detail

// jsonIntegerValue, failing with one text form. path names the value for the
// reader ("targets[0].defaultShotsPerSerie"). A value that is not a number (or,
// with JsonFraction::refuse, a floating-point number) fails with a TypeError
// "<path> must be an integer, not <kind>"; a number outside T's range with a
// FormatError "<path> is out of range: <value> is not in <lowest>..<highest>".
template <JsonInteger T, typename Json>
[[nodiscard]] T readJsonInteger(const Json& value, std::string_view path,
                                JsonFraction fraction = JsonFraction::refuse) {
    if (const std::optional<T> number = jsonIntegerValue<T>(value, fraction)) {
        return *number;
    }
    std::string text;
    if (value.is_number_unsigned()) {
        text = std::to_string(value.template get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        text = std::to_string(value.template get<std::int64_t>());
    } else if (value.is_number_float() && fraction == JsonFraction::truncate) {
        text = detail::jsonNumberText(value.template get<double>());
    } else {
        detail::throwJsonIntegerTypeError(path, detail::jsonKindName(value.type()));
    }
    detail::throwJsonIntegerRangeError(path, text, std::to_string(std::numeric_limits<T>::min()),
                                       std::to_string(std::numeric_limits<T>::max()));
}

// Typed reading of the members of a JSON object from outside the program. Each reader fails
// with a TypeError "<path> must be <kind>, not <kind found>" when the value has another JSON
// type, or a FormatError naming the value when it is outside the range asked for; nothing
// else escapes them (nlohmann's own type_error never does), so a caller that catches
// FormatError has caught every failure of its input.

// The member `key` of object; null when object is no object or has no such member.
template <typename Json>
[[nodiscard]] const Json* jsonMember(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

namespace detail {
[[noreturn]] void throwJsonTypeError(std::string_view path, std::string_view expected,
                                     std::string_view kind);
[[noreturn]] void throwJsonMissing(std::string_view path);
[[noreturn]] void throwJsonNumberRangeError(std::string_view path, double value, double lowest,
                                            double highest);
}  // namespace detail

// The member `key` of object; a FormatError "<key> is missing" without it.
template <typename Json>
[[nodiscard]] const Json& requireJsonMember(const Json& object, std::string_view key) {
    if (const Json* value = jsonMember(object, key)) {
        return *value;
    }
    detail::throwJsonMissing(key);
}

template <typename Json>
[[nodiscard]] bool readJsonBool(const Json& value, std::string_view path) {
    if (!value.is_boolean()) {
        detail::throwJsonTypeError(path, "a boolean", detail::jsonKindName(value.type()));
    }
    return value.template get<bool>();
}

template <typename Json>
[[nodiscard]] std::string readJsonString(const Json& value, std::string_view path) {
    if (!value.is_string()) {
        detail::throwJsonTypeError(path, "a string", detail::jsonKindName(value.type()));
    }
    return value.template get<std::string>();
}

// Any JSON number (integer or not) as a double within lowest..highest. JSON has no NaN or
// infinity, so what passes is always finite.
template <typename Json>
[[nodiscard]] double readJsonNumber(const Json& value, std::string_view path, double lowest,
                                    double highest) {
    if (!value.is_number()) {
        detail::throwJsonTypeError(path, "a number", detail::jsonKindName(value.type()));
    }
    const double number = value.template get<double>();
    if (!(number >= lowest && number <= highest)) {
        detail::throwJsonNumberRangeError(path, number, lowest, highest);
    }
    return number;
}

// readJsonInteger within lowest..highest.
template <JsonInteger T, typename Json>
[[nodiscard]] T readJsonInteger(const Json& value, std::string_view path, T lowest, T highest) {
    const T number = readJsonInteger<T>(value, path);
    if (number < lowest || number > highest) {
        detail::throwJsonIntegerRangeError(path, std::to_string(number), std::to_string(lowest),
                                           std::to_string(highest));
    }
    return number;
}

}  // namespace tavik
