#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <map>
#include <optional>

#include "results/sight_correction.h"
#include "targets/target_definition.h"

namespace tavik {

class PreferencesStore;

// The click values of the shooter's sights, one per target face, kept in the preferences under
// "sightClickValues" as a JSON object: {"<face id>": {"horizontalMm": 0.25, "verticalMm": 0.25}}.
// The program knows no click value of its own: a sight's value comes from its maker's manual or
// from the shooter's own trials.

// The face id a click value is kept under: the face's own identifier.
[[nodiscard]] QString clickValueKey(const TargetDefinition& target);

// The click value kept for the face; none when none is kept or the stored text is not a usable
// one (a hand-edited file is read as far as it holds, never trusted further).
[[nodiscard]] std::optional<ClickValue> storedClickValue(const PreferencesStore& preferences,
                                                         const TargetDefinition& target);

// Every usable click value kept, by face id: a copy for work off the preferences' thread.
using SightClickValues = std::map<QString, ClickValue>;
[[nodiscard]] SightClickValues storedClickValues(const PreferencesStore& preferences);
// The face's value among them.
[[nodiscard]] std::optional<ClickValue> clickValueOf(const SightClickValues& values,
                                                     const TargetDefinition& target);

// Keeps a click value for the face, or forgets it (none); other faces' values stay as they are.
// A click value that cannot be used is refused (false) and nothing is written. A failed write
// throws PreferencesWriteFailure.
QCoro::Task<bool> storeClickValue(PreferencesStore& preferences, const TargetDefinition& target,
                                  std::optional<ClickValue> value);

}  // namespace tavik
