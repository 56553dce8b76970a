#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <vector>

#include "settings/display_settings.h"
#include "settings/preference_keys.h"
#include "targets/target_definition.h"

namespace tavik {

class PreferencesStore;

// Loads and saves the display modes under one preference key, and hands out the catalogue's
// target list.
class DisplaySettingsStore {
public:
    DisplaySettingsStore(PreferencesStore& preferences, std::vector<TargetRef> targets,
                         QString key = PreferenceKeys::targetDisplaySettings);

    // The stored record; "{}" (all defaults) when nothing is stored. A record that does not
    // decode (the file was edited by hand) gives the defaults; the next save replaces it.
    [[nodiscard]] DisplaySettings load() const;

    // Writes the record as JSON text; completes when the write has completed. Throws
    // PreferencesWriteFailure when it could not be written (the cached record stays for the run).
    QCoro::Task<void> save(DisplaySettings settings);

    [[nodiscard]] const std::shared_ptr<const std::vector<TargetRef>>& targets() const {
        return m_targets;
    }

private:
    PreferencesStore& m_preferences;
    std::shared_ptr<const std::vector<TargetRef>> m_targets;
    QString m_key;
};

}  // namespace tavik
