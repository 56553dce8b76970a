/*
 * Reads typed fields out of JSON objects and reports bad input as an exception. The require
 * functions look a key up through present() and the optional ones through find(); both throw
 * TypeError when the container is not an object. The optional functions treat null like a missing
 * key, while the require functions let null run into the type check, where it fails. Returned
 * references and pointers point into the caller's JSON, which must outlive them.
 */
#include "protocol/lane_json_fields.h"

#include "core/failures.h"
#include "core/json_input.h"

namespace tavik {

namespace {

using nlohmann::json;

// The library's find() just reports "not found" on a value that is not an object, so without this
// check a wrong container would look like a missing key.
void requireMap(const json& object) {
    if (!object.is_object()) {
        throw TypeError(QStringLiteral("expected a JSON object, found ") +
                        QLatin1String(object.type_name()));
    }
}

// The value of the key, or null when it is absent.
const json* find(const json& object, const char* key) {
    requireMap(object);
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A key whose value is null counts as present here; the callers' type checks reject it.
const json& present(const json& object, const char* key) {
    const json* value = find(object, key);
    if (!value) {
        throw FormatError(QStringLiteral("missing key ") + QLatin1String(key));
    }
    return *value;
}

// Being noreturn, it lets callers go on to read the value right after their check. The message
// carries the key and the offending value.
[[noreturn]] void wrongType(const char* key, const char* expected, const json& value) {
    throw TypeError(QLatin1String(key) + QStringLiteral(" is not ") + QLatin1String(expected) +
                    QStringLiteral(": ") + jsonText(value));
}

// T sets the integer width: 64 bits by default, 32 for optionalInt32().
template <JsonInteger T = std::int64_t>
T asInt(const char* key, const json& value) {
    return readJsonInteger<T>(value, key);
}

bool asBool(const char* key, const json& value) {
    if (!value.is_boolean()) {
        wrongType(key, "a bool", value);
    }
    return value.get<bool>();
}

}  // namespace

std::int64_t requireInt(const json& object, const char* key) {
    return asInt(key, present(object, key));
}

std::optional<std::int64_t> optionalInt(const json& object, const char* key) {
    const json* value = find(object, key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    return asInt(key, *value);
}

std::optional<std::int32_t> optionalInt32(const json& object, const char* key) {
    const json* value = find(object, key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    return asInt<std::int32_t>(key, *value);
}

bool requireBool(const json& object, const char* key) {
    return asBool(key, present(object, key));
}

std::optional<bool> optionalBool(const json& object, const char* key) {
    const json* value = find(object, key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    return asBool(key, *value);
}

std::optional<double> optionalNumber(const json& object, const char* key) {
    const json* value = find(object, key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    // Integers pass too, so 3 is read as 3.0, while the string "3" fails.
    if (!value->is_number()) {
        wrongType(key, "a number", *value);
    }
    return value->get<double>();
}

QString requireString(const json& object, const char* key) {
    const json& value = present(object, key);
    if (!value.is_string()) {
        wrongType(key, "a string", value);
    }
    // get_ref() reads the stored string without copying it; JSON strings are UTF-8, which
    // fromStdString() expects.
    return QString::fromStdString(value.get_ref<const std::string&>());
}

const json& requireObject(const json& object, const char* key) {
    const json& value = present(object, key);
    if (!value.is_object()) {
        wrongType(key, "an object", value);
    }
    return value;
}

// A null pointer stands for both a missing key and a null value; any other value that is not an
// object throws.
const json* optionalObject(const json& object, const char* key) {
    const json* value = find(object, key);
    if (!value || value->is_null()) {
        return nullptr;
    }
    if (!value->is_object()) {
        wrongType(key, "an object", *value);
    }
    return value;
}

const json& requireArray(const json& object, const char* key) {
    const json& value = present(object, key);
    if (!value.is_array()) {
        wrongType(key, "an array", value);
    }
    return value;
}

QString valueText(const json& object, const char* key) {
    // The check comes first because find() throws on a container that is not an object, and this
    // function gives "null" instead. A string comes back without quotes, so the string "null"
    // looks the same as a missing key.
    const json* value = object.is_object() ? find(object, key) : nullptr;
    if (!value || value->is_null()) {
        return QStringLiteral("null");
    }
    if (value->is_string()) {
        return QString::fromStdString(value->get_ref<const std::string&>());
    }
    return jsonText(*value);
}

QString jsonText(const json& value) {
    // Indent -1 keeps the text on one line. The replace handler puts a substitute character for
    // invalid UTF-8, where the default would throw, for example while wrongType() is building its
    // message.
    return QString::fromStdString(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace tavik
