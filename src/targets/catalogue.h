#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <vector>

#include "core/failures.h"
#include "targets/target_definition.h"

namespace tavik {

// One element of a target's "elements" could not be decoded. Whatever went
// wrong inside the element object, the load reports this one error for it.
class InvalidTargetElement : public FormatError {
    using FormatError::FormatError;
};

// The catalogue shipped with the program, compiled into the resources.
[[nodiscard]] QString shippedCataloguePath();

// Decodes a catalogue file (UTF-8 JSON). Every target is decoded in file
// order; the first failure aborts the whole load:
//  - FormatError for text that is not JSON and for an unknown "version",
//  - TypeError for a value of the wrong JSON type (including a null or
//    missing required key),
//  - ArgumentError for unknown enumeration values and units,
//  - InvalidTargetElement for any failure inside one element object.
[[nodiscard]] std::vector<TargetRef> parseCatalogue(const QByteArray& utf8);

// Reads the catalogue from a file or Qt resource path and decodes it.
// Fails with a Failure when the file cannot be read, else as parseCatalogue.
QCoro::Task<std::vector<TargetRef>> loadCatalogue(QString path);

// The preferred language code for a deprecated one ("iw" → "he", "in" → "id" …);
// any other code is returned unchanged.
[[nodiscard]] QString canonicalLanguageCode(const QString& languageCode);

// The target's name in the given language, or its plain name when the
// catalogue has no localized name for that language.
[[nodiscard]] QString displayName(const TargetDefinition& target, const QString& languageCode);

// The loaded catalogue: every target in file order. Loaded once at start-up
// and never changed afterwards.
class TargetCatalogue {
public:
    TargetCatalogue() = default;
    explicit TargetCatalogue(std::vector<TargetRef> targets);

    // Loads the catalogue at `path` (the shipped one by default).
    static QCoro::Task<TargetCatalogue> load(QString path = shippedCataloguePath());

    [[nodiscard]] const std::vector<TargetRef>& targets() const { return m_targets; }

    // The first target whose uuid equals `uuid` ignoring letter case;
    // fails with NoElementError when there is none.
    [[nodiscard]] TargetRef findByUuid(const QString& uuid) const;

private:
    std::vector<TargetRef> m_targets;
};

}  // namespace tavik
