/*
 * Keeps the display modes as JSON text under one preference key, encoding on save and decoding on
 * load. The target list is moved into a shared constant vector on construction, so those who take
 * it share one copy.
 */
#include "settings/display_settings_store.h"

#include "core/failures.h"
#include "core/logging.h"
#include "settings/preferences_store.h"

namespace tavik {

DisplaySettingsStore::DisplaySettingsStore(PreferencesStore& preferences,
                                           std::vector<TargetRef> targets, QString key)
    : m_preferences(preferences),
      m_targets(std::make_shared<const std::vector<TargetRef>>(std::move(targets))),
      m_key(std::move(key)) {}

DisplaySettings DisplaySettingsStore::load() const {
    // With nothing stored, "{}" decodes to the defaults without reaching the warning below.
    const QString text = m_preferences.getString(m_key).value_or(QStringLiteral("{}"));
    try {
        return decodeDisplaySettings(text);
    } catch (const Failure& error) {
        // Format, type and argument failures alike: the store was changed from outside.
        qCWarning(lcSettings).noquote() << "Stored display settings ignored:" << error.text();
    }
    return DisplaySettings{};
}

QCoro::Task<void> DisplaySettingsStore::save(DisplaySettings settings) {
    co_await m_preferences.setString(m_key, encodeDisplaySettings(settings));
}

}  // namespace tavik
