#pragma once

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace tavik {

// Typed reads of the keys of a lane-server message. A required key that is
// absent fails with FormatError; a value of the wrong JSON type (null included)
// fails with TypeError. Optional reads give no value for an absent key or a
// null. Integers must fit 64 bits signed; a JSON integer is accepted where a
// number is asked for. The object itself must be a JSON object (TypeError).

[[nodiscard]] std::int64_t requireInt(const nlohmann::json& object, const char* key);
[[nodiscard]] std::optional<std::int64_t> optionalInt(const nlohmann::json& object,
                                                      const char* key);
// An optional integer whose field is narrower than 64 bits: outside 32 bits is a FormatError.
[[nodiscard]] std::optional<std::int32_t> optionalInt32(const nlohmann::json& object,
                                                        const char* key);
[[nodiscard]] bool requireBool(const nlohmann::json& object, const char* key);
[[nodiscard]] std::optional<bool> optionalBool(const nlohmann::json& object, const char* key);
[[nodiscard]] std::optional<double> optionalNumber(const nlohmann::json& object, const char* key);
[[nodiscard]] QString requireString(const nlohmann::json& object, const char* key);
[[nodiscard]] const nlohmann::json& requireObject(const nlohmann::json& object, const char* key);
// Null when the key is absent or null.
[[nodiscard]] const nlohmann::json* optionalObject(const nlohmann::json& object, const char* key);
[[nodiscard]] const nlohmann::json& requireArray(const nlohmann::json& object, const char* key);

// The text of a value as trace lines write it: a string without quotes,
// "null" for an absent key or a null, compact JSON for anything else.
[[nodiscard]] QString valueText(const nlohmann::json& object, const char* key);
// Compact JSON of a whole message; invalid UTF-8 is replaced, never thrown.
[[nodiscard]] QString jsonText(const nlohmann::json& value);

}  // namespace tavik
