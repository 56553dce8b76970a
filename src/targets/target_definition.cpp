#include "targets/target_definition.h"

namespace tavik {

namespace {

// Calibre designations in inches that stand for a nominal metric bore rather
// than for their literal length; compared for exact equality, in this order.
struct CaliberDesignation {
    double inches;
    double millimetres;
};
constexpr std::array<CaliberDesignation, 4> kCaliberDesignations{{
    {0.22, 5.6},
    {0.223, 5.6},
    {0.308, 7.62},
    {0.45, 9.0},
}};

double caliberInchToMillimetres(double inches) {
    for (const auto& designation : kCaliberDesignations) {
        if (inches == designation.inches) {
            return designation.millimetres;
        }
    }
    return inches * 25.4;
}

}  // namespace

double toMillimetres(const UnitValue& value) {
    switch (value.units) {
        case UnitValueUnits::mm:
        case UnitValueUnits::caliberMm:
            return value.value;
        case UnitValueUnits::meter:
            return value.value * 1000.0;
        case UnitValueUnits::foot:
            return value.value * 304.8;
        case UnitValueUnits::inch:
            return value.value * 25.4;
        case UnitValueUnits::yard:
            return value.value * 914.4;
        case UnitValueUnits::caliberInch:
            return caliberInchToMillimetres(value.value);
    }
    return value.value;
}

}  // namespace tavik
