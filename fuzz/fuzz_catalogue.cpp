// The target catalogue as the loader reads it from bytes: any file either fails
// with a typed failure or gives targets that can be found by their uuid,
// measured and scored. The shipped file is fixed, but a damaged or replaced
// file must still not crash the start-up.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "targets/catalogue.h"
#include "targets/score_calculator.h"

using tavik::fuzz::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tavik::fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<tavik::TargetRef> targets;
    try {
        targets = tavik::parseCatalogue(bytes);
    } catch (const tavik::Failure&) {
        return 0;
    }
    const tavik::TargetCatalogue catalogue(targets);
    for (const tavik::TargetRef& target : targets) {
        require(target != nullptr);
        const tavik::TargetRef found = catalogue.findByUuid(target->uuid.toUpper());
        require(found->uuid.compare(target->uuid, Qt::CaseInsensitive) == 0);
        (void)tavik::displayName(*target, QStringLiteral("ru"));
        const double calibre = tavik::toMillimetres(target->defaultCaliber);
        for (const tavik::UnitValue& value : target->calibers) {
            (void)tavik::toMillimetres(value);
        }
        for (const tavik::UnitValue& value : target->distances) {
            (void)tavik::toMillimetres(value);
        }
        // Scoring reads the rings and the card of the entry.
        const tavik::SimpleScoreCalculator calculator(target);
        for (const auto& [x, y] : {std::pair{0.0, 0.0}, std::pair{3.5, -12.25}}) {
            try {
                (void)calculator.score(calibre, x, y);
            } catch (const tavik::ScoringFailure&) {
                // No rings, or rings that give no finite score: the session reports it.
            }
        }
    }
    return 0;
}
