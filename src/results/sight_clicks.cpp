/*
 * Keeps the click values of all faces as one JSON object in a single preference string. Each
 * lookup in the preferences parses that text again and checks an entry on its own, so a bad entry
 * hides only itself. A store changes one key in the parsed object and writes the whole object
 * back.
 */
#include "results/sight_clicks.h"

#include <nlohmann/json.hpp>

#include "core/json_input.h"
#include "settings/preference_keys.h"
#include "settings/preferences_store.h"

namespace tavik {

namespace {

using Json = nlohmann::json;

// Missing text, text that does not parse and JSON that is no object all give an empty object, so
// callers can search or extend the result without a check.
Json storedValues(const PreferencesStore& preferences) {
    const std::optional<QString> text = preferences.getString(PreferenceKeys::sightClickValues);
    if (!text) {
        return Json::object();
    }
    try {
        Json json = parseJsonInput(text->toStdString(), "Sight click values");
        if (json.is_object()) {
            return json;
        }
    } catch (const std::exception&) {
        // An unreadable record is as good as none; the next value kept replaces it.
    }
    return Json::object();
}

// An exception from either member ends here as none, so one bad entry does not stop the loop in
// storedClickValues.
std::optional<ClickValue> readEntry(const Json& entry) {
    if (!entry.is_object()) {
        return std::nullopt;
    }
    try {
        const ClickValue value{
            readJsonNumber(requireJsonMember(entry, "horizontalMm"), "horizontalMm", 0.0,
                           kMaxClickMm),
            readJsonNumber(requireJsonMember(entry, "verticalMm"), "verticalMm", 0.0, kMaxClickMm)};
        return usable(value) ? std::optional(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

QString clickValueKey(const TargetDefinition& target) {
    return target.uuid;
}

std::optional<ClickValue> storedClickValue(const PreferencesStore& preferences,
                                           const TargetDefinition& target) {
    // Held in a local because the entry found below is only a pointer.
    const Json values = storedValues(preferences);
    const Json* entry = jsonMember(values, clickValueKey(target).toStdString());
    return entry ? readEntry(*entry) : std::nullopt;
}

SightClickValues storedClickValues(const PreferencesStore& preferences) {
    SightClickValues result;
    const Json values = storedValues(preferences);
    for (const auto& [key, entry] : values.items()) {
        if (const std::optional<ClickValue> value = readEntry(entry)) {
            result.emplace(QString::fromStdString(key), *value);
        }
    }
    return result;
}

std::optional<ClickValue> clickValueOf(const SightClickValues& values,
                                       const TargetDefinition& target) {
    const auto found = values.find(clickValueKey(target));
    return found == values.end() ? std::nullopt : std::optional(found->second);
}

QCoro::Task<bool> storeClickValue(PreferencesStore& preferences, const TargetDefinition& target,
                                  std::optional<ClickValue> value) {
    // The upper limit is the one readEntry passes when reading. No value at all goes on, as a
    // request to forget.
    if (value &&
        (!usable(*value) || value->horizontalMm > kMaxClickMm || value->verticalMm > kMaxClickMm)) {
        co_return false;
    }
    // Starting from the stored object carries the other faces' entries over, even those that
    // readEntry turns down.
    Json values = storedValues(preferences);
    const std::string key = clickValueKey(target).toStdString();
    if (value) {
        values[key] = {{"horizontalMm", value->horizontalMm}, {"verticalMm", value->verticalMm}};
    } else {
        // Erasing a key that is not there changes nothing, and the object is still written.
        values.erase(key);
    }
    co_await preferences.setString(PreferenceKeys::sightClickValues,
                                   QString::fromStdString(values.dump()));
    co_return true;
}

}  // namespace tavik
